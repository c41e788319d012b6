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

// Natively only (kSkipUnseen): the 16-bit image draws every pass.
#if !defined(PC98_SMALL_CODE)
// floor(n / d) for d != 0.
int64_t floor_div(int64_t n, int64_t d) {
    const int64_t q = n / d;
    return (n % d != 0 && ((n < 0) != (d < 0))) ? q - 1 : q;
}

// Which of a 45-degree band's diagonals can land, natively. Along a diagonal p = a x - b y is
// constant (a, b the signs of its dy and dx). A line of a pass whose ends do not wrap the word is
// clipped to a piece of its diagonal whose two ends are mapped and joined, so it can land only
// if: its p is that of a window point whose map lies on the screen or near it (a few pixels, for
// the rounding of a zoom), the map taken as one form from end to end; or the map jumps between
// its ends (the word's wrap of the mapped value); or an end maps through ScaleTable entries that
// no build for the zoom factor wrote (anything at all): an end of the line itself in such a
// strip, or a point of the window's edge in it where the line is clipped. The first two are
// ranges of p, the last ranges of passes; the p of each of a pass's four lines moves by a
// constant from pass to pass, so all are a few ranges of passes, found in closed form, and each
// line in them is tested before it is drawn. The passes whose offsets take an end past the word
// are the first ones (the offsets shrink from pass to pass): those draw every line, since a line
// with a wrapped end is clipped along the 16-bit line through that end, not along its diagonal.
struct DiagonalReach {
    static constexpr int kMaxP = 24, kMaxForced = 20, kMaxPasses = 4 * kMaxP + kMaxForced;
    Range pass[kMaxPasses]; // the passes drawn, ascending and disjoint
    int n_pass = 0;
    Range forced[kMaxForced]; // passes that draw every line
    int n_forced = 0;
    int32_t a = 0, b = 0; // p = a x - b y
    Range p[kMaxP];       // the p of the points that can land
    int n_p = 0;
    Range bx{0, -1}, by{0, -1}; // the band's box: the ends of every line that lands() tests

    bool lands(int32_t j, int16_t x, int16_t y) const {
        for (int i = 0; i < n_forced; ++i)
            if (j >= forced[i].lo && j <= forced[i].hi) return true;
        const int32_t v = a * x - b * y;
        for (int i = 0; i < n_p; ++i)
            if (v >= p[i].lo && v <= p[i].hi) return true;
        return false;
    }
    // The p of the points x0..x1, y0..y1 of the band's box can land.
    void add_box(int32_t x0, int32_t x1, int32_t y0, int32_t y1) {
        if (x0 < bx.lo) x0 = bx.lo;
        if (x1 > bx.hi) x1 = bx.hi;
        if (y0 < by.lo) y0 = by.lo;
        if (y1 > by.hi) y1 = by.hi;
        if (x0 > x1 || y0 > y1 || n_p == kMaxP) return;
        p[n_p++] = {(a > 0 ? x0 : -x1) + (b > 0 ? -y1 : y0),
                    (a > 0 ? x1 : -x0) + (b > 0 ? -y0 : y1)};
    }
    void add_passes(int64_t lo, int64_t hi) {
        if (lo <= hi && n_pass < kMaxPasses) pass[n_pass++] = {int32_t(lo), int32_t(hi)};
    }
    void force(int64_t lo, int64_t hi) {
        if (lo <= hi && n_forced < kMaxForced) forced[n_forced++] = {int32_t(lo), int32_t(hi)};
        add_passes(lo, hi);
    }
};

// One axis of the window as its map takes it: offsets u (from the window's minimum) map as
// floor(u / q) + origin, less 65536 from the word's wrap on (at most two pieces), except the
// strip of offsets whose ScaleTable entries no build for the zoom factor wrote. `land` is the part
// of a piece that lands within `margin` pixels of 0..last. All as values of the axis.
struct AxisMap {
    struct Piece {
        int32_t lo, hi, land_lo, land_hi;
    };
    Piece at[2];
    int n = 0;
    Range unknown{0, -1};
    bool valid = true;

