// draw_grid and draw_grid_offset: a regular grid of single-pixel dots over the clip window.
//
// The grid maps only its first dot and its pixel step (step / ZoomFactor) and then advances in
// pixels. Only the dots that fall on the screen are visited, so the work of a call is bounded
// by the screen's pixels, not by the logical size of the window.
#include "pc98gfx/entries.h"
#include "raster/writers.h"

namespace pc98 {

namespace {

constexpr int32_t kLastColumn = 639;
constexpr int32_t kLastRow = 399;

// The dots first + i * s, i = 0 .. count - 1 (s > 0), that lie in 0 .. last: the index range
// lo .. hi. Returns false when there is none. Dots off the screen lie outside the mapped window
// that the host is meant to keep on the screen; they are dropped.
bool on_screen_range(int32_t first, int32_t s, uint32_t count, int32_t last, uint32_t& lo,
                     uint32_t& hi) {
    if (first > last) return false;
    const int64_t low = first >= 0 ? 0 : (int64_t(-first) + s - 1) / s;
    int64_t high = (int64_t(last) - first) / s;
    if (high > int64_t(count) - 1) high = int64_t(count) - 1;
    if (low > high) return false;
    lo = uint32_t(low);
    hi = uint32_t(high);
    return true;
}

// nx by ny dots from pixel (x0, y0), s pixels apart on both axes.
void draw_dots(DriverState& st, uint32_t nx, uint32_t ny, int32_t x0, int32_t y0, int32_t s) {
    const auto put = st.writers->put_pixel;
    if (s == 0) {
        // A step smaller than ZoomFactor puts every dot on the first one. The dot is drawn once
        // when the number of dots is odd and twice when it is even: in OR mode the same as
        // drawing it nx * ny times, and in XOR mode too (a toggle per dot), at a bounded cost.
        if (x0 < 0 || x0 > kLastColumn || y0 < 0 || y0 > kLastRow) return;
        const uint64_t dots = uint64_t(nx) * ny;
        put(st, int16_t(x0), int16_t(y0));
        if ((dots & 1) == 0) put(st, int16_t(x0), int16_t(y0));
        return;
    }
    uint32_t i_lo, i_hi, j_lo, j_hi;
    if (!on_screen_range(x0, s, nx, kLastColumn, i_lo, i_hi)) return;
    if (!on_screen_range(y0, s, ny, kLastRow, j_lo, j_hi)) return;
    const int32_t x_first = x0 + int32_t(i_lo) * s;
    for (int32_t y = y0 + int32_t(j_lo) * s, j = int32_t(j_hi - j_lo); j >= 0; --j, y += s)
        for (int32_t x = x_first, i = int32_t(i_hi - i_lo); i >= 0; --i, x += s)
            put(st, int16_t(x), int16_t(y));
}

// ZoomFactor 0 never comes from set_zoom; it is taken as 1 here so that no division by zero
// can happen.
uint16_t grid_zoom(const DriverState& st) {
    return st.ZoomFactor != 0 ? st.ZoomFactor : 1;
}

// The grid over a window of W + 1 by H + 1 logical units (W, H >= 0) from pixel (x0, y0).
void grid(DriverState& st, uint16_t step, int32_t w, int32_t h, int32_t x0, int32_t y0) {
    const uint32_t nx = uint32_t(w) / step + 1, ny = uint32_t(h) / step + 1;
    draw_dots(st, nx, ny, x0, y0, int32_t(step / grid_zoom(st)));
}

} // namespace

// step is unsigned: 0x8000 and above are large steps. A step of 0 has no spacing to lay dots
// out by; the call draws nothing. The window's extent is taken in 32 bits, so a window wider
// than 32767 units is not mistaken for an inverted one; an inverted window draws nothing.
void draw_grid(DriverState& st, uint16_t step) {
    if (step == 0) return;
    const Window16 win = st.ClipWindow;
    const int32_t w = int32_t(win.xmax) - win.xmin, h = int32_t(win.ymax) - win.ymin;
    if (w < 0 || h < 0) return;
    grid(st, step, w, h, st.Origin.x, st.Origin.y);
}

// Offsets are at least 0. A negative offset would anchor the grid before the window's corner
// and put dots left of or above the mapped window; such a call draws nothing.
void draw_grid_offset(DriverState& st, uint16_t step, int16_t x_offset, int16_t y_offset) {
    if (step == 0 || x_offset < 0 || y_offset < 0) return;
    const Window16 win = st.ClipWindow;
    const int32_t w = int32_t(win.xmax) - win.xmin - x_offset;
    const int32_t h = int32_t(win.ymax) - win.ymin - y_offset;
    if (w < 0 || h < 0) return;
    const uint16_t zoom = grid_zoom(st);
    grid(st, step, w, h, int32_t(st.Origin.x) + x_offset / zoom,
         int32_t(st.Origin.y) + y_offset / zoom);
}

} // namespace pc98
