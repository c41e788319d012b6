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
    const uint32_t offset = pixel_address(x, y);
    const uint8_t mask = SingleBitMask[x & 7];
    const uint8_t select = st.PlaneSelect;
    if constexpr (kOneWriterBody) {
        detail::for_each_plane(st, select, [&](PlanePtr base) { Op::apply(base[offset], mask); });
    } else {
        // The planes' bases taken before the first byte is written: a plane byte may alias the
        // platform record, which would otherwise be read again after every write.
        const Platform& pf = *st.platform;
        const PlanePtr base[3] = {plane(pf, 0), plane(pf, 1), plane(pf, 2)};
        for (unsigned k = 0; k < 3; ++k)
            if (select >> k & 1) Op::apply(base[k][offset], mask);
    }
}
} // namespace

template <class Op> void put_pixel_t(DriverState& st, int16_t x, int16_t y) {
    write_pixel<Op>(st, x, y);
}

namespace {
// The dots of a list in turn: dot(u, v) for the base point's offsets (u, v) from the window's
// minimum, then for each pair's, up to the count or the first (0, 0) pair; dot clips, maps and
// writes. One call of dot in the loop, so that it is inlined once.
template <class Dot> inline void each_offset_dot(const OffsetDots& d, Dot&& dot) {
    uint16_t u = d.bu, v = d.bv;
    MemPtr pair = d.pairs;
    for (uint16_t left = d.count;; --left, pair += 4) {
        dot(u, v);
        if (left == 0) break;
        const uint32_t dxy = read_dword(pair, 0); // dx in the low word, dy in the high one
        if (dxy == 0) break;
        u = uint16_t(d.bu + uint16_t(dxy)), v = uint16_t(d.bv + uint16_t(dxy >> 16));
    }
}

// Calls put(offset, mask) for the dot at offsets (u, v) from the window's minimum when it lies
// inside the window and its pixel on the screen.
template <class Put>
inline void clip_map_dot(const OffsetDots& d, uint16_t u, uint16_t v, Put&& put) {
    if (u > d.width || v > d.height) return; // outside the window
    const uint16_t x = uint16_t(u + d.ox), y = uint16_t(v + d.oy);
    if (x >= uint16_t(detail::kScreenColumns) || y >= uint16_t(detail::kScreenRows))
        return; // off the screen
    put(pixel_address(int16_t(x), int16_t(y)), SingleBitMask[x & 7]);
}
} // namespace

template <class Op> void put_offset_dots_t(DriverState& st, const OffsetDots& dots) {
    const uint8_t select = uint8_t(st.PlaneSelect & 7);
    if (select == 0) return;
    // The planes are chosen once for the list; each dot then goes to all of them. The order of
    // the planes and of the dots has no visible effect in either mode, so this is put_pixel for
    // each dot in turn. The planes and the list are taken by value: plane bytes may alias
    // anything, so values reached by reference would be loaded again after every byte written.
    const OffsetDots d = dots;
#if defined(PC98_REAL_MODE)
    // The 16-bit image: the mode as a value taken once per call, k = all ones in OR mode and 0
    // in XOR mode (Op::combine(FF, FF)), so that a plane byte b becomes
    // (b AND NOT (m AND k)) XOR m, which is Op::apply(b, m), in place.
    const uint8_t k = Op::template combine<uint8_t>(0xFF, 0xFF);
    PlanePtr planes[3];
    unsigned n = 0;
    detail::for_each_plane(st, select, [&](PlanePtr base) { planes[n++] = base; });
    each_offset_dot(d, [&](uint16_t u, uint16_t v) {
        clip_map_dot(d, u, v, [&](uint16_t offset, uint8_t m) {
            const uint8_t keep = uint8_t(~(m & k));
            switch (n) { // the n planes chosen (1 to 3), without a loop
            case 3:
                planes[2][offset].and_xor(keep, m);
                [[fallthrough]];
            case 2:
                planes[1][offset].and_xor(keep, m);
                [[fallthrough]];
            default:
                planes[0][offset].and_xor(keep, m);
            }
        });
    });
#else
    detail::with_planes<Op>(st, select, [d](const auto planes) {
        each_offset_dot(d, [&](uint16_t u, uint16_t v) {
            clip_map_dot(d, u, v, [&](uint16_t offset, uint8_t m) { planes.put(offset, m); });
        });
    });
#endif
}

template void put_pixel_t<OrOp>(DriverState&, int16_t, int16_t);
template void put_pixel_t<XorOp>(DriverState&, int16_t, int16_t);
template void put_offset_dots_t<OrOp>(DriverState&, const OffsetDots&);
template void put_offset_dots_t<XorOp>(DriverState&, const OffsetDots&);

} // namespace raster

} // namespace pc98
