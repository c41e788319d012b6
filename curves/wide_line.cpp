// wide_line_abs and wide_line_rel: straight strokes of a given width, outlined or filled, with
// square or round ends.
//
// Depending on direction and mode a stroke is drawn by one of three means: outlines and
// 45-degree strokes with line_abs, axis-parallel filled strokes with fill_rect (both through the
// full coordinate mapping), all other filled strokes through the SpanBuffer, whose rows land on the
// screen at zoom-1 positions.
#include "curves/curves.h"
#include "pc98gfx/entries.h"

namespace pc98 {

namespace curves {

namespace {

// round(n / d) with the remainder doubled: +1 when twice the remainder is at least d. The
// divisors here are below 2^17, so twice the remainder fits 32 bits.
uint32_t div_round(uint32_t n, uint32_t d) {
    const uint32_t q = n / d;
    const uint32_t rem = n % d;
    return (2 * rem >= d) ? q + 1 : q;
}

int16_t sign16(int16_t v) {
    return v > 0 ? int16_t(1) : v < 0 ? int16_t(-1) : int16_t(0);
}

// The filled 45-degree band: 4k + 1 parallel diagonals one unit apart, k = |ox| = |oy|. Each pass
// draws the diagonals at ±(s, t) and, beside each, one shifted a unit towards the centre line; the
// centre line comes last. k = 0 draws the centre line five times, as the driver does.
void draw_diagonal_band(DriverState& st, int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t ox,
                        int16_t oy) {
    const int16_t sx = neg16(sign16(ox));
    const int16_t sy = neg16(sign16(oy));
    int16_t s = ox;
    int16_t t = oy;
    do {
        line_abs(st, sub16(x1, s), sub16(sub16(y1, t), sy), sub16(sub16(x2, s), sx), sub16(y2, t));
        line_abs(st, sub16(x1, s), sub16(y1, t), sub16(x2, s), sub16(y2, t));
        line_abs(st, add16(add16(x1, s), sx), add16(y1, t), add16(x2, s), add16(add16(y2, t), sy));
        line_abs(st, add16(x1, s), add16(y1, t), add16(x2, s), add16(y2, t));
        s = add16(s, sx);
        t = add16(t, sy);
    } while (t != 0);
    line_abs(st, x1, y1, x2, y2);
}

} // namespace

uint16_t wide_line_length(uint16_t a, uint16_t b) {
    const uint32_t m = a < b ? a : b;
    const uint32_t M = a < b ? b : a;
    const uint32_t s = m * m + M * M; // at most 2 * 32768², fits 32 bits
    uint32_t g = M;
    for (int step = 0; step < 8; ++step) {
        if (g == 0) g = 1;
        const uint32_t next = (g + div_round(s, g)) / 2;
        if (next == g) break;
        g = next;
    }
    if (g == 0) g = 1;
    return uint16_t(g); // at most about 46341
}

WideLineShape wide_line_shape(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t width) {
    WideLineShape w;
    // Forced odd by setting bit 0; h = width / 2 rounded down, so the stroke is 2h + 1 across.
    // A negative width is taken as its magnitude (a choice: on axis-parallel lines the driver's
    // own arithmetic gives the same rectangle for -h and h, and the unsigned products of the other
    // cases would otherwise make a stroke tens of thousands of units wide).
    const uint16_t wid = uint16_t(abs16u(width) | 1u);
    w.h = int16_t(wid >> 1); // 0 to 16384
    const int16_t dx = sub16(x2, x1);
    const int16_t dy = sub16(y2, y1);
    const uint16_t adx = abs16u(dx);
    const uint16_t ady = abs16u(dy);
    if (dy == 0) {
        w.kind = WideLineCase::Horizontal;
        w.start_plus = {x1, add16(y1, w.h)};
        w.start_minus = {x1, sub16(y1, w.h)};
        w.end_plus = {x2, add16(y1, w.h)};
        w.end_minus = {x2, sub16(y1, w.h)};
        return w;
    }
    if (dx == 0) {
        w.kind = WideLineCase::Vertical;
        w.start_plus = {sub16(x1, w.h), y1};
        w.start_minus = {add16(x1, w.h), y1};
        w.end_plus = {sub16(x1, w.h), y2};
        w.end_minus = {add16(x1, w.h), y2};
        return w;
    }
    if (adx == ady) {
        // k = round(width * 0.7071) / 2: the half width across a 45-degree line, per axis.
        w.kind = WideLineCase::Diagonal;
        const int16_t k = int16_t((mulu32(wid, 7071) + 5000) / 10000 / 2);
        w.ox = dy > 0 ? k : neg16(k);
        w.oy = dx > 0 ? neg16(k) : k;
    } else {
        w.kind = WideLineCase::General;
        w.length = wide_line_length(adx, ady);
        const int16_t kx = int16_t(div_round(mulu32(wid, ady), w.length) / 2);
        const int16_t ky = int16_t(div_round(mulu32(wid, adx), w.length) / 2);
        w.ox = dy >= 0 ? kx : neg16(kx);
        w.oy = dx >= 0 ? neg16(ky) : ky;
    }
    // The offset points along (dy, -dx), perpendicular to the line.
    w.start_plus = {add16(x1, w.ox), add16(y1, w.oy)};
    w.start_minus = {sub16(x1, w.ox), sub16(y1, w.oy)};
    w.end_plus = {add16(x2, w.ox), add16(y2, w.oy)};
    w.end_minus = {sub16(x2, w.ox), sub16(y2, w.oy)};
    return w;
}

} // namespace curves

void wide_line_abs(DriverState& st, int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t width,
                   uint8_t mode) {
    using namespace curves;
    const int32_t last_row = span_last_row(st);
    const WideLineShape w = wide_line_shape(x1, y1, x2, y2, width);
    const Point16 sp = w.start_plus, sm = w.start_minus, ep = w.end_plus, em = w.end_minus;
    const bool axis = w.kind == WideLineCase::Horizontal || w.kind == WideLineCase::Vertical;

    bool drawn = true;
    if (!axis) {
        // Window test against the corners. Its lower bound is SpanLastRow, a zoom-1 bound, also
        // for 45-degree strokes drawn through the zoom mapping; this can reject a stroke that
        // would be partly visible at zoom factors above 1, as the driver does.
        auto lo = [](int16_t a, int16_t b, int16_t c, int16_t d) {
            const int16_t m1 = a < b ? a : b, m2 = c < d ? c : d;
            return m1 < m2 ? m1 : m2;
        };
        auto hi = [](int16_t a, int16_t b, int16_t c, int16_t d) {
            const int16_t m1 = a > b ? a : b, m2 = c > d ? c : d;
            return m1 > m2 ? m1 : m2;
        };
        const Window16& cw = st.ClipWindow;
        if (lo(sp.x, sm.x, ep.x, em.x) > cw.xmax || hi(sp.x, sm.x, ep.x, em.x) < cw.xmin ||
            lo(sp.y, sm.y, ep.y, em.y) > last_row || hi(sp.y, sm.y, ep.y, em.y) < cw.ymin)
            drawn = false;
    }

    if (drawn && mode == 0) {
        line_abs(st, sp.x, sp.y, sm.x, sm.y);
        line_abs(st, sp.x, sp.y, ep.x, ep.y);
        line_abs(st, em.x, em.y, sm.x, sm.y);
        line_abs(st, em.x, em.y, ep.x, ep.y);
    } else if (drawn) {
        if (axis) {
            fill_rect(st, sp.x < em.x ? sp.x : em.x, sp.y < em.y ? sp.y : em.y,
                      sp.x > em.x ? sp.x : em.x, sp.y > em.y ? sp.y : em.y);
        } else if (w.kind == WideLineCase::Diagonal) {
            draw_diagonal_band(st, x1, y1, x2, y2, w.ox, w.oy);
        } else {
            // Without a WorkBuffer the reset holds no row, so this draws nothing and writes
            // nowhere; the round ends below are still drawn (they need no WorkBuffer).
            SpanBuffer sb;
            span_buffer_reset(st, sb, last_row);
            span_buffer_walk_edge(sb, sp.x, sp.y, ep.x, ep.y);
            span_buffer_walk_edge(sb, sp.x, sp.y, sm.x, sm.y);
            span_buffer_walk_edge(sb, sm.x, sm.y, em.x, em.y);
            span_buffer_walk_edge(sb, ep.x, ep.y, em.x, em.y);
            span_buffer_draw_screen(st, sb);
        }
        if (mode == 2 && w.h >= 2) {
            fill_circle(st, x2, y2, w.h);
            fill_circle(st, x1, y1, w.h);
        }
    }
    st.CurrentPosition = {x2, y2};
}

void wide_line_rel(DriverState& st, int16_t dx, int16_t dy, int16_t width, uint8_t mode) {
    const Point16 cp = st.CurrentPosition;
    wide_line_abs(st, cp.x, cp.y, add16(cp.x, dx), add16(cp.y, dy), width, mode);
}

} // namespace pc98
