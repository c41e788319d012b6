// put_point and put_pixel: one pixel in the current colour, combined by the write mode; and
// put_offset_dots, the dots of a point list clipped, mapped and written in one loop.
#include "raster/span.h"
#include "raster/writers.h"

namespace pc98 {

#if !defined(PC98_REAL_MODE)
bool g_fast_paths = true;
#endif

namespace raster {

namespace {
// The body of put_pixel, which is also put_point. A pixel off the screen is dropped: such
// coordinates arrive only when the host's ClipWindow and Origin map beyond 640 x 400, and writing
// them would reach past the visible rows of a plane (or past the plane window itself).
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

template <class Op> void put_pixel_t(DriverState& st, int16_t x, int16_t y) {
    write_pixel<Op>(st, x, y);
}

template <class Op> void put_offset_dots_t(DriverState& st, const OffsetDots& dots) {
    const uint8_t select = uint8_t(st.PlaneSelect & 7);
    if (select == 0) return;
    // The planes are chosen once for the list; each dot then goes to all of them. The order of
    // the planes and of the dots has no visible effect in either mode, so this is put_pixel for
    // each dot in turn. The planes and the list are taken by value: plane bytes may alias
    // anything, so values reached by reference would be loaded again after every byte written.
    const OffsetDots d = dots;
    detail::with_planes<Op>(st, select, [d](const auto planes) {
        auto dot = [&](uint16_t u, uint16_t v) {
            if (u > d.width || v > d.height) return; // outside the window
            const uint16_t x = uint16_t(u + d.ox), y = uint16_t(v + d.oy);
            if (x >= uint16_t(detail::kScreenColumns) || y >= uint16_t(detail::kScreenRows))
                return; // off the screen
            planes.put(pixel_address(int16_t(x), int16_t(y)), SingleBitMask[x & 7]);
        };
        dot(d.bu, d.bv);
        for (const uint8_t *p = d.pairs, *end = d.pairs + 4u * d.count; p < end; p += 4) {
            const uint16_t dx = uint16_t(p[0] | p[1] << 8), dy = uint16_t(p[2] | p[3] << 8);
            if ((dx | dy) == 0) break;
            dot(uint16_t(d.bu + dx), uint16_t(d.bv + dy));
        }
    });
}

template void put_pixel_t<OrOp>(DriverState&, int16_t, int16_t);
template void put_pixel_t<XorOp>(DriverState&, int16_t, int16_t);
template void put_offset_dots_t<OrOp>(DriverState&, const OffsetDots&);
template void put_offset_dots_t<XorOp>(DriverState&, const OffsetDots&);

} // namespace raster

} // namespace pc98
