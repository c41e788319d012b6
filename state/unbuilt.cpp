// Entries of this subsystem whose drawing is not built yet. Each marks itself in
// DriverState::unbuilt_entry so that the host reports the call instead of ignoring it. The file
// goes away as the subsystem's real entries land.
#include "pc98gfx/entries.h"
#include "state/viewport.h"

namespace pc98 {

void get_screen_extent(DriverState& st, FarPtr, FarPtr) { st.unbuilt_entry = 6; }
uint8_t get_color(DriverState& st) { st.unbuilt_entry = 7; return 0; }
void set_color(DriverState& st, uint8_t) { st.unbuilt_entry = 8; }
uint16_t get_zoom(DriverState& st) { st.unbuilt_entry = 9; return 0; }
void set_zoom(DriverState& st, uint16_t) { st.unbuilt_entry = 10; }
void set_clip_window(DriverState& st, int16_t, int16_t, int16_t, int16_t) { st.unbuilt_entry = 11; }
void set_origin(DriverState& st, int16_t, int16_t) { st.unbuilt_entry = 12; }
void save_draw_state(DriverState& st) { st.unbuilt_entry = 15; }
void restore_draw_state(DriverState& st) { st.unbuilt_entry = 16; }
void set_xor_highlight(DriverState& st) { st.unbuilt_entry = 46; }
void set_or_mode(DriverState& st) { st.unbuilt_entry = 47; }
void set_xor_mode(DriverState& st) { st.unbuilt_entry = 48; }

namespace state {
Point16 map_point(const DriverState& st, int16_t x, int16_t y) {
    return {int16_t(x - st.ClipWindow.xmin + st.Origin.x), int16_t(y - st.ClipWindow.ymin + st.Origin.y)};
}
uint16_t scale_entry(const DriverState&, uint16_t u) { return u; }
} // namespace state

} // namespace pc98
