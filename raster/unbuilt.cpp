// Entries of this subsystem whose drawing is not built yet. Each marks itself in
// DriverState::unbuilt_entry so that the host reports the call instead of ignoring it. The file
// goes away as the subsystem's real entries land.
#include "pc98gfx/entries.h"
#include "raster/raster.h"
#include "raster/writers.h"

namespace pc98 {

void clear_rect(DriverState& st, int16_t, int16_t, int16_t, int16_t) { st.unbuilt_entry = 43; }
void fill_rect(DriverState& st, int16_t, int16_t, int16_t, int16_t) { st.unbuilt_entry = 44; }
void invert_rect(DriverState& st, int16_t, int16_t, int16_t, int16_t) { st.unbuilt_entry = 45; }

namespace raster {
template <class Op> void put_point_t(DriverState&, int16_t, int16_t) {}
template <class Op> void put_pixel_t(DriverState&, int16_t, int16_t) {}
template <class Op> void raster_line_t(DriverState&, int16_t, int16_t, int16_t, int16_t) {}
template <class Op> void raster_dashed_line_t(DriverState&, int16_t, int16_t, int16_t, int16_t) {}
template <class Op> void raster_fill_rect_t(DriverState&, int16_t, int16_t, int16_t, int16_t) {}
#define PC98_INSTANTIATE(Op)                                                                   \
    template void put_point_t<Op>(DriverState&, int16_t, int16_t);                             \
    template void put_pixel_t<Op>(DriverState&, int16_t, int16_t);                             \
    template void raster_line_t<Op>(DriverState&, int16_t, int16_t, int16_t, int16_t);         \
    template void raster_dashed_line_t<Op>(DriverState&, int16_t, int16_t, int16_t, int16_t);  \
    template void raster_fill_rect_t<Op>(DriverState&, int16_t, int16_t, int16_t, int16_t);
PC98_INSTANTIATE(OrOp)
PC98_INSTANTIATE(XorOp)
#undef PC98_INSTANTIATE
void raster_clear_rect(DriverState&, int16_t, int16_t, int16_t, int16_t) {}
void raster_invert_rect(DriverState&, int16_t, int16_t, int16_t, int16_t) {}
} // namespace raster

} // namespace pc98
