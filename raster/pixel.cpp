// put_point and put_pixel: one pixel in the current colour, combined by the write mode.
#include "raster/span.h"
#include "raster/writers.h"

namespace pc98::raster {

namespace {
// The one body of both forms. A pixel off the screen is dropped: such coordinates arrive only
// when the host's ClipWindow and Origin map beyond 640 x 400, and writing them would reach past
// the visible rows of a plane (or past the plane window itself).
template <class Op> inline void write_pixel(DriverState& st, int16_t x, int16_t y) {
    if (uint16_t(x) >= uint16_t(detail::kScreenColumns) ||
        uint16_t(y) >= uint16_t(detail::kScreenRows))
        return;
    const uint16_t offset = pixel_address(x, y);
    const uint8_t mask = SingleBitMask[x & 7];
    detail::for_each_plane(st, st.PlaneSelect,
                           [&](uint8_t* base) { Op::apply(base[offset], mask); });
}
} // namespace

template <class Op> void put_point_t(DriverState& st, int16_t x, int16_t y) {
    write_pixel<Op>(st, x, y);
}
template <class Op> void put_pixel_t(DriverState& st, int16_t x, int16_t y) {
    write_pixel<Op>(st, x, y);
}

template void put_point_t<OrOp>(DriverState&, int16_t, int16_t);
template void put_point_t<XorOp>(DriverState&, int16_t, int16_t);
template void put_pixel_t<OrOp>(DriverState&, int16_t, int16_t);
template void put_pixel_t<XorOp>(DriverState&, int16_t, int16_t);

} // namespace pc98::raster