    AxisMap(int16_t wmin, int16_t wmax, int16_t origin, int32_t last, const OffsetScale& sc,
            int32_t margin) {
        const int64_t ext = int32_t(wmax) - wmin;
        // Entries below `known` and from `beyond` on divide by div and beyond_div: one form
        // where both have offsets of the window.
        const bool low = sc.known > 0, high = int64_t(sc.beyond) <= ext;
        if (low && high && sc.div != sc.beyond_div) {
            valid = false;
            return;
        }
        const int64_t q = low ? sc.div : sc.beyond_div;
        if (q == 0) {
            valid = false;
            return;
        }
        const int64_t wrap = q * (32768 - int64_t(origin)); // the first u mapped past 32767
        for (int side = 0; side < 2; ++side) {
            const int64_t p0 = side == 0 ? 0 : wrap,
                          p1 = side == 0 ? (wrap - 1 < ext ? wrap - 1 : ext) : ext;
            if (p0 > p1) continue;
            const int64_t off = int64_t(origin) - (side == 0 ? 0 : 65536);
            int64_t l0 = q * (-margin - off), l1 = q * (last + margin - off) + q - 1;
            if (l0 < p0) l0 = p0;
            if (l1 > p1) l1 = p1;
            if (l0 > l1) l0 = p0, l1 = p0 - 1; // none of it lands
            at[n++] = {int32_t(wmin + p0), int32_t(wmin + p1), int32_t(wmin + l0),
                       int32_t(wmin + l1)};
        }
        const int64_t u1 = int64_t(sc.beyond) - 1 < ext ? int64_t(sc.beyond) - 1 : ext;
        if (int64_t(sc.known) <= u1)
            unknown = {int32_t(wmin + int64_t(sc.known)), int32_t(wmin + u1)};
    }
};

// The passes j of from..to where c0 + e j (e = +-1) lies in r.
void passes_within(DiagonalReach& reach, int32_t c0, int32_t e, const Range& r, int32_t from,
                   int32_t to) {
    int64_t lo = e > 0 ? int64_t(r.lo) - c0 : int64_t(c0) - r.hi;
    int64_t hi = e > 0 ? int64_t(r.hi) - c0 : int64_t(c0) - r.lo;
    if (lo < from) lo = from;
    if (hi > to) hi = to;
    reach.force(lo, hi);
}

