// wide_arc: a filled band of a ring between two directions, confined to the left or right half
// of the circle, collected in the SpanBuffer and drawn row by row with line_abs.
#include "curves/curves.h"
#include "pc98gfx/entries.h"
#include "raster/writers.h"

namespace pc98 {

namespace curves {

uint16_t isqrt32(uint32_t s) {
    // The start value only changes the number of steps; the low word is read as signed, so
    // 0x8000..0xFFFF start from 2.
    uint32_t g;
    if (s >= 65536) {
        g = 0x8000;
    } else {
        const int16_t low = wrap16(int32_t(s));
        g = low >= 0x4000 ? 0x80 : low >= 0x400 ? 0x20 : low >= 0x40 ? 8 : 2;
    }
    // From these start values g never falls far below the root, so s / g + g + 1 cannot
    // overflow. Every s of this driver is at most 2^31 (two squares of words, or R² - t²), whose
    // root, at most 46341, fits a word.
    uint32_t next = g;
    for (int step = 0; step < 14; ++step) {
        next = (s / g + g + 1) / 2;
        if (next == 0) next = 1;
        if (next == g) break;
        g = next;
    }
    return uint16_t(next);
}

int32_t scale_round(int16_t v, uint16_t m, uint16_t c) {
    const uint32_t q = (2 * mulu32(abs16u(v), m) / c + 1) / 2; // 2 * 32768 * 65535 < 2^32
    return v < 0 ? -int32_t(q) : int32_t(q);
}

ArcSide arc_side(int16_t u1x, int16_t u1y, int16_t u2x, int16_t u2y) {
    if (u1x > 0) return u2x >= 0 ? ArcSide::Right : ArcSide::None;
    if (u1x < 0) return u2x <= 0 ? ArcSide::Left : ArcSide::None;
    if (u2x < 0) return ArcSide::Left;
    if (u2x > 0) return ArcSide::Right;
    return u1y > u2y ? ArcSide::Left : ArcSide::Right;
}

int32_t arc_x_at(ArcSide side, uint16_t r, int32_t t) {
    // |t| <= r for every row the arc walks; a larger |t| is taken as |t| = r (the result 1).
    const uint32_t r2 = mulu32(r, r);
    const uint32_t at = uint32_t(t < 0 ? -t : t);
    const uint32_t t2 = at >= r ? r2 : at * at;
    const int32_t x = isqrt32(r2 - t2);
    return side == ArcSide::Left ? -x : x;
}

void walk_radial_edge(SpanBuffer& sb, int16_t cx, int16_t cy, ArcPoint a, ArcPoint b) {
    // Both points lie on one side and along one direction, so every difference is below 32768
    // and every product below 2^30: the signed 32-bit arithmetic of the driver is exact here.
    // Natively only the rows the buffer holds are visited, and of a row wider than one point only
    // its two ends (the others cannot widen it), so a band far wider than the screen costs its
    // held rows: the same points are kept.
    const bool skip = kSkipUnseen && fast_paths();
    const int32_t adx = b.x > a.x ? b.x - a.x : a.x - b.x;
    const int32_t ady = b.y > a.y ? b.y - a.y : a.y - b.y;
    if (adx > ady) {
        if (a.x > b.x) {
            const ArcPoint t = a;
            a = b;
            b = t;
        }
        const int32_t dx = b.x - a.x, dy = b.y - a.y;
        if (skip && dy != 0) {
            const int32_t t_first = int32_t(sb.first_row) - cy, t_last = int32_t(sb.last_row) - cy;
            // Column k = x - a.x lies on row offset m = |((k dy + dx / 2) / dx)| from a.y (taken
            // towards zero), which grows by at most one per column; row m >= 1 starts at the
            // first k with k |dy| >= m dx -+ dx / 2 (- for dy > 0, + for dy < 0).
            const int32_t sy = dy > 0 ? 1 : -1, h = dx / 2, hs = dy > 0 ? -h : h;
            const int32_t rows = sy * ((dx * dy + h) / dx); // the offset of b's column
            int32_t m_lo = sy > 0 ? t_first - a.y : a.y - t_last;
            int32_t m_hi = sy > 0 ? t_last - a.y : a.y - t_first;
            if (m_lo < 0) m_lo = 0;
            if (m_hi > rows) m_hi = rows;
            if (m_lo > m_hi) return; // no held row (m_lo is then not a row of the edge)
            auto row_start = [&](int32_t m) { return m == 0 ? 0 : (m * dx + hs + ady - 1) / ady; };
            int32_t k = row_start(m_lo);
            for (int32_t m = m_lo; m <= m_hi; ++m) {
                const int32_t next = m == rows ? dx + 1 : row_start(m + 1);
                span_buffer_add(sb, cx + a.x + k, cy + a.y + sy * m);
                span_buffer_add(sb, cx + a.x + next - 1, cy + a.y + sy * m);
                k = next;
            }
            return;
        }
        if (skip) { // one row: its two ends
            span_buffer_add(sb, cx + a.x, cy + a.y);
            span_buffer_add(sb, cx + b.x, cy + a.y);
            return;
        }
        for (int32_t x = a.x; x <= b.x; ++x)
            span_buffer_add(sb, cx + x, cy + a.y + ((x - a.x) * dy + dx / 2) / dx);
    } else {
        if (a.y > b.y) {
            const ArcPoint t = a;
            a = b;
            b = t;
        }
        const int32_t dx = b.x - a.x;
        const int32_t dy = b.y - a.y != 0 ? b.y - a.y : 1;
        int32_t lo = a.y, hi = b.y;
        if (skip) {
            if (lo < int32_t(sb.first_row) - cy) lo = int32_t(sb.first_row) - cy;
            if (hi > int32_t(sb.last_row) - cy) hi = int32_t(sb.last_row) - cy;
        }
        for (int32_t y = lo; y <= hi; ++y)
            span_buffer_add(sb, cx + a.x + ((y - a.y) * dx + dy / 2) / dy, cy + y);
    }
}

void walk_arc_edge(SpanBuffer& sb, ArcSide side, int16_t cx, int16_t cy, uint16_t r, int32_t ta,
                   int32_t tb) {
    if (ta > tb) {
        const int32_t t = ta;
        ta = tb;
        tb = t;
    }
    // Only the rows the buffer holds: the others would be ignored, so their roots are skipped.
    if (ta < sb.first_row - cy) ta = sb.first_row - cy;
    if (tb > sb.last_row - cy) tb = sb.last_row - cy;
    for (int32_t t = ta; t <= tb; ++t)
        span_buffer_add(sb, cx + arc_x_at(side, r, t), cy + t);
}

} // namespace curves

void wide_arc(DriverState& st, int16_t cx, int16_t cy, int16_t x1, int16_t y1, int16_t x2,
              int16_t y2, int16_t radius, int16_t width) {
    using namespace curves;
    // Forced odd; a negative width is taken as its magnitude, as for the wide lines (a choice).
    // The band lies outward from the radius: R2 = radius + width - 1, a 16-bit word, so a band
    // whose outer radius leaves the 16-bit range is refused by the R2 <= 0 test.
    const uint16_t wid = uint16_t(abs16u(width) | 1u);
    if (radius <= 0) return;
    const int16_t r1 = radius;
    const int16_t r2 = wrap16(int32_t(radius) + wid - 1);
    if (r2 <= 0) return;
    const Window16& w = st.ClipWindow;
    if (sub16(cx, r2) > w.xmax || add16(cx, r2) < w.xmin || sub16(cy, r2) > w.ymax ||
        add16(cy, r2) < w.ymin)
        return;
    // Direction vectors as 16-bit words (points more than 32767 units from the centre wrap).
    const int16_t u1x = sub16(x1, cx), u1y = sub16(y1, cy);
    const int16_t u2x = sub16(x2, cx), u2y = sub16(y2, cy);
    const ArcSide side = arc_side(u1x, u1y, u2x, u2y);
    if (side == ArcSide::None) return;

    const int32_t last_row = span_last_row(st);
    auto squares = [](int16_t a, int16_t b) {
        return uint32_t(mul32(a, a)) + uint32_t(mul32(b, b));
    };
    const uint16_t l1 = isqrt32(squares(u1x, u1y));
    const uint16_t l2 = isqrt32(squares(u2x, u2y));

    // End points: the y offset scaled along the direction, the x offset taken from the circle.
    auto on_circle = [&](int16_t uy, int16_t r, uint16_t len) {
        const int32_t t = scale_round(uy, uint16_t(r), len);
        return ArcPoint{arc_x_at(side, uint16_t(r), t), t};
    };
    const ArcPoint inner_start = on_circle(u1y, r1, l1);
    const ArcPoint inner_end = on_circle(u2y, r1, l2);
    const ArcPoint outer_start = on_circle(u1y, r2, l1);
    const ArcPoint outer_end = on_circle(u2y, r2, l2);

    // Without a WorkBuffer, or with an empty row range, the reset holds no row: the edges add
    // nothing and no row is drawn.
    SpanBuffer sb;
    span_buffer_reset(st, sb, last_row);
    if (sb.row_count == 0) return;
    walk_radial_edge(sb, cx, cy, inner_start, outer_start);
    walk_radial_edge(sb, cx, cy, inner_end, outer_end);
    walk_arc_edge(sb, side, cx, cy, uint16_t(r1), inner_start.y, inner_end.y);
    walk_arc_edge(sb, side, cx, cy, uint16_t(r2), outer_start.y, outer_end.y);
    span_buffer_draw_lines(st, sb);
}

} // namespace pc98
