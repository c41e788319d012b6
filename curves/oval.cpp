// oval_abs and oval_rel: circles and stadiums (two half circles joined by straight lines),
// outlined point by point in logical units or filled.
#include "curves/curves.h"
#include "lines/lines.h"
#include "pc98gfx/entries.h"
#include "raster/writers.h"

namespace pc98 {

namespace curves {
namespace {

// OvalShape: 0 circle, 1 horizontal stadium (rx > ry), -1 vertical stadium (ry > rx).
enum class OvalShape : int8_t { Circle = 0, Horizontal = 1, Vertical = -1 };

// The eight symmetric points of a stepper position (a, b), in the order they are plotted: whether
// x is taken from a (else y is), and the signs of x and y. Each point of a stadium's half circle
// is pushed outward by d along the longer axis on its own side.
struct Octant {
    bool x_from_a;
    int8_t sx, sy;
};
constexpr Octant kOctants[8] = {{true, 1, 1},   {false, 1, 1}, {false, 1, -1}, {false, -1, -1},
                                {false, -1, 1}, {true, 1, -1}, {true, -1, -1}, {true, -1, 1}};

// Plots the point of octant o of position (a, b) as an offset from CurrentPosition: u + shift (or
// -u - shift) per axis, in 16-bit words, with dx and dy the stadium's shifts (one of them 0).
void plot_octant(DriverState& st, const Octant& o, int16_t dx, int16_t dy, int16_t a, int16_t b) {
    auto offset = [](int16_t u, int16_t shift, int sign) {
        return sign > 0 ? add16(u, shift) : sub16(neg16(u), shift);
    };
    const int16_t u = o.x_from_a ? a : b, v = o.x_from_a ? b : a;
    lines::plot_cp_offset(st, offset(u, dx, o.sx), offset(v, dy, o.sy));
}

// The eight points of one stepper position. Coinciding points are plotted separately (XOR mode
// leaves them unchanged).
void plot_oval_points(DriverState& st, int16_t dx, int16_t dy, int16_t a, int16_t b) {
    // Unrolled in the native build, where each point's signs and axes become constants; the
    // 16-bit image keeps the loop for size.
#if !defined(PC98_SMALL_CODE)
#pragma GCC unroll 8
#endif
    for (const Octant& o : kOctants)
        plot_octant(st, o, dx, dy, a, b);
}

// The outline's points position by position, each of the eight symmetric points only over the
// stepper positions where it can land: the positions a whose coordinate from a (x for the points
// (±a, ±b), y for (±b, ±a)) lands, intersected with those whose b gives a coordinate that lands
// (b falls as a rises, so a range of b is a range of a). Each point is then plotted as
// plot_oval_points plots it, so what lands is the same, point for point, in either mode. Returns
// false, drawing nothing, when more than half of the points can land: the walk of all eight at
// once is then the cheaper one.
bool plot_oval_landing(DriverState& st, OvalShape shape, int16_t d, int16_t r) {
    const Window16& w = st.ClipWindow;
    const Point16 centre = st.CurrentPosition;
    const bool zoom1 = st.ZoomFactor == 1;
    // An outline whose box lies inside the window and maps onto the screen lands whole.
    const int32_t ex = int32_t(r) + (shape == OvalShape::Horizontal ? d : 0);
    const int32_t ey = int32_t(r) + (shape == OvalShape::Vertical ? d : 0);
    const int32_t ox = int32_t(st.Origin.x) - w.xmin, oy = int32_t(st.Origin.y) - w.ymin;
    if (zoom1 && centre.x - ex >= w.xmin && centre.x + ex <= w.xmax && centre.y - ey >= w.ymin &&
        centre.y + ey <= w.ymax && centre.x - ex + ox >= 0 && centre.y - ey + oy >= 0 &&
        centre.x + ex + ox <= ScreenMaxX && centre.y + ey + oy <= ScreenMaxY)
        return false;
    const CircleRows c = circle_rows(r);
    const OffsetScale scale = offset_scale(st);
    const Ranges xs = landing_values(w.xmin, w.xmax, st.Origin.x, ScreenMaxX, scale);
    const Ranges ys = landing_values(w.ymin, w.ymax, st.Origin.y, ScreenMaxY, scale);
    const int16_t dx = shape == OvalShape::Horizontal ? d : int16_t(0);
    const int16_t dy = shape == OvalShape::Vertical ? d : int16_t(0);
    // The runs of positions to plot: the intersections of two lists of disjoint ranges per
    // point, of which at most as many as the two lists have ranges, less one, are not empty.
    struct Run {
        uint8_t octant;
        int32_t first, last;
    };
    constexpr uint8_t kRuns = 8 * (2 * Ranges::kMax - 1);
    Run runs[kRuns];
    uint8_t n = 0;
    int32_t points = 0;
    for (uint8_t k = 0; k < 8; ++k) {
        const Octant& o = kOctants[k];
        // Positions from the coordinate taken from a, and b ranges from the other.
        const Ranges by_a = o.x_from_a ? landing_offsets(xs, centre.x, o.sx, dx, c.split)
                                       : landing_offsets(ys, centre.y, o.sy, dy, c.split);
        const Ranges by_b = o.x_from_a ? landing_offsets(ys, centre.y, o.sy, dy, r)
                                       : landing_offsets(xs, centre.x, o.sx, dx, r);
        for (uint8_t j = 0; j < by_b.n; ++j) {
            // b(a) >= lo for a up to the last with b >= lo; b(a) <= hi from the first past the
            // last with b >= hi + 1.
            const int32_t lo = by_b.at[j].lo, hi = by_b.at[j].hi;
            const int32_t a_hi = lo <= 1 ? c.split : circle_last_a(c, lo);
            const int32_t a_lo = hi >= r ? 0 : circle_last_a(c, hi + 1) + 1;
            for (uint8_t i = 0; i < by_a.n && n < kRuns; ++i) {
                const int32_t first = by_a.at[i].lo > a_lo ? by_a.at[i].lo : a_lo;
                const int32_t last = by_a.at[i].hi < a_hi ? by_a.at[i].hi : a_hi;
                if (first > last) continue;
                runs[n++] = {k, first, last};
                points += last - first + 1;
            }
        }
    }
    if (points > 4 * (int32_t(c.split) + 1)) return false;
    for (uint8_t i = 0; i < n; ++i) {
        const Octant& o = kOctants[runs[i].octant];
        for_circle_rows(c, runs[i].first, runs[i].last, [&](int32_t a, uint16_t b) {
            plot_octant(st, o, dx, dy, int16_t(a), int16_t(b));
        });
    }
    return true;
}

} // namespace
} // namespace curves

void oval_abs(DriverState& st, int16_t x, int16_t y, int16_t rx, int16_t ry, uint8_t fill) {
    using namespace curves;
    st.CurrentPosition = {x, y};
    const Window16& w = st.ClipWindow;
    if (sub16(x, rx) > w.xmax || add16(x, rx) < w.xmin || sub16(y, ry) > w.ymax ||
        add16(y, ry) < w.ymin)
        return;
    // Zero radii draw nothing. So do negative radii (a choice: read as unsigned words they
    // would be radii above 32767, beyond what the 16-bit arithmetic handles) and ovals whose
    // smaller radius exceeds the stepper's 16384. The larger radius of a stadium may be up to
    // 32767; its offsets wrap as 16-bit words beyond that.
    if (rx <= 0 || ry <= 0) return;
    const OvalShape shape = rx == ry  ? OvalShape::Circle
                            : rx > ry ? OvalShape::Horizontal
                                      : OvalShape::Vertical;
    const int16_t r = shape == OvalShape::Horizontal ? ry : rx;
    if (r > kMaxStepperRadius) return;
    const int16_t d = rx > ry ? sub16(rx, ry) : sub16(ry, rx);

    if (fill == 0) {
        if (shape == OvalShape::Horizontal) {
            line_abs(st, sub16(x, d), add16(y, ry), add16(x, d), add16(y, ry));
            line_abs(st, sub16(x, d), sub16(y, ry), add16(x, d), sub16(y, ry));
        } else if (shape == OvalShape::Vertical) {
            line_abs(st, add16(x, rx), sub16(y, d), add16(x, rx), add16(y, d));
            line_abs(st, sub16(x, rx), sub16(y, d), sub16(x, rx), add16(y, d));
        }
        st.CurrentPosition = {x, y}; // the points are offsets from the centre
        if (kSkipUnseen && fast_paths() && plot_oval_landing(st, shape, d, r)) return;
        circle_stepper(
            r,
            [&](int16_t a, int16_t b) {
                plot_oval_points(st, shape == OvalShape::Horizontal ? d : int16_t(0),
                                 shape == OvalShape::Vertical ? d : int16_t(0), a, b);
            },
            NoHook{});
        return;
    }
    // Filled. A stadium is one wide line with round ends of radius r (from r = 2), width 2r + 1;
    // its rectangle goes through the zoom mapping while the round ends keep their pixel size.
    // For r = 16384 the width 32769 wraps to -32767, which the wide line takes as 32767.
    const int16_t width = wrap16(2 * int32_t(r) + 1);
    switch (shape) {
    case OvalShape::Circle:
        fill_circle(st, x, y, r);
        break;
    case OvalShape::Horizontal:
        wide_line_abs(st, sub16(x, d), y, add16(x, d), y, width, 2);
        break;
    case OvalShape::Vertical:
        wide_line_abs(st, x, sub16(y, d), x, add16(y, d), width, 2);
        break;
    }
}

void oval_rel(DriverState& st, int16_t dx, int16_t dy, int16_t rx, int16_t ry, uint8_t fill) {
    oval_abs(st, add16(st.CurrentPosition.x, dx), add16(st.CurrentPosition.y, dy), rx, ry, fill);
}

} // namespace pc98
