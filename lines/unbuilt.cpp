// Entries of this subsystem whose drawing is not built yet. Each marks itself in
// DriverState::unbuilt_entry so that the host reports the call instead of ignoring it. The file
// goes away as the subsystem's real entries land.
#include "pc98gfx/entries.h"
#include "lines/lines.h"

namespace pc98 {

void bold_line_abs(DriverState& st, int16_t, int16_t, int16_t, int16_t) { st.unbuilt_entry = 19; }
void bold_line_rel(DriverState& st, int16_t, int16_t) { st.unbuilt_entry = 20; }
void dashed_line_abs(DriverState& st, int16_t, int16_t, int16_t, int16_t) { st.unbuilt_entry = 23; }
void dashed_line_rel(DriverState& st, int16_t, int16_t) { st.unbuilt_entry = 24; }
void draw_grid(DriverState& st, uint16_t) { st.unbuilt_entry = 25; }
void draw_grid_offset(DriverState& st, uint16_t, int16_t, int16_t) { st.unbuilt_entry = 26; }
void plot_points(DriverState& st, uint16_t, FarPtr) { st.unbuilt_entry = 27; }
void line_abs(DriverState& st, int16_t, int16_t, int16_t, int16_t) { st.unbuilt_entry = 28; }
void line_rel(DriverState& st, int16_t, int16_t) { st.unbuilt_entry = 29; }
void move_abs(DriverState& st, int16_t, int16_t) { st.unbuilt_entry = 30; }
void move_rel(DriverState& st, int16_t, int16_t) { st.unbuilt_entry = 31; }

namespace lines {
void plot_cp_offset(DriverState&, int16_t, int16_t) {}
} // namespace lines

} // namespace pc98
