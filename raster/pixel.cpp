// put_point and put_pixel: one pixel in the current colour, combined by the write mode; and
// put_pixels, put_pixel for a list of pixels.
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
                           [&](PlanePtr base) { Op::apply(base[offset], mask); });
}
} // namespace

template <class Op> void put_point_t(DriverState& st, int16_t x, int16_t y) {
    write_pixel<Op>(st, x, y);
}
template <class Op> void put_pixel_t(DriverState& st, int16_t x, int16_t y) {
    write_pixel<Op>(st, x, y);
}

template <class Op> void put_pixels_t(DriverState& st, const Point16* pixels, uint16_t n) {
    const uint8_t select = uint8_t(st.PlaneSelect & 7);
    if (select == 0) return;
    // The planes are chosen once for the list; each pixel then goes to all of them. The order
    // of the planes has no visible effect, so this is put_pixel for each pixel in turn.
    // The planes and the list are taken by value: plane bytes may alias anything, so values
    // reached by reference would be loaded again after every byte written.
    detail::with_planes<Op>(st, select, [pixels, n](const auto planes) {
        for (uint16_t i = 0; i < n; ++i) {
            const Point16 p = pixels[i];
            if (uint16_t(p.x) >= uint16_t(detail::kScreenColumns) ||
                uint16_t(p.y) >= uint16_t(detail::kScreenRows))
                continue;
            planes.put(pixel_address(p.x, p.y), SingleBitMask[p.x & 7]);
        }
    });
}

template void put_point_t<OrOp>(DriverState&, int16_t, int16_t);
template void put_point_t<XorOp>(DriverState&, int16_t, int16_t);
template void put_pixel_t<OrOp>(DriverState&, int16_t, int16_t);
template void put_pixel_t<XorOp>(DriverState&, int16_t, int16_t);
template void put_pixels_t<OrOp>(DriverState&, const Point16*, uint16_t);
template void put_pixels_t<XorOp>(DriverState&, const Point16*, uint16_t);

} // namespace pc98::raster
