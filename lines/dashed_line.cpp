// dashed_line_abs and dashed_line_rel: clipped lines through the dash pattern.
#include "lines/clip.h"
#include "pc98gfx/arith.h"
#include "pc98gfx/entries.h"
#include "raster/writers.h"
#include "state/viewport.h"

namespace pc98 {

void dashed_line_rel(DriverState& st, int16_t dx, int16_t dy) {
    const Point16 start = st.CurrentPosition;
    lines::detail::Segment s{start.x, start.y, add16(start.x, dx), add16(start.y, dy)};
    st.CurrentPosition = {s.x2, s.y2};
    // Every direction goes through the clip loop; it rejects every line of an inverted window.
    if (!lines::detail::clip_segment(st.ClipWindow, s)) return;
    const Point16 a = state::map_point(st, s.x1, s.y1);
    const Point16 b = state::map_point(st, s.x2, s.y2);
    // A dashed line that maps to one pixel is that pixel, outside the dash pattern.
    if (a == b) {
        put_point(st, a.x, a.y);
        return;
    }
    // In the order the clip left them: the writer orders the ends itself.
    raster_dashed_line(st, a.x, a.y, b.x, b.y);
}

void dashed_line_abs(DriverState& st, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    st.CurrentPosition = {x1, y1};
    dashed_line_rel(st, sub16(x2, x1), sub16(y2, y1));
}

} // namespace pc98