DiagonalReach diagonal_reach(const DriverState& st, int16_t x1, int16_t y1, int16_t x2, int16_t y2,
                             int16_t ox, int16_t oy, int16_t sx, int16_t sy) {
    const int32_t k = ox < 0 ? -int32_t(ox) : ox;
    DiagonalReach r;
    r.force(0, (k > 0 ? k : 1) - 1); // unless found otherwise, every line of every pass
    const Window16& w = st.ClipWindow;
    if (!fast_paths() || k == 0 || w.xmin > w.xmax || w.ymin > w.ymax) return r;
    const int32_t dx = int32_t(x2) - x1, dy = int32_t(y2) - y1;
    if (dx != dy && dx != -dy) return r;
    // A 16-bit difference of -32768 loses its sign: such a line's slope would be taken as +1.
    const int32_t deltas[2][2] = {{dx, dy}, {dx - sx, dy + sy}};
    for (const auto& d : deltas)
        if ((d[0] == 32768 || d[0] == -32768) && d[0] == -d[1]) return r;
    // A zoom's rounding puts a line's pixels within three of the map of its diagonal (the ends'
    // rounding, the line's own, the nearest point); at zoom 1 the map is exact.
    const OffsetScale sc = offset_scale(st);
    const int32_t margin = st.ZoomFactor == 1 ? 0 : 4;
    const AxisMap xs(w.xmin, w.xmax, st.Origin.x, ScreenMaxX, sc, margin);
    const AxisMap ys(w.ymin, w.ymax, st.Origin.y, ScreenMaxY, sc, margin);
    if (!xs.valid || !ys.valid) return r;
    r.n_pass = r.n_forced = 0;
    r.a = dy > 0 ? 1 : -1;
    r.b = dx > 0 ? 1 : -1;
    // Every line of a pass from `from` on has its ends, and so its piece, within k + 1 of the
    // centre line's box.
    r.bx = {(x1 < x2 ? x1 : x2) - k - 1, (x1 < x2 ? x2 : x1) + k + 1};
    r.by = {(y1 < y2 ? y1 : y2) - k - 1, (y1 < y2 ? y2 : y1) + k + 1};
    for (int i = 0; i < xs.n; ++i)
        for (int j = 0; j < ys.n; ++j)
            r.add_box(xs.at[i].land_lo, xs.at[i].land_hi, ys.at[j].land_lo, ys.at[j].land_hi);
    // Ends on either side of the wrap.
    if (xs.n == 2) r.add_box(xs.at[1].lo, xs.at[1].lo, w.ymin, w.ymax);
    if (ys.n == 2) r.add_box(w.xmin, w.xmax, ys.at[1].lo, ys.at[1].lo);
    // Points of the window's edge in an unknown strip, where a line can be clipped.
    const Range& ux = xs.unknown;
    const Range& uy = ys.unknown;
    r.add_box(ux.lo, ux.hi, w.ymin, w.ymin);
    r.add_box(ux.lo, ux.hi, w.ymax, w.ymax);
    r.add_box(w.xmin, w.xmin, uy.lo, uy.hi);
    r.add_box(w.xmax, w.xmax, uy.lo, uy.hi);
    if (ux.lo <= ux.hi && (ux.lo == w.xmin || ux.hi == w.xmax)) {
        if (ux.lo == w.xmin) r.add_box(w.xmin, w.xmin, w.ymin, w.ymax);
        if (ux.hi == w.xmax) r.add_box(w.xmax, w.xmax, w.ymin, w.ymax);
    }
    if (uy.lo <= uy.hi && (uy.lo == w.ymin || uy.hi == w.ymax)) {
        if (uy.lo == w.ymin) r.add_box(w.xmin, w.xmax, w.ymin, w.ymin);
        if (uy.hi == w.ymax) r.add_box(w.xmin, w.xmax, w.ymax, w.ymax);
    }
    // The passes before `from` have an end past the word: all ends lie within k - j + 1 of the
    // centre line's ends in pass j.
    int32_t room = 32767;
    const int32_t ends[4] = {x1, x2, y1, y2};
    for (const int32_t c : ends) {
        if (32766 - c < room) room = 32766 - c;
        if (32767 + c < room) room = 32767 + c;
    }
    const int32_t from = k - room < 0 ? 0 : k - room > k ? k : k - room;
    r.force(0, from - 1);
    // The start of each of the four lines of pass j moves by -(sx, sy) (the two on the minus
    // side) or +(sx, sy) from pass to pass; its end is the start plus the line's difference.
    const int32_t step = r.a * sx - r.b * sy;
    const int32_t starts[4][2] = {
        {x1 - ox, y1 - oy - sy}, {x1 - ox, y1 - oy}, {x1 + ox + sx, y1 + oy}, {x1 + ox, y1 + oy}};
    const int32_t diffs[4][2] = {{dx - sx, dy + sy}, {dx, dy}, {dx - sx, dy + sy}, {dx, dy}};
    for (int f = 0; f < 4; ++f) {
        const int32_t e = f < 2 ? -1 : 1;
        // Lines with an end in an unknown strip.
        for (int end = 0; end < 2; ++end) {
            const int32_t cx = starts[f][0] + end * diffs[f][0];
            const int32_t cy = starts[f][1] + end * diffs[f][1];
            if (ux.lo <= ux.hi) passes_within(r, cx, e * sx, ux, from, k - 1);
            if (uy.lo <= uy.hi) passes_within(r, cy, e * sy, uy, from, k - 1);
        }
        const int32_t p0 = r.a * starts[f][0] - r.b * starts[f][1];
        const int32_t c = e * step;
        for (int i = 0; i < r.n_p; ++i) {
            int64_t jl = from, jh = k - 1;
            const int64_t pmin = r.p[i].lo, pmax = r.p[i].hi;
            if (c == 0) {
                if (p0 < pmin || p0 > pmax) continue;
            } else { // pmin <= p0 + c j <= pmax
                const int64_t e1 = c > 0 ? pmin - p0 : pmax - p0;
                const int64_t e2 = c > 0 ? pmax - p0 : pmin - p0;
                const int64_t lo = -floor_div(-e1, c), hi = floor_div(e2, c);
                if (lo > jl) jl = lo;
                if (hi < jh) jh = hi;
            }
            r.add_passes(jl, jh);
        }
    }
    // In ascending order, overlapping ranges merged.
    for (int i = 1; i < r.n_pass; ++i)
        for (int j = i; j > 0 && r.pass[j].lo < r.pass[j - 1].lo; --j) {
            const Range t = r.pass[j];
            r.pass[j] = r.pass[j - 1], r.pass[j - 1] = t;
        }
    int n = 0;
    for (int i = 0; i < r.n_pass; ++i) {
        if (n > 0 && r.pass[i].lo <= r.pass[n - 1].hi + 1) {
            if (r.pass[i].hi > r.pass[n - 1].hi) r.pass[n - 1].hi = r.pass[i].hi;
        } else {
            r.pass[n++] = r.pass[i];
        }
    }
    r.n_pass = n;
    return r;
}

