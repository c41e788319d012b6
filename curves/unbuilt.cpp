// Entries of this subsystem whose drawing is not built yet. Each marks itself in
// DriverState::unbuilt_entry so that the host reports the call instead of ignoring it. The file
// goes away as the subsystem's real entries land.
#include "pc98gfx/entries.h"

namespace pc98 {

void wide_arc(DriverState& st, int16_t, int16_t, int16_t, int16_t, int16_t, int16_t, int16_t, int16_t) { st.unbuilt_entry = 17; }
void oval_abs(DriverState& st, int16_t, int16_t, int16_t, int16_t, uint8_t) { st.unbuilt_entry = 21; }
void oval_rel(DriverState& st, int16_t, int16_t, int16_t, int16_t, uint8_t) { st.unbuilt_entry = 22; }
void wide_line_abs(DriverState& st, int16_t, int16_t, int16_t, int16_t, int16_t, uint8_t) { st.unbuilt_entry = 41; }
void wide_line_rel(DriverState& st, int16_t, int16_t, int16_t, uint8_t) { st.unbuilt_entry = 42; }

} // namespace pc98
