// wide_line_abs and wide_line_rel: straight strokes of a given width, outlined or filled, with
// square or round ends.
//
// Depending on direction and mode a stroke is drawn by one of three means: outlines and
// 45-degree strokes with line_abs, axis-parallel filled strokes with fill_rect (both through the
// full coordinate mapping), all other filled strokes through the SpanBuffer, whose rows land on the
// screen at zoom-1 positions.
#include <climits>

#include "curves/curves.h"
#include "pc98gfx/entries.h"
#include "raster/writers.h"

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

// Which of a 45-degree band's diagonals can land, natively. Along a diagonal p = a x - b y is
// constant (a, b the signs of its dy and dx); a diagonal reaches the screen only if its p is that
// of a point of the window that maps onto the screen, so the passes are limited to those where
// one of the four lines has such a p (a range of passes: p moves by a constant from pass to
// pass). This holds where the lines are the true diagonals between their ends and the window
// maps onto the screen by a translation: zoom 1, no end or offset wrapping the word, a window
// whose mapping does not wrap. Elsewhere every pass is drawn.
struct DiagonalReach {
    int32_t first = 0, last = 0;                        // the passes drawn
    int32_t a = 0, b = 0;                               // p = a x - b y
    int32_t pmin = INT32_MIN / 2, pmax = INT32_MAX / 2; // the p of the points that can land
    bool lands(int16_t x, int16_t y) const {
        if constexpr (!kSkipUnseen) return true;
        const int32_t p = a * x - b * y;
        return p >= pmin && p <= pmax;
    }
};

// floor(n / d) for d != 0.
int32_t floor_div(int32_t n, int32_t d) {
    const int32_t q = n / d;
    return (n % d != 0 && ((n < 0) != (d < 0))) ? q - 1 : q;
}

DiagonalReach diagonal_reach(const DriverState& st, int16_t x1, int16_t y1, int16_t x2, int16_t y2,
                             int16_t ox, int16_t oy, int16_t sx, int16_t sy) {
    const int32_t k = ox < 0 ? -int32_t(ox) : ox;
    DiagonalReach r;
    r.last = (k > 0 ? k : 1) - 1;
    if constexpr (!kSkipUnseen) return r;
    if (!fast_paths() || st.ZoomFactor != 1 || k == 0) return r;
    const Window16& w = st.ClipWindow;
    const int32_t dx = int32_t(x2) - x1, dy = int32_t(y2) - y1;
    auto fits = [k](int32_t c) { return c - k - 1 >= -32768 && c + k + 1 <= 32767; };
    if (w.xmin > w.xmax || w.ymin > w.ymax || (dx != dy && dx != -dy) || !fits(x1) || !fits(x2) ||
        !fits(y1) || !fits(y2) || st.Origin.x + (int32_t(w.xmax) - w.xmin) > 32767 ||
        st.Origin.y + (int32_t(w.ymax) - w.ymin) > 32767)
        return r;
    // The points of the window that land: x - xmin + Origin.x on 0..639, likewise y.
    const int32_t rx0 = w.xmin > w.xmin - st.Origin.x ? w.xmin : w.xmin - st.Origin.x;
    const int32_t rx1 =
        w.xmax < w.xmin - st.Origin.x + ScreenMaxX ? w.xmax : w.xmin - st.Origin.x + ScreenMaxX;
    const int32_t ry0 = w.ymin > w.ymin - st.Origin.y ? w.ymin : w.ymin - st.Origin.y;
    const int32_t ry1 =
        w.ymax < w.ymin - st.Origin.y + ScreenMaxY ? w.ymax : w.ymin - st.Origin.y + ScreenMaxY;
    r.first = 1; // no pass unless one of the lines can land
    r.last = 0;
    if (rx0 > rx1 || ry0 > ry1) return r;
    r.a = dy > 0 ? 1 : -1;
    r.b = dx > 0 ? 1 : -1;
    r.pmin = (r.a > 0 ? rx0 : -rx1) + (r.b > 0 ? -ry1 : ry0);
    r.pmax = (r.a > 0 ? rx1 : -rx0) + (r.b > 0 ? -ry0 : ry1);
    // The start of each of the four lines of pass j moves by -(sx, sy) (the two on the minus
    // side) or +(sx, sy) from pass to pass.
    const int32_t step = r.a * sx - r.b * sy;
    const int32_t starts[4][2] = {
        {x1 - ox, y1 - oy - sy}, {x1 - ox, y1 - oy}, {x1 + ox + sx, y1 + oy}, {x1 + ox, y1 + oy}};
    int32_t lo = k, hi = -1;
    for (int i = 0; i < 4; ++i) {
        const int32_t p0 = r.a * starts[i][0] - r.b * starts[i][1];
        const int32_t c = i < 2 ? -step : step;
        int32_t jl = 0, jh = k - 1;
        if (c == 0) {
            if (p0 < r.pmin || p0 > r.pmax) continue;
        } else {
            // pmin <= p0 + c j <= pmax
            const int32_t e1 = c > 0 ? r.pmin - p0 : r.pmax - p0;
            const int32_t e2 = c > 0 ? r.pmax - p0 : r.pmin - p0;
            const int32_t from = -floor_div(-e1, c), to = floor_div(e2, c);
            if (from > jl) jl = from;
            if (to < jh) jh = to;
        }
        if (jl > jh) continue;
        if (jl < lo) lo = jl;
        if (jh > hi) hi = jh;
    }
    if (lo <= hi) {
        r.first = lo;
        r.last = hi;
    }
    return r;
}

// The filled 45-degree band: 4k + 1 parallel diagonals one unit apart, k = |ox| = |oy|. Each pass
// draws the diagonals at ±(s, t) and, beside each, one shifted a unit towards the centre line; the
// centre line comes last. k = 0 draws the centre line five times, as the driver does. Natively
// only the passes and lines that can land (diagonal_reach).
void draw_diagonal_band(DriverState& st, int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t ox,
                        int16_t oy) {
    const int16_t sx = neg16(sign16(ox));
    const int16_t sy = neg16(sign16(oy));
    const DiagonalReach reach = diagonal_reach(st, x1, y1, x2, y2, ox, oy, sx, sy);
    int16_t s = wrap16(ox + reach.first * sx), t = wrap16(oy + reach.first * sy);
    for (int32_t n = reach.last - reach.first; n >= 0; --n) {
        const int16_t ax = sub16(x1, s), ay = sub16(y1, t), bx = add16(x1, s), by = add16(y1, t);
        if (reach.lands(ax, sub16(ay, sy)))
            line_abs(st, ax, sub16(ay, sy), sub16(sub16(x2, s), sx), sub16(y2, t));
        if (reach.lands(ax, ay)) line_abs(st, ax, ay, sub16(x2, s), sub16(y2, t));
        if (reach.lands(add16(bx, sx), by))
            line_abs(st, add16(bx, sx), by, add16(x2, s), add16(add16(y2, t), sy));
        if (reach.lands(bx, by)) line_abs(st, bx, by, add16(x2, s), add16(y2, t));
        s = add16(s, sx);
        t = add16(t, sy);
    }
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
