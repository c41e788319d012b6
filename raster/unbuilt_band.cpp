// Entries of this subsystem whose drawing is not built yet. Each marks itself in
// DriverState::unbuilt_entry so that the host reports the call instead of ignoring it. The file
// goes away as the subsystem's real entries land.
#include "pc98gfx/entries.h"

namespace pc98 {

void capture_band(DriverState& st, int16_t, int16_t, FarPtr) { st.unbuilt_entry = 51; }

} // namespace pc98
