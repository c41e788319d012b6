// The drawing-state snapshot and the queries: save_draw_state, restore_draw_state,
// get_screen_extent, get_zoom.
#include "pc98gfx/entries.h"

namespace pc98 {

void save_draw_state(DriverState& st) {
    st.Snapshot = {st.CurrentColor, st.ZoomFactor, st.CurrentPosition, st.ClipWindow, st.Origin};
}

void restore_draw_state(DriverState& st) {
    const DrawStateSnapshot& s = st.Snapshot;
    set_color(st, s.colour); // through the ColorMap in force now; derives PlaneSelect
    st.ZoomFactor = s.zoom;  // no rebuild: the ScaleTable keeps the build for ScaleTableZoom
    st.CurrentPosition = s.position;
    st.ClipWindow = s.window;
    st.Origin = s.origin;
}

void get_screen_extent(DriverState& st, FarPtr max_x, FarPtr max_y) {
    far_write16(*st.platform, max_x, uint16_t(ScreenMaxX));
    far_write16(*st.platform, max_y, uint16_t(ScreenMaxY));
}

uint16_t get_zoom(DriverState& st) {
    return st.ZoomFactor;
}

} // namespace pc98
