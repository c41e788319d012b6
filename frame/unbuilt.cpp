// Entries of this subsystem whose drawing is not built yet. Each marks itself in
// DriverState::unbuilt_entry so that the host reports the call instead of ignoring it. The file
// goes away as the subsystem's real entries land.
#include "pc98gfx/entries.h"

namespace pc98 {

uint16_t open_display(DriverState& st, FarPtr, uint16_t, FarPtr) { st.unbuilt_entry = 0; return 0; }
void close_display(DriverState& st) { st.unbuilt_entry = 1; }
uint16_t alloc_buffers(DriverState& st, FarPtr, uint16_t, FarPtr) { st.unbuilt_entry = 2; return 0; }
void free_buffers(DriverState& st) { st.unbuilt_entry = 3; }
FarPtr get_work_buffer(DriverState& st) { st.unbuilt_entry = 4; return {}; }

} // namespace pc98
