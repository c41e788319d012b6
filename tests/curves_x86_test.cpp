// The real image's filled circles against the native plain form on every x86 engine: the image
// draws them as row pairs, each span a double word at a time from the byte of its first pixel,
// its mask built once for both rows and every plane. Circles at every bit offset of a byte, radii
// whose spans end at each side of a byte and a double word, circles clipped by the screen's edges
// and by a window inside it, through an Origin, at zoom factor 2, in both modes and on one to
// three planes, drawn over pseudo-random planes. Skipped when the build has no real image or no
// emulated CPU.
#include <string>

#include <gtest/gtest.h>

#include "support/x86_parity.h"

namespace pc98::testing {
namespace {

class CircleParity : public ::testing::TestWithParam<const char*> {};

TEST_P(CircleParity, FilledCirclesAsNative) {
    std::string why;
    auto engine = X86Parity::engine(GetParam(), why);
    if (!engine) GTEST_SKIP() << why;
    X86Parity p(engine, 2);
    p.fill_planes(19);
    struct View {
        int xmin, ymin, xmax, ymax, ox, oy, zoom;
    };
    const View views[] = {
        {0, 0, 639, 399, 0, 0, 1}, {50, 40, 500, 300, -30, 20, 1}, {0, 0, 1279, 799, 0, 0, 2}};
    const int radii[] = {1, 2, 3, 4, 5, 7, 12, 15, 16, 17, 31, 32, 33, 60, 150};
    const int centres[][2] = {{100, 100}, {101, 150}, {102, 200}, {103, 250}, {104, 300},
                              {105, 120}, {106, 180}, {107, 240}, {3, 5},     {636, 396},
                              {320, 2},   {320, 398}, {1, 200},   {638, 200}, {-20, -20}};
    unsigned i = 0;
    for (const View& v : views) {
        ASSERT_TRUE(p.call("set_clip_window", {v.xmin, v.ymin, v.xmax, v.ymax}));
        ASSERT_TRUE(p.call("set_origin", {v.ox, v.oy}));
        ASSERT_TRUE(p.call("set_zoom", {v.zoom}));
        for (const char* mode : {"set_or_mode", "set_xor_mode"}) {
            ASSERT_TRUE(p.call(mode, {}));
            for (const auto& c : centres) {
                const int r = radii[i % std::size(radii)];
                ASSERT_TRUE(p.call("set_color", {int(1 + i++ % 7)}));
                ASSERT_TRUE(p.call("oval_abs", {c[0] * v.zoom, c[1] * v.zoom, r, r, 1}));
                ASSERT_EQ(p.difference(), "") << mode << " zoom " << v.zoom << " circle (" << c[0]
                                              << ", " << c[1] << ") r " << r;
            }
            for (const int r : radii) {
                ASSERT_TRUE(p.call("set_color", {int(1 + i++ % 7)}));
                ASSERT_TRUE(p.call("oval_abs", {(300 + r % 8) * v.zoom, 200 * v.zoom, r, r, 1}));
                ASSERT_EQ(p.difference(), "") << mode << " zoom " << v.zoom << " r " << r;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(X86Engine, CircleParity, ::testing::ValuesIn(sim::kX86EngineNames),
                         x86_engine_test_name);

} // namespace
} // namespace pc98::testing
