// Filled circles: spans from the circle stepper, scaled by the zoom factor, drawn with line_abs.
#include "curves/curves.h"
#include "pc98gfx/entries.h"

namespace pc98::curves {

void fill_row_pair(DriverState& st, int16_t x, int16_t y, int16_t w, int16_t t) {
    // Half-width and row offset in pixels, scaled to logical units so that line_abs maps them
    // back to the same pixel counts. The products keep their low 16 bits, as the driver's word
    // multiplication does; beyond the 16-bit range the spans wrap (safe: line_abs clips them).
    int16_t W = w;
    int16_t T = t;
    const uint16_t z = st.ZoomFactor;
    if (z != 1) {
        W = wrap16(int32_t(mulu32(uint16_t(w), z) & 0xFFFF));
        T = wrap16(int32_t(mulu32(uint16_t(t), z) & 0xFFFF));
    }
    const int16_t left = sub16(x, W);
    const int16_t right = add16(x, W);
    const int16_t below = add16(y, T);
    const int16_t above = sub16(y, T);
    line_abs(st, left, below, right, below);
    line_abs(st, left, above, right, above);
}

void fill_circle(DriverState& st, int16_t x, int16_t y, int16_t r) {
    st.CurrentPosition = {x, y};
    const Window16& w = st.ClipWindow;
    // The window test uses the logical radius although the spans reach r * zoom: at zoom
    // factors above 1 it can reject a circle that would be partly visible. The sums wrap as the
    // driver's 16-bit words do.
    if (sub16(x, r) > w.xmax || add16(x, r) < w.xmin || sub16(y, r) > w.ymax ||
        add16(y, r) < w.ymin)
        return;
    // r = 0 draws nothing. Negative radii and radii above 16384 draw nothing either (a choice:
    // the stepper's 16-bit increments are not defined there); circle_stepper refuses them.
    circle_stepper(
        r, [&](int16_t a, int16_t b) { fill_row_pair(st, x, y, b, a); },
        [&](int16_t a, int16_t b) { fill_row_pair(st, x, y, a, b); });
}

} // namespace pc98::curves
