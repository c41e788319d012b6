// Entries of this subsystem whose drawing is not built yet. Each marks itself in
// DriverState::unbuilt_entry so that the host reports the call instead of ignoring it. The file
// goes away as the subsystem's real entries land.
#include "pc98gfx/entries.h"
#include "raster/writers.h"

namespace pc98 {

void show_driver_id(DriverState& st) { st.unbuilt_entry = 5; }
void put_bitmap(DriverState& st, FarPtr, int16_t, int16_t, int16_t, int16_t, int16_t, int16_t, uint8_t) { st.unbuilt_entry = 32; }
void text_cstr_abs(DriverState& st, int16_t, FarPtr, int16_t, int16_t) { st.unbuilt_entry = 33; }
void text_cstr_rel(DriverState& st, int16_t, FarPtr, int16_t, int16_t) { st.unbuilt_entry = 34; }
void sized_text_cstr_abs(DriverState& st, int16_t, FarPtr, int16_t, int16_t, int16_t) { st.unbuilt_entry = 35; }
void sized_text_cstr_rel(DriverState& st, int16_t, FarPtr, int16_t, int16_t, int16_t) { st.unbuilt_entry = 36; }
void text_pstr_abs(DriverState& st, FarPtr, int16_t, int16_t) { st.unbuilt_entry = 37; }
void text_pstr_rel(DriverState& st, FarPtr, int16_t, int16_t) { st.unbuilt_entry = 38; }
void sized_text_pstr_abs(DriverState& st, FarPtr, int16_t, int16_t, int16_t) { st.unbuilt_entry = 39; }
void sized_text_pstr_rel(DriverState& st, FarPtr, int16_t, int16_t, int16_t) { st.unbuilt_entry = 40; }

namespace text {
template <class Op> void draw_char_cell_t(DriverState&, uint8_t, int16_t, int16_t) {}
template <class Op> void blit_rows_t(DriverState&, FarPtr, int16_t, int16_t, int16_t, int16_t) {}
template void draw_char_cell_t<OrOp>(DriverState&, uint8_t, int16_t, int16_t);
template void draw_char_cell_t<XorOp>(DriverState&, uint8_t, int16_t, int16_t);
template void blit_rows_t<OrOp>(DriverState&, FarPtr, int16_t, int16_t, int16_t, int16_t);
template void blit_rows_t<XorOp>(DriverState&, FarPtr, int16_t, int16_t, int16_t, int16_t);
} // namespace text

} // namespace pc98
