// Curves and wide strokes: the operations behind the entries oval_abs, oval_rel, wide_line_abs,
// wide_line_rel and wide_arc (declared in include/pc98gfx/entries.h).
//
// What this header offers, and how to call it:
// - circle_stepper(r, work, hook): walks one octant of a circle of radius r (midpoint algorithm,
//   second-order increments) and calls work(a, b) per position and hook(a, b) before every
//   diagonal step. The ovals plot their outlines with it, fill_circle draws spans with it.
// - fill_circle(st, x, y, r): a filled circle around a logical centre, drawn as horizontal spans
//   of pixel half-widths scaled by the zoom factor, so it keeps its pixel size at every zoom.
// - SpanBuffer and span_buffer_*: per-row left and right ends in the WorkBuffer, in which the
//   filled wide lines and the wide arcs collect their polygons before drawing them row by row.
// - wide_line_length, wide_line_shape: the length iteration and the side offsets and corners of
//   a wide line.
// - isqrt32, scale_round, arc_side, arc_x_at, walk_radial_edge, walk_arc_edge: the wide-arc
//   arithmetic.
//
// All coordinates are logical units unless a comment says screen pixels. Where the driver
// computes in 16-bit words the code wraps explicitly (pc98gfx/arith.h).
#pragma once

#include <cstdint>

#include "pc98gfx/arith.h"
#include "pc98gfx/driver_state.h"