#endif

// The filled 45-degree band: 4k + 1 parallel diagonals one unit apart, k = |ox| = |oy|. Each pass
// draws the diagonals at ±(s, t) and, beside each, one shifted a unit towards the centre line; the
// centre line comes last. k = 0 draws the centre line five times, as the driver does. Natively
// only the passes and lines that can land (diagonal_reach).
void draw_diagonal_band(DriverState& st, int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t ox,
                        int16_t oy) {
    const int16_t sx = neg16(sign16(ox));
    const int16_t sy = neg16(sign16(oy));
    // Passes lo..hi, their lines where lands(j, start) holds.
    auto passes = [&](int32_t lo, int32_t hi, auto lands) {
        int16_t s = wrap16(ox + lo * sx), t = wrap16(oy + lo * sy);
        for (int32_t j = lo; j <= hi; ++j) {
            const int16_t ax = sub16(x1, s), ay = sub16(y1, t), bx = add16(x1, s),
                          by = add16(y1, t);
            if (lands(j, ax, sub16(ay, sy)))
                line_abs(st, ax, sub16(ay, sy), sub16(sub16(x2, s), sx), sub16(y2, t));
            if (lands(j, ax, ay)) line_abs(st, ax, ay, sub16(x2, s), sub16(y2, t));
            if (lands(j, add16(bx, sx), by))
                line_abs(st, add16(bx, sx), by, add16(x2, s), add16(add16(y2, t), sy));
            if (lands(j, bx, by)) line_abs(st, bx, by, add16(x2, s), add16(y2, t));
            s = add16(s, sx);
            t = add16(t, sy);
        }
    };
#if !defined(PC98_SMALL_CODE)
    const DiagonalReach reach = diagonal_reach(st, x1, y1, x2, y2, ox, oy, sx, sy);
    for (int i = 0; i < reach.n_pass; ++i)
        passes(reach.pass[i].lo, reach.pass[i].hi,
               [&](int32_t j, int16_t x, int16_t y) { return reach.lands(j, x, y); });
#else
    const int32_t k = ox < 0 ? -int32_t(ox) : ox;
    passes(0, (k > 0 ? k : 1) - 1, [](int32_t, int16_t, int16_t) { return true; });
#endif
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
