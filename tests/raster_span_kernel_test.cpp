// The native span kernel (raster/span.h): every span of a row, in the 8- and 16-byte words of
// lines and span lists, and every column range of a three-row rectangle in the row words of
// rectangles, combined by each write kind into pseudo-random bytes, against the same pixels
// combined one by one; the bytes around them keep their value.
#include <cstring>
#include <type_traits>

#include <gtest/gtest.h>

#include "raster/span.h"
#include "raster/writers.h"

namespace pc98::raster::detail {
namespace {

#if defined(PC98_HAVE_WORD64)

// Three rows of 80 pseudo-random bytes with 16 guard bytes on each side.
constexpr uint32_t kRows = 3;
struct GuardedRows {
    uint8_t bytes[16 + kRows * kRowBytes + 16];
    explicit GuardedRows(uint32_t seed) {
        for (uint8_t& b : bytes) {
            seed = seed * 1103515245u + 12345u;
            b = uint8_t(seed >> 16);
        }
    }
    uint8_t* row() { return bytes + 16; }
};

// The span x1..x2 combined pixel by pixel, as the plain form does, into `rows` rows.
template <class C> void per_pixel(uint8_t* row, uint32_t x1, uint32_t x2, uint32_t rows) {
    for (uint32_t r = 0; r < rows; ++r)
        for (uint32_t x = x1; x <= x2; ++x)
            C::part(row[r * kRowBytes + (x >> 3)], uint8_t(0x80u >> (x & 7)));
}

// The end after x2 of the spans tried from x1: every one up to 160 columns on, then every seventh
// (all bit offsets, all word counts), and the row's last column.
uint32_t next_end(uint32_t x1, uint32_t x2) {
    const uint32_t last = kScreenColumns - 1, next = x2 + (x2 < x1 + 160 ? 1 : 7);
    return x2 == last ? last + 1 : next < last ? next : last;
}

// Word = void: the rectangle x1..x2 of all three rows through RectLayout.
template <class Word, class C> void expect_every_span_as_per_pixel(const char* what) {
    int failures = 0;
    for (uint32_t x1 = 0; x1 < uint32_t(kScreenColumns); ++x1)
        for (uint32_t x2 = x1; x2 < uint32_t(kScreenColumns); x2 = next_end(x1, x2)) {
            GuardedRows got(x1 * 640 + x2), want(x1 * 640 + x2);
            constexpr bool rect = std::is_void_v<Word>;
            if constexpr (rect)
                RectLayout(x1, 0, x2, kRows - 1).template combine<C>(got.row());
            else
                SpanLayout<Word>(x1, x2).template combine<C>(got.row());
            per_pixel<C>(want.row(), x1, x2, rect ? kRows : 1);
            if (std::memcmp(got.bytes, want.bytes, sizeof got.bytes) != 0 && failures++ < 5)
                ADD_FAILURE() << what << ": "
                              << (rect ? "rectangle"
                                  : sizeof(std::conditional_t<rect, char, Word>) == 8
                                      ? "8-byte span"
                                      : "16-byte span")
                              << " " << x1 << ".." << x2;
        }
    EXPECT_EQ(failures, 0) << what;
}

TEST(SpanKernel, EverySpanInEveryWriteKindAsPixelByPixel) {
    expect_every_span_as_per_pixel<uint64_t, FollowMode<OrOp>>("OR");
    expect_every_span_as_per_pixel<uint64_t, FollowMode<XorOp>>("XOR");
    expect_every_span_as_per_pixel<uint64_t, ClearBits>("clear");
    expect_every_span_as_per_pixel<WideValue, FollowMode<OrOp>>("OR");
    expect_every_span_as_per_pixel<WideValue, ClearBits>("clear");
    expect_every_span_as_per_pixel<WideValue, InvertBits>("invert");
    expect_every_span_as_per_pixel<void, FollowMode<OrOp>>("OR");
    expect_every_span_as_per_pixel<void, FollowMode<XorOp>>("XOR");
    expect_every_span_as_per_pixel<void, ClearBits>("clear");
    expect_every_span_as_per_pixel<void, InvertBits>("invert");
}

#endif

} // namespace
} // namespace pc98::raster::detail
