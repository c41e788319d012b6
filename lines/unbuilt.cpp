// Entries of this subsystem whose drawing is not built yet. Each marks itself in
// DriverState::unbuilt_entry so that the host reports the call instead of ignoring it. The file
// goes away as the subsystem's real entries land.
#include "lines/lines.h"
#include "pc98gfx/entries.h"

namespace pc98 {

void bold_line_abs(DriverState& st, int16_t, int16_t, int16_t, int16_t) {
    st.unbuilt_entry = 19;
}
void bold_line_rel(DriverState& st, int16_t, int16_t) {
    st.unbuilt_entry = 20;
}
void draw_grid(DriverState& st, uint16_t) {
    st.unbuilt_entry = 25;
}
void draw_grid_offset(DriverState& st, uint16_t, int16_t, int16_t) {
    st.unbuilt_entry = 26;
}

} // namespace pc98
