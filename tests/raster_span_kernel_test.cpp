// The native span kernel (raster/span.h): every span of a row, in the 8-byte words of lines and
// span lists and in the 16-byte words of rectangles, combined by each write kind into a row of
// pseudo-random bytes, against the same span combined pixel by pixel; the bytes around the row
// keep their value.
#include <cstring>

#include <gtest/gtest.h>

#include "raster/span.h"
#include "raster/writers.h"

namespace pc98::raster::detail {
namespace {

#if defined(PC98_HAVE_WORD64)

// A row of 80 pseudo-random bytes with 16 guard bytes on each side.
struct GuardedRow {
    uint8_t bytes[16 + kRowBytes + 16];
    explicit GuardedRow(uint32_t seed) {
        for (uint8_t& b : bytes) {
            seed = seed * 1103515245u + 12345u;
            b = uint8_t(seed >> 16);
        }
    }
    uint8_t* row() { return bytes + 16; }
};

// The span x1..x2 combined pixel by pixel, as the plain form does.
template <class C> void per_pixel(uint8_t* row, uint32_t x1, uint32_t x2) {
    for (uint32_t x = x1; x <= x2; ++x)
        C::part(row[x >> 3], uint8_t(0x80u >> (x & 7)));
}

template <class Word, class C> void expect_every_span_as_per_pixel(const char* what) {
    int failures = 0;
    for (uint32_t x1 = 0; x1 < uint32_t(kScreenColumns); ++x1)
        // Every end up to 160 columns on, then every seventh (all bit offsets, all word counts).
        for (uint32_t x2 = x1; x2 < uint32_t(kScreenColumns); x2 += x2 < x1 + 160 ? 1 : 7) {
            GuardedRow got(x1 * 640 + x2), want(x1 * 640 + x2);
            SpanLayout<Word>(x1, x2).template combine<C>(got.row());
            per_pixel<C>(want.row(), x1, x2);
            if (std::memcmp(got.bytes, want.bytes, sizeof got.bytes) != 0 && failures++ < 5)
                ADD_FAILURE() << what << ": " << sizeof(Word) << "-byte words, span " << x1 << ".."
                              << x2;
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
}

#endif

} // namespace
} // namespace pc98::raster::detail
