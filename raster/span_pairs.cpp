// raster_span_pairs: the row pairs of filled circles, two spans of the same columns at a time.
#include <type_traits>

#include "raster/span.h"
#include "raster/tables.h"
#include "raster/writers.h"

namespace pc98::raster {

#if !defined(PC98_SMALL_CODE)
namespace {

using detail::kRowBytes;

// Columns x1..x2 (0 <= x1 <= x2 <= 639) of the row at offset row1 (when `first`) and of the row
// at offset row2 (when `second`) of every plane, in pieces of up to 64 pixels, each as one word of
// the span kernel (raster/span.h) from the byte of its first pixel on, within the row (a piece near
// the right edge takes the word of the row's last eight bytes), its mask built once for both rows
// and every plane; the pieces cover disjoint bytes, so each byte of a row is combined once and no
// read meets a store it partly overlaps.
template <class C, class Planes>
inline void pieces(const Planes& planes, int32_t x1, int32_t x2, bool first, int32_t row1,
                   bool second, int32_t row2) {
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
}

} // namespace
#endif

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
            pieces<detail::FollowMode<Op>>(planes, x1, x2, first, row1, second, row2);
#endif
        }
    });
}

template void raster_span_pairs_t<OrOp>(DriverState&, const SpanPair*, uint16_t);
template void raster_span_pairs_t<XorOp>(DriverState&, const SpanPair*, uint16_t);

#if !defined(PC98_SMALL_CODE)
namespace {

// The form of a span too wide for one word: in pieces (above).
struct InPieces {};

// The rows t = t1..t2 of a circle's spans: Rows = 2 draws each span into the row at offset o1
// (then one row further down per t) and the row at offset o2 (one row further up per t); Rows = 1
// into the row at o1 only, which moves by step per t. Each span is cut to columns x1..x2 of the
// box. Half widths up to 28 give spans that one 64-bit word from the byte of their first column
// holds (at most 7 + 57 pixels), up to 60 a 16-byte word (7 + 121); wider spans go in pieces.
// The three forms are three loops, so that a circle's falling half widths meet each test once.
template <class C, unsigned Rows, class Planes>
inline void circle_rows(const Planes& planes, const CircleRowSpans& c, int32_t t1, int32_t t2,
                        int32_t o1, int32_t step, int32_t o2) {
    const int16_t* half = c.half - c.t0;
    // The span of t, in the form `word` names (a word type, or InPieces).
    auto row = [&](auto word, int32_t t) {
        using Word = decltype(word);
        int32_t x1 = c.x - half[t], x2 = c.x + half[t];
        if (x1 < c.x1) x1 = c.x1;
        if (x2 > c.x2) x2 = c.x2;
        if (x1 <= x2) {
            if constexpr (std::is_same_v<Word, InPieces>) {
                pieces<C>(planes, x1, x2, true, o1, Rows == 2, o2);
            } else {
                int32_t byte = x1 >> 3;
                if (byte > kRowBytes - int32_t(sizeof(Word)))
                    byte = kRowBytes - int32_t(sizeof(Word));
                const Word m =
                    detail::pixel_mask<Word>(uint32_t(x1 - 8 * byte), uint32_t(x2 - 8 * byte));
                for (unsigned k = 0; k < planes.size(); ++k) {
                    detail::combine_word<C>(planes.base[k] + o1 + byte, m);
                    if constexpr (Rows == 2) detail::combine_word<C>(planes.base[k] + o2 + byte, m);
                }
            }
        }
        o1 += step;
        if constexpr (Rows == 2) o2 -= kRowBytes;
    };
    int32_t t = t1;
    while (t <= t2) {
        for (; t <= t2 && half[t] > 60; ++t)
            row(InPieces{}, t);
        for (; t <= t2 && half[t] > 28 && half[t] <= 60; ++t)
            row(detail::WideValue{}, t);
        for (; t <= t2 && half[t] <= 28; ++t)
            row(uint64_t{}, t);
    }
}

} // namespace

template <class Op> void raster_circle_rows_t(DriverState& st, const CircleRowSpans& c) {
    using C = detail::FollowMode<Op>;
    const uint8_t select = uint8_t(st.PlaneSelect & 7);
    if (select == 0 || c.count <= 0) return;
    // The box, limited to the screen (it lies on it when the caller keeps to its word).
    const int32_t y1 = c.y1 < 0 ? 0 : c.y1;
    const int32_t y2 = c.y2 > detail::kScreenRows - 1 ? detail::kScreenRows - 1 : c.y2;
    CircleRowSpans box = c;
    box.x1 = c.x1 < 0 ? int16_t(0) : c.x1;
    box.x2 = c.x2 > detail::kScreenColumns - 1 ? int16_t(detail::kScreenColumns - 1) : c.x2;
    const int32_t y = c.y, t0 = c.t0, tn = int32_t(c.t0) + c.count - 1;
    // The row offsets whose lower row (y + t) and whose upper row (y - t) lie in the box.
    int32_t low1 = y1 - y > t0 ? y1 - y : t0, low2 = y2 - y < tn ? y2 - y : tn;
    int32_t up1 = y - y2 > t0 ? y - y2 : t0, up2 = y - y1 < tn ? y - y1 : tn;
    detail::with_planes<Op>(st, select, [&](const auto planes) {
        if (low1 == 0 && up1 == 0 && low2 >= 0) {
            // Row y, both spans of t = 0 in one: drawn once in OR mode, not at all in XOR mode.
            if (std::is_same_v<Op, OrOp>)
                circle_rows<C, 1>(planes, box, 0, 0, RowOffsetTable[y], 0, 0);
            low1 = up1 = 1;
        }
        // Both rows of each t, then the t of the lower rows alone and of the upper rows alone.
        const int32_t both1 = low1 > up1 ? low1 : up1, both2 = low2 < up2 ? low2 : up2;
        if (both1 <= both2)
            circle_rows<C, 2>(planes, box, both1, both2, RowOffsetTable[y + both1], kRowBytes,
                              RowOffsetTable[y - both1]);
        auto single = [&](int32_t t1, int32_t t2, int32_t sign) {
            if (t1 <= t2)
                circle_rows<C, 1>(planes, box, t1, t2, RowOffsetTable[y + sign * t1],
                                  sign * kRowBytes, 0);
        };
        const bool both = both1 <= both2;
        single(low1, both ? (low2 < both1 - 1 ? low2 : both1 - 1) : low2, 1);
        if (both) single(both2 + 1 > low1 ? both2 + 1 : low1, low2, 1);
        single(up1, both ? (up2 < both1 - 1 ? up2 : both1 - 1) : up2, -1);
        if (both) single(both2 + 1 > up1 ? both2 + 1 : up1, up2, -1);
    });
}

template void raster_circle_rows_t<OrOp>(DriverState&, const CircleRowSpans&);
template void raster_circle_rows_t<XorOp>(DriverState&, const CircleRowSpans&);
#endif

} // namespace pc98::raster
