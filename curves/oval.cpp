// oval_abs and oval_rel: circles and stadiums (two half circles joined by straight lines),
// outlined point by point in logical units or filled.
#include "curves/curves.h"
#include "lines/lines.h"
#include "pc98gfx/entries.h"

namespace pc98 {

namespace curves {
namespace {

// OvalShape: 0 circle, 1 horizontal stadium (rx > ry), -1 vertical stadium (ry > rx).
enum class OvalShape : int8_t { Circle = 0, Horizontal = 1, Vertical = -1 };

// The eight symmetric points of one stepper position, as offsets from CurrentPosition. Each
// point of a stadium's half circle is pushed outward by d along the longer axis on its own side.
// Coinciding points are plotted separately (XOR mode leaves them unchanged).
void plot_oval_points(DriverState& st, OvalShape shape, int16_t d, int16_t a, int16_t b) {
    using lines::plot_cp_offset;
    const int16_t na = neg16(a), nb = neg16(b);
    switch (shape) {
    case OvalShape::Circle:
        plot_cp_offset(st, a, b);
        plot_cp_offset(st, b, a);
        plot_cp_offset(st, b, na);
        plot_cp_offset(st, nb, na);
        plot_cp_offset(st, nb, a);
        plot_cp_offset(st, a, nb);
        plot_cp_offset(st, na, nb);
        plot_cp_offset(st, na, b);
        break;
    case OvalShape::Horizontal:
        plot_cp_offset(st, add16(a, d), b);
        plot_cp_offset(st, add16(b, d), a);
        plot_cp_offset(st, add16(b, d), na);
        plot_cp_offset(st, sub16(nb, d), na);
        plot_cp_offset(st, sub16(nb, d), a);
        plot_cp_offset(st, add16(a, d), nb);
        plot_cp_offset(st, sub16(na, d), nb);
        plot_cp_offset(st, sub16(na, d), b);
        break;
    case OvalShape::Vertical:
        plot_cp_offset(st, a, add16(b, d));
        plot_cp_offset(st, b, add16(a, d));
        plot_cp_offset(st, b, sub16(na, d));
        plot_cp_offset(st, nb, sub16(na, d));
        plot_cp_offset(st, nb, add16(a, d));
        plot_cp_offset(st, a, sub16(nb, d));
        plot_cp_offset(st, na, sub16(nb, d));
        plot_cp_offset(st, na, add16(b, d));
        break;
    }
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
        circle_stepper(
            r, [&](int16_t a, int16_t b) { plot_oval_points(st, shape, d, a, b); }, NoHook{});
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
