// plot_points, and plot_cp_offset: one clipped, mapped dot at an offset from CurrentPosition.
#include "lines/lines.h"
#include "pc98gfx/arith.h"
#include "pc98gfx/entries.h"
#include "raster/writers.h"
#include "state/viewport.h"

namespace pc98 {

namespace lines {

void plot_cp_offset(DriverState& st, int16_t dx, int16_t dy) {
    const int16_t x = add16(st.CurrentPosition.x, dx);
    const int16_t y = add16(st.CurrentPosition.y, dy);
    const Window16 w = st.ClipWindow;
    // Inside the window, edges included; an inverted window admits no point. The test against
    // the minimum is made on the coordinates themselves, not on the 16-bit offset x - xmin: a
    // point more than 32767 units before xmin (a sum that wrapped past 32767, say) would give a
    // positive offset and a dot outside the mapped window. Such a point lies outside the window
    // and is dropped like any other.
    if (x > w.xmax || y > w.ymax || x < w.xmin || y < w.ymin) return;
    const Point16 p = state::map_point(st, x, y);
    put_pixel(st, p.x, p.y);
}

} // namespace lines

namespace {
// A list holds at most 8190 pairs. A larger count is taken as 8190: the list is never read
// beyond that many pairs, so the offsets stay inside the host's segment (below 32768 bytes from
// the list's start) and the loop's length is bounded.
constexpr int16_t kMaxPointPairs = 8190;
} // namespace

void plot_points(DriverState& st, uint16_t count_word, FarPtr points) {
    // count is a signed word: a count below 1 acts like 1 (the base point alone).
    int16_t count = int16_t(count_word);
    if (count > kMaxPointPairs) count = kMaxPointPairs;
    if (count < 1) count = 1;
    const Platform& pf = *st.platform;
    // The base point, read in place when its four bytes lie in one run.
    const uint8_t* const head = far_span(pf, points, 4);
    const int16_t x0 =
        int16_t(head != nullptr ? uint16_t(head[0] | head[1] << 8) : far_read16(pf, points));
    const int16_t y0 = int16_t(head != nullptr ? uint16_t(head[2] | head[3] << 8)
                                               : far_read16(pf, far_add(points, 2)));

    // At zoom factor 1, with the window not inverted, a point lies inside the window exactly
    // when its offset from the window's minimum, taken as an unsigned word, is at most the
    // window's extent: an offset from a point below the minimum wraps to more than the extent.
    // The dot's pixel is that offset plus the Origin. The offsets are the base point's plus the
    // pair's, in 16-bit words. A list of one pair is that one dot, written by put_pixel; a
    // longer list that lies in one run of memory is clipped, mapped and written in one loop by
    // put_offset_dots. These are the dots of the plain form below, in the same order.
    if (st.ZoomFactor == 1 && fast_paths()) {
        const Window16 w = st.ClipWindow;
        const uint16_t bu = uint16_t(x0 - w.xmin), bv = uint16_t(y0 - w.ymin);
        const uint16_t width = uint16_t(w.xmax - w.xmin), height = uint16_t(w.ymax - w.ymin);
        if (count == 1) {
            if (w.xmin <= w.xmax && w.ymin <= w.ymax && bu <= width && bv <= height)
                put_pixel(st, int16_t(uint16_t(bu + uint16_t(st.Origin.x))),
                          int16_t(uint16_t(bv + uint16_t(st.Origin.y))));
            return;
        }
        const uint8_t* const run = far_span(pf, points, 4u * uint32_t(count));
        if (run != nullptr) {
            if (w.xmin > w.xmax || w.ymin > w.ymax) return; // an inverted window admits no point
            put_offset_dots(st, {run + 4, uint16_t(count - 1), bu, bv, width, height,
                                 uint16_t(st.Origin.x), uint16_t(st.Origin.y)});
            return;
        }
    }
    // The plain form: each pair k is plot_cp_offset(pair k) with CurrentPosition at pair 0, up
    // to the count or the first (0, 0) pair after the base; CurrentPosition is put back.
    const Point16 saved = st.CurrentPosition;
    st.CurrentPosition = {x0, y0};
    lines::plot_cp_offset(st, 0, 0);
    for (int16_t k = 1; k < count; ++k) {
        const FarPtr pair = far_add(points, uint16_t(4 * k));
        const int16_t dx = int16_t(far_read16(pf, pair)),
                      dy = int16_t(far_read16(pf, far_add(pair, 2)));
        if (dx == 0 && dy == 0) break;
        lines::plot_cp_offset(st, dx, dy);
    }
    st.CurrentPosition = saved;
}

} // namespace pc98
