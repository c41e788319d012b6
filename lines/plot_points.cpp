// plot_points, and plot_cp_offset: one clipped, mapped dot at an offset from CurrentPosition.
#include "lines/clip.h"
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
    if (!detail::contains(w, x, y)) return;
    const Point16 p = state::map_point(st, x, y);
    put_pixel(st, p.x, p.y);
}

} // namespace lines

namespace {
// A list holds at most 8190 pairs. A larger count is taken as 8190: the list is never read
// beyond that many pairs, so the offsets stay inside the host's segment (below 32768 bytes from
// the list's start) and the loop's length is bounded.
constexpr int16_t kMaxPointPairs = 8190;

// A list at zoom factor 1, with the window not inverted, that lies in one run of memory: the
// fast path. A point lies inside the window exactly when its offset from the window's minimum,
// taken as an unsigned word, is at most the window's extent: an offset from a point below the
// minimum wraps to more than the extent. The dot's pixel is that offset plus the Origin. The
// offsets are the base point's plus the pair's, in 16-bit words. put_offset_dots clips, maps
// and writes them in one loop: the dots of the plain form below, in the same order.
bool plot_offset_dots(DriverState& st, int16_t count, FarPtr points) {
    const Platform& pf = *st.platform;
    if (st.ZoomFactor != 1 || !fast_paths() || !far_is_run(pf, points, 4u * uint32_t(count)))
        return false;
    const Window16 w = st.ClipWindow;
    if (w.xmin > w.xmax || w.ymin > w.ymax) return true; // an inverted window admits no point
    const MemPtr run = far_bytes(pf, points);
    const uint32_t base = read_dword(run, 0); // x0 in the low word, y0 in the high one
    put_offset_dots(st, {run + 4, uint16_t(count - 1), uint16_t(uint16_t(base) - w.xmin),
                         uint16_t((base >> 16) - w.ymin), uint16_t(w.xmax - w.xmin),
                         uint16_t(w.ymax - w.ymin), uint16_t(st.Origin.x), uint16_t(st.Origin.y)});
    return true;
}

} // namespace

// Every list but a one-dot call on the native build's short path. Kept out of plot_points
// so that a one-dot call pays none of this function's set-up.
[[gnu::noinline]] void lines::plot_point_list(DriverState& st, uint16_t count_word, FarPtr points) {
    // count is a signed word: a count below 1 acts like 1 (the base point alone).
    int16_t count = int16_t(count_word);
    if (count > kMaxPointPairs) count = kMaxPointPairs;
    if (count < 1) count = 1;
    if (plot_offset_dots(st, count, points)) return;
    // The plain form: each pair k is plot_cp_offset(pair k) with CurrentPosition at pair 0, up
    // to the count or the first (0, 0) pair after the base; CurrentPosition is put back.
    const Platform& pf = *st.platform;
    const Point16 saved = st.CurrentPosition;
    st.CurrentPosition = {int16_t(far_read16(pf, points)),
                          int16_t(far_read16(pf, far_add(points, 2)))};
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

void plot_points(DriverState& st, uint16_t count_word, FarPtr points) {
    // The native build: a call of one dot (a count of at most 1) goes to the writer that reads,
    // clips, maps and writes it in one step, and takes plot_point_list itself for the cases it
    // does not cover. With the 16-bit image's code choices, where code size counts more than a
    // call's few instructions, a one-dot call takes the list's loop with no pairs after the base.
#if !defined(PC98_SMALL_CODE)
    if (int16_t(count_word) <= 1) [[likely]]
        return st.writers->plot_dot[st.PlaneSelect % kPlaneSets](st, count_word, points);
#endif
    lines::plot_point_list(st, count_word, points);
}

} // namespace pc98
