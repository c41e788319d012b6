// raster_span_pairs: the row pairs of filled circles, two spans of the same columns at a time.
#include <type_traits>

#include "raster/span.h"
#include "raster/tables.h"
#include "raster/writers.h"

namespace pc98::raster {

template <class Op> void raster_span_pairs_t(DriverState& st, const SpanPair* pairs, uint16_t n) {
    using detail::kRowBytes;
    using detail::kScreenColumns;
    using detail::kScreenRows;
    const uint8_t select = uint8_t(st.PlaneSelect & 7);
    if (select == 0) return;
    // The planes and the list are taken by value: plane bytes may alias anything, so values
    // reached by reference would be loaded again after every word written.
    detail::with_planes<Op>(st, select, [pairs, n](const auto planes) {
        for (uint16_t i = 0; i < n; ++i) {
            int32_t x1 = pairs[i].x1, x2 = pairs[i].x2;
            if (x1 < 0) x1 = 0;
            if (x2 > kScreenColumns - 1) x2 = kScreenColumns - 1;
            if (x1 > x2) continue;
            const int32_t y1 = pairs[i].y1, y2 = pairs[i].y2;
            bool first = y1 >= 0 && y1 < kScreenRows, second = y2 >= 0 && y2 < kScreenRows;
            // One row twice: OR mode draws it once, XOR mode not at all (the two passes cancel).
            // With one body for both modes (the 16-bit image) it is drawn twice.
            if (!kOneWriterBody && y1 == y2) {
                if (std::is_same_v<Op, XorOp>) first = false;
                second = false;
            }
            const int32_t row1 = first ? RowOffsetTable[y1] : 0;
            const int32_t row2 = second ? RowOffsetTable[y2] : 0;
#if defined(PC98_SMALL_CODE)
            // The span in pieces of up to 32 pixels, each one double word from the byte of its
            // first pixel on, within the row (the last four bytes of the row at most), combined
            // as (value AND keep) XOR flip: keep = NOT mask in OR mode, all ones in XOR mode.
            // The mask is built once for every plane and both rows, in the screen's order and
            // then byte-swapped (by rotations: the 386 has no BSWAP) into memory order.
            const uint32_t clear = uint32_t(0) - Op::or_mode();
            for (;;) {
                int32_t byte = x1 >> 3;
                if (byte > kRowBytes - 4) byte = kRowBytes - 4;
                const int32_t a = x1 - 8 * byte, b = x2 - 8 * byte; // 0 <= a <= 31
                const int32_t last = b < 31 ? b : 31;
                const uint32_t m =
                    __builtin_bswap32((~uint32_t{0} >> a) & (~uint32_t{0} << (31 - last)));
                const uint32_t keep = ~(m & clear);
                for (unsigned k = 0; k < planes.size(); ++k) {
                    if (first) and_xor32(planes.base[k], uint32_t(row1 + byte), keep, m);
                    if (second) and_xor32(planes.base[k], uint32_t(row2 + byte), keep, m);
                }
                if (b <= 31) break;
                x1 = 8 * byte + 32;
            }
#else
            // The span in pieces of up to 64 pixels, each as one word of the span kernel
            // (raster/span.h) from the byte of its first pixel on, within the row (a piece near
            // the right edge takes the word of the row's last eight bytes), its mask built once
            // for both rows and every plane; the pieces cover disjoint bytes, so each byte of a
            // row is combined once and no read meets a store it partly overlaps.
            using C = detail::FollowMode<Op>;
            for (;;) {
                int32_t byte = x1 >> 3;
                if (byte > kRowBytes - 8) byte = kRowBytes - 8;
                const int32_t a = x1 - 8 * byte, b = x2 - 8 * byte; // 0 <= a <= 63
                const uint64_t m = detail::pixel_mask<uint64_t>(uint32_t(a), b < 63 ? b : 63);
                if (first)
                    for (unsigned k = 0; k < planes.size(); ++k)
                        detail::combine_word<C>(planes.base[k] + row1 + byte, m);
                if (second)
                    for (unsigned k = 0; k < planes.size(); ++k)
                        detail::combine_word<C>(planes.base[k] + row2 + byte, m);
                if (b <= 63) break;
                x1 = 8 * byte + 64;
            }
#endif
        }
    });
}

template void raster_span_pairs_t<OrOp>(DriverState&, const SpanPair*, uint16_t);
template void raster_span_pairs_t<XorOp>(DriverState&, const SpanPair*, uint16_t);

} // namespace pc98::raster
