// line_abs and line_rel: the driver's clipped solid line, and its line primitive for bold
// lines, ovals, wide lines, arcs and stroke text.
#include "lines/clip.h"
#include "pc98gfx/arith.h"
#include "pc98gfx/entries.h"
#include "raster/writers.h"
#include "state/viewport.h"

namespace pc98 {

void line_rel(DriverState& st, int16_t dx, int16_t dy) {
    const Point16 start = st.CurrentPosition;
    lines::detail::Segment s{start.x, start.y, add16(start.x, dx), add16(start.y, dy)};
    // CurrentPosition moves to the unclipped end at once, also when nothing is drawn.
    st.CurrentPosition = {s.x2, s.y2};

    const Window16 w = st.ClipWindow;
    // An inverted window admits no point. The fast paths below would otherwise let through a
    // line whose clamped ends are out of order.
    if (w.xmin > w.xmax || w.ymin > w.ymax) return;
    // Axis-parallel lines clip by comparison and clamping alone. A line inside the window is kept
    // as it is: natively, with the fast paths on, it skips the clipping loop (the 16-bit image,
    // where code size counts more, takes the loop's first round).
    using lines::detail::clip_run;
    using lines::detail::contains;
    if (dx == 0) {
        if (!clip_run(s.x1, w.xmin, w.xmax, s.y1, s.y2, w.ymin, w.ymax)) return;
    } else if (dy == 0) {
        if (!clip_run(s.y1, w.ymin, w.ymax, s.x1, s.x2, w.xmin, w.xmax)) return;
    } else if (!(!kOneWriterBody && fast_paths() && contains(w, s.x1, s.y1) &&
                 contains(w, s.x2, s.y2)) &&
               !lines::detail::clip_segment(w, s)) {
        return;
    }

    Point16 a = state::map_point(st, s.x1, s.y1);
    Point16 b = state::map_point(st, s.x2, s.y2);
    if (a == b) {
        put_point(st, a.x, a.y);
        return;
    }
    // The order raster_line expects of axis-parallel ends.
    if ((a.x == b.x && a.y > b.y) || (a.y == b.y && a.x > b.x)) {
        const Point16 t = a;
        a = b, b = t;
    }
    raster_line(st, a.x, a.y, b.x, b.y);
}

void line_abs(DriverState& st, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    st.CurrentPosition = {x1, y1};
    line_rel(st, sub16(x2, x1), sub16(y2, y1));
}

} // namespace pc98
