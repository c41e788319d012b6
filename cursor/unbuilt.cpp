// Entries of this subsystem whose drawing is not built yet. Each marks itself in
// DriverState::unbuilt_entry so that the host reports the call instead of ignoring it. The file
// goes away as the subsystem's real entries land.
#include "pc98gfx/entries.h"

namespace pc98 {

void update_cursor(DriverState& st, uint8_t, int16_t, int16_t) { st.unbuilt_entry = 13; }
void set_cursor_shape(DriverState& st, uint8_t, int16_t) { st.unbuilt_entry = 14; }
void save_screen_area(DriverState& st, int16_t, int16_t, int16_t, int16_t) { st.unbuilt_entry = 49; }
void restore_screen_area(DriverState& st) { st.unbuilt_entry = 50; }

} // namespace pc98