namespace pc98::curves {

// ---------------------------------------------------------------------------------------------
// Circle stepper and filled circles.

// The largest radius the stepper handles: its diagonal increment starts at 1 - 2r in a signed
// 16-bit word.
inline constexpr int16_t kMaxStepperRadius = 16384;

// Runs the stepper for radius r and calls work(a, b) for (0, r) and every following position
// while a < b, and a last time when it ends on a = b. hook(a, b) runs at every diagonal step with
// a and b as they are before b falls. The tie d = 0 takes the diagonal step. Radii outside
// 1..kMaxStepperRadius visit no position (no work, no hook): their 16-bit increments would wrap,
// and the callers treat such radii as "nothing to draw".
template <class Work, class Hook> void circle_stepper(int16_t r, Work&& work, Hook&& hook) {
    if (r < 1 || r > kMaxStepperRadius) return;
    int16_t a = 0;
    int16_t b = r;
    int16_t d = sub16(1, r);
    int16_t east = 1;
    int16_t diagonal = sub16(1, wrap16(2 * int32_t(r)));
    work(a, b);
    for (;;) {
        east = add16(east, 2);
        if (d < 0) {
            diagonal = add16(diagonal, 2);
            d = add16(d, east);
        } else {
            hook(a, b);
            diagonal = add16(diagonal, 4);
            d = add16(d, diagonal);
            b = sub16(b, 1);
        }
        a = add16(a, 1);
        if (a < b) {
            work(a, b);
        } else {
            if (a == b) work(a, b);
            return;
        }
    }
}

// A hook that does nothing, for runs without diagonal-step work (the oval outlines).
struct NoHook {
    void operator()(int16_t, int16_t) const {}
};

// The circle stepper's rows without the walk: for every row offset t = 0..r, the half width
// that fill_circle gives rows y + t and y - t. Rows up to `split` (the stepper's last position a)
// take the b of position a = t, the largest b with b(b - 1) < r² - t²; the rows beyond take the a
// of the last position whose b is t, the largest a with a² <= r² - t² + t - 1. These are the
// stepper's own values for every radius 1..kMaxStepperRadius (its increments never wrap there),
// so a range of rows can be started anywhere with one square root and walked from there.
struct CircleRows {
    int16_t r;      // 1..kMaxStepperRadius
    uint32_t rr;    // r²
    int16_t split;  // the stepper's last position a: the largest a with 2a² - a < r²
    int16_t last_t; // the row offset of the stepper's last pair: split, or split + 1 when the walk
                    // ends on a diagonal step
};
CircleRows circle_rows(int16_t r);

// The largest g with g² <= n, by Newton steps down from `above`, which must be at least that g and
// below 65536.
uint16_t isqrt_floor(uint32_t n, uint32_t above);
// The same from a start found from the bit length of n (n < 2^32).
uint16_t isqrt_floor(uint32_t n);

// The half width of row offset t (0..r) from scratch.
uint16_t circle_half_width(const CircleRows& c, int32_t t);

// The last stepper position a whose b is at least b (1..r); b falls as a rises.
uint16_t circle_last_a(const CircleRows& c, int32_t b);

// Calls f(t, half width) for the row offsets t = t1..t2 in turn (0 <= t1 <= t2 <= r): one square
// root to start, then a step per row.
template <class F> void for_circle_rows(const CircleRows& c, int32_t t1, int32_t t2, F&& f) {
    int32_t t = t1;
    if (t <= c.split) {
        // b(b - 1) <= s with s = r² - t² - 1, one diagonal step at most per row.
        uint32_t s = c.rr - uint32_t(t * t) - 1;
        uint32_t b = circle_half_width(c, t);
        const int32_t end = t2 < c.split ? t2 : c.split;
        for (;; ++t) {
            while (b * (b - 1) > s)
                --b;
            f(t, uint16_t(b));
            if (t == end) break;
            s -= uint32_t(2 * t + 1);
        }
        if (t == t2) return;
        ++t;
    }
    // a² <= s with s = r² - t² + t - 1, falling by 2t a row; a only falls.
    uint32_t s = c.rr - uint32_t(t * t) + uint32_t(t) - 1;
    uint32_t a = circle_last_a(c, t);
    for (;; ++t) {
        f(t, uint16_t(a));
        if (t == t2) return;
        s -= uint32_t(2 * t);
        a = isqrt_floor(s, a);
    }
}

// Filled circle of radius r around the logical centre (x, y); the same as oval_abs(x, y, r, r, 1).
// Sets CurrentPosition to the centre first; afterwards it is the right end of the last span
// drawn. Draws nothing outside the window test, for r = 0, and (a choice, see the source) for
// negative radii and radii above kMaxStepperRadius.
void fill_circle(DriverState& st, int16_t x, int16_t y, int16_t r);

// The two spans of half-width w at rows y + t and y - t around the centre (x, y), both scaled by
// ZoomFactor (low 16 bits of the unsigned products), drawn with line_abs.
void fill_row_pair(DriverState& st, int16_t x, int16_t y, int16_t w, int16_t t);

// ---------------------------------------------------------------------------------------------
// What can land. Large and far-off curves skip the rows and positions none of whose pixels can
// reach the screen; what they draw is exactly what the full walk draws, since every point and span
// is still clipped and mapped as before. The 16-bit image, where code size counts more, walks
// everything.
#if defined(PC98_SMALL_CODE)
inline constexpr bool kSkipUnseen = false;
#else
inline constexpr bool kSkipUnseen = true;
#endif

// A closed range of integers.
struct Range {
    int32_t lo, hi;
};
// Disjoint ranges, in no particular order.
struct Ranges {
    static constexpr uint8_t kMax = 6;
    Range at[kMax];
    uint8_t n = 0;
    // Adds lo..hi when it is not empty.
    void add(int32_t lo, int32_t hi) {
        if (lo <= hi && n < kMax) at[n++] = {lo, hi};
    }
};

// How a window offset u (0..65535, the distance of a value from the window's minimum) becomes a
// pixel offset, as far as that is known without reading the ScaleTable: u / div for u below
// `known` (zoom 1, or the entries of the table's build for the zoom factor), u / beyond_div from
// `beyond` on (offsets the table has no entry for), and anything at all in between (entries the
// build did not write, or a table whose build is not the zoom factor's).
struct OffsetScale {
    uint32_t known, beyond; // known <= beyond <= 65536
    uint16_t div, beyond_div;
};
inline constexpr OffsetScale kUnitScale = {65536, 65536, 1, 1};
// The scale of the mapping in force (both axes have the same).
OffsetScale offset_scale(const DriverState& st);

// The values lo..hi of one axis of the window whose mapped position (the offset scaled by `scale`,
// plus origin, in 16-bit words) can lie on 0..last: at most five ranges (two where the offsets are
// known, the unknown ones whole, two beyond the table). None for an inverted window.
Ranges landing_values(int16_t lo, int16_t hi, int16_t origin, int16_t last,
                      const OffsetScale& scale);

// The k of 0..kmax (at most kMaxStepperRadius) whose coordinate wrap16(c + sign * (k + d)), with
// 0 <= d <= 32767, lies in one of `values` (at most five ranges of 16-bit values): at most six,
// since k's coordinates run through fewer than 65536 values in a row, crossing the word's wrap
// at most once, so at most one of the ranges is met twice.
Ranges landing_offsets(const Ranges& values, int16_t c, int sign, int32_t d, int32_t kmax);

// The least x >= 0 with (a x) mod m in l..r, for 0 <= a < m <= 65536 and 0 <= l <= r < m; -1 when
// there is none. A few steps of Euclid's algorithm on (a, m).
int64_t first_multiple_in(uint32_t a, uint32_t m, uint32_t l, uint32_t r);

// The row offsets t of 0..kmax (at most kMaxStepperRadius) whose row wrap16(c + sign * (t * zoom)),
// the product taken in 16 bits as filled circles take it, lies in one of `values` (16-bit values,
// disjoint): f(t1, t2) for each run t1..t2 of them, in rising t within each range of values. Each
// run holds at least one such t, and a search costs a few steps of Euclid's algorithm, so the work
// is bounded by the runs whatever the zoom factor and the radius.
template <class F>
void for_product_runs(const Ranges& values, int16_t c, int sign, uint16_t zoom, int32_t kmax,
                      F&& f) {
    constexpr uint32_t kWord = 65536;
    // The row of t is lo + (base + step t) mod 2^16 for a range lo..hi, from base = c - lo.
    const uint32_t step = sign > 0 ? zoom : (kWord - zoom) % kWord;
    for (uint8_t i = 0; i < values.n; ++i) {
        const uint32_t width = uint32_t(values.at[i].hi - values.at[i].lo);
        const uint32_t base = uint32_t(int32_t(c) - values.at[i].lo) % kWord;
        int32_t t = 0;
        while (t <= kmax) {
            // The first t from here on whose row lies in the range.
            const uint32_t v0 = uint32_t((base + uint64_t(step) * uint32_t(t)) % kWord);
            int64_t x = 0;
            if (v0 > width) x = first_multiple_in(step, kWord, kWord - v0, kWord - v0 + width);
            if (x < 0 || x > kmax - t) break;
            t += int32_t(x);
            // The run from there: the rows move by step (or back by 2^16 - step) while they stay
            // in the range.
            const uint32_t v = uint32_t((base + uint64_t(step) * uint32_t(t)) % kWord);
            int64_t more = step == 0           ? kmax - t
                           : step <= kWord / 2 ? (width - v) / step
                                               : v / (kWord - step);
            if (more > kmax - t) more = kmax - t;
            f(t, int32_t(t + more));
            t += int32_t(more) + 1;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The SpanBuffer.

// The 16 KB WorkBuffer holds 4096 rows of two words.
inline constexpr uint16_t kSpanMaxRows = kWorkBufferBytes / 4;

// One call's view of the SpanBuffer. Rows are two little-endian signed words (left end, right end)
// packed from the first byte of the WorkBuffer; row index i holds logical row first_row + i.
// row_count 0 means that nothing is held: no WorkBuffer, or an empty row range (no row of the
// window that can reach the screen). Nothing here survives the call.
struct SpanBuffer {
    MemPtr rows = nullptr;  // byte 0 of the WorkBuffer in platform memory, null when none
    int16_t first_row = 0;  // logical row of index 0
    int16_t last_row = -1;  // last logical row held
    uint16_t row_count = 0; // rows held, at most kSpanMaxRows
    int16_t empty_left = 0; // the pair an untouched row holds (left end > right end)
    int16_t empty_right = 0;
};

// SpanLastRow: the smaller of clip ymax and clip ymin + ScreenMaxY - Origin.y, the last logical
// row inside the window that lands on the screen at zoom 1. Computed without 16-bit wrap, so it
// can lie below -32768 (then no row qualifies).
int32_t span_last_row(const DriverState& st);

// Resets the rows from clip ymin (or, when Origin.y is negative, from the first row that lands on
// the screen) to last_row to the empty pair (clip xmax + 2, clip xmin - 2).
void span_buffer_reset(const DriverState& st, SpanBuffer& sb, int32_t last_row);

// Widens the row of y to include x. Points in rows that are not held are ignored; x is taken
// within the 16-bit range (clamped), so a point further out widens the row to the plane's edge.
void span_buffer_add(SpanBuffer& sb, int32_t x, int32_t y);

// Adds both ends and every point of the digital line between them (Bresenham; the tie e = 0
// makes no minor step).
void span_buffer_walk_edge(SpanBuffer& sb, int16_t x1, int16_t y1, int16_t x2, int16_t y2);

// Writes every non-empty row with raster_line at zoom-1 screen positions:
// (x - clip xmin + Origin.x, y - clip ymin + Origin.y), clamped to columns 0..639.
void span_buffer_draw_screen(DriverState& st, const SpanBuffer& sb);

// Draws every row that reaches into the clip window with line_abs (left end, y, right end, y).
void span_buffer_draw_lines(DriverState& st, const SpanBuffer& sb);

// Row i of the buffer, for tests and the drawing loops. Requires i < row_count.
struct SpanRow {
    int16_t left;
    int16_t right;
};
SpanRow span_buffer_row(const SpanBuffer& sb, uint16_t i);

// ---------------------------------------------------------------------------------------------
// Wide lines.

// The line length for |dx| and |dy| that differ: Newton iteration on dx² + dy² from the larger
// of the two, at most eight steps (it can alternate; it then ends on the eighth value), at least 1.
uint16_t wide_line_length(uint16_t a, uint16_t b);

enum class WideLineCase : uint8_t { Horizontal, Vertical, Diagonal, General };

// The geometry of one wide line: the case, the half width, the side offset and the four corners.
struct WideLineShape {
    WideLineCase kind = WideLineCase::Horizontal;
    int16_t h = 0;          // half width after the width is forced odd
    int16_t ox = 0, oy = 0; // side offset (diagonal and general cases)
    uint16_t length = 0;    // wide_line_length (general case only)
    Point16 start_plus, start_minus, end_plus, end_minus;
};
WideLineShape wide_line_shape(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t width);

// ---------------------------------------------------------------------------------------------
// Wide arcs.

// Integer square root rounded to the nearest integer (g with g(g-1) <= S < g(g+1); 1 for S = 0),
// by at most 14 Newton steps from a start value chosen from S.
uint16_t isqrt32(uint32_t s);

// sign(v) * round(|v| * m / c), rounded half up. c must not be 0.
int32_t scale_round(int16_t v, uint16_t m, uint16_t c);

enum class ArcSide : uint8_t { Left = 0, Right = 1, None = 0xFF };

// The half of the circle the band lies in, from the direction vectors u1 and u2; None when the
// two directions lie in opposite halves.
ArcSide arc_side(int16_t u1x, int16_t u1y, int16_t u2x, int16_t u2y);

// The x offset of the circle of radius R at row offset t on the given side: isqrt32(R² - t²),
// negated on the left side; ±1 at |t| = R.
int32_t arc_x_at(ArcSide side, uint16_t r, int32_t t);

// A point of the band as an offset from the centre.
struct ArcPoint {
    int32_t x;
    int32_t y;
};

// Adds the straight edge from a to b (offsets from the centre (cx, cy)): one point per column
// when it is wider than high, else one per row, rounded by signed division towards zero.
void walk_radial_edge(SpanBuffer& sb, int16_t cx, int16_t cy, ArcPoint a, ArcPoint b);

// Adds the arc of radius r from row offset ta to tb (either order), one point per row.
void walk_arc_edge(SpanBuffer& sb, ArcSide side, int16_t cx, int16_t cy, uint16_t r, int32_t ta,
                   int32_t tb);

} // namespace pc98::curves
