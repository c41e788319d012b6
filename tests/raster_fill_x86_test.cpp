// The real image's fills against the native plain form on every x86 engine: rectangles, clears,
// inversions, horizontal spans and vertical runs at every start and end alignment (within a byte,
// a 16-bit and a 32-bit word, and the 16-byte turns of the inverting loop), one column, whole
// rows, the whole screen and clipped edges, in both modes and on one to three planes, drawn over
// pseudo-random planes so that every kind of byte change shows. The image writes their whole
// bytes with string stores and read-modify-write runs, the partial end bytes as columns.
// Skipped when the build has no real image or no emulated CPU.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/x86_parity.h"

namespace pc98::testing {
namespace {

using sim::Arg;

struct Rect {
    int x1, y1, x2, y2;
};

// Starts at each bit of a byte and at each byte of a double word; lengths that end at each bit
// and leave 0 to 15 whole bytes beyond a 16-byte turn.
std::vector<Rect> aligned_rects() {
    std::vector<Rect> r;
    const int starts[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 15, 16, 17, 24, 31, 39, 100, 255, 632, 639};
    const int lengths[] = {1,  2,  7,  8,   9,   15,  16,  17,  24,  25,  31,  32,  33,  40, 57,
                           63, 64, 65, 127, 128, 129, 136, 137, 160, 255, 256, 300, 511, 640};
    int y = 0;
    for (int x : starts)
        for (int n : lengths) {
            if (x + n > 640) continue;
            const int rows = 1 + (x + n) % 3; // one to three rows
            r.push_back({x, y, x + n - 1, y + rows - 1});
            y = (y + 7) % 390;
        }
    return r;
}

// Whole rows, the whole screen, one column, single pixels and edges cut at the clip window.
const Rect kShapes[] = {
    {0, 0, 639, 0},       {0, 5, 639, 17},   {0, 0, 639, 399},     {0, 398, 639, 399},
    {8, 0, 8, 399},       {13, 40, 13, 41},  {639, 0, 639, 399},   {0, 0, 0, 0},
    {639, 399, 639, 399}, {-40, -9, 70, 30}, {600, 350, 900, 700}, {-5, 100, 700, 102},
    {3, 3, 2, 9},         {7, 9, 7, 3},
};

class FillParity : public ::testing::TestWithParam<const char*> {};

TEST_P(FillParity, RectanglesClearsAndInversionsAsNative) {
    std::string why;
    auto engine = X86Parity::engine(GetParam(), why);
    if (!engine) GTEST_SKIP() << why;
    X86Parity p(engine);
    p.fill_planes(1);
    std::vector<Rect> rects = aligned_rects();
    rects.insert(rects.end(), std::begin(kShapes), std::end(kShapes));
    const char* const entries[] = {"fill_rect", "clear_rect", "invert_rect"};
    const int colours[] = {1, 3, 7, 6, 4, 5, 2, 0};
    unsigned i = 0;
    for (const char* mode : {"set_or_mode", "set_xor_mode"}) {
        ASSERT_TRUE(p.call(mode, {}));
        for (const Rect& r : rects) {
            const char* entry = entries[i % 3];
            const int colour = colours[i / 3 % 8];
            ++i;
            ASSERT_TRUE(p.call("set_color", {colour}));
            ASSERT_TRUE(p.call(entry, {r.x1, r.y1, r.x2, r.y2}));
            const std::string d = p.difference();
            ASSERT_EQ(d, "") << mode << " colour " << colour << " " << entry << " " << r.x1 << " "
                             << r.y1 << " " << r.x2 << " " << r.y2;
        }
    }
    // A clip window beyond the screen: the writers cut the rectangles to the screen.
    ASSERT_TRUE(p.call("set_clip_window", {-100, -100, 800, 600}));
    for (const Rect& r : {Rect{-50, -50, 700, 500}, Rect{-50, 10, 5, 20}, Rect{630, 390, 700, 500},
                          Rect{-90, 399, 639, 450}, Rect{700, 0, 790, 10}})
        for (const char* entry : entries) {
            ASSERT_TRUE(p.call(entry, {r.x1, r.y1, r.x2, r.y2}));
            ASSERT_EQ(p.difference(), "")
                << entry << " " << r.x1 << " " << r.y1 << " " << r.x2 << " " << r.y2;
        }
}

// Horizontal and vertical lines reach the same kernels as spans of one row and columns of one
// byte; a filled circle is a span per row.
TEST_P(FillParity, SpansColumnsAndFilledCirclesAsNative) {
    std::string why;
    auto engine = X86Parity::engine(GetParam(), why);
    if (!engine) GTEST_SKIP() << why;
    X86Parity p(engine);
    p.fill_planes(2);
    unsigned i = 0;
    for (const char* mode : {"set_or_mode", "set_xor_mode"}) {
        ASSERT_TRUE(p.call(mode, {}));
        for (const Rect& r : aligned_rects()) {
            ASSERT_TRUE(p.call("set_color", {int(1 + i++ % 7)}));
            ASSERT_TRUE(p.call("line_abs", {r.x1, r.y1, r.x2, r.y1}));
            ASSERT_TRUE(p.call("line_abs", {r.x2, r.y1, r.x1, r.y1 + 3}));
            ASSERT_TRUE(p.call("line_abs", {r.x1, r.y1, r.x1, r.y1 + 1 + r.x2 % 200}));
            ASSERT_EQ(p.difference(), "") << mode << " line " << r.x1 << " " << r.y1 << " " << r.x2;
        }
        for (const Rect& c : {Rect{320, 200, 1, 0}, Rect{3, 5, 40, 0}, Rect{630, 390, 90, 0},
                              Rect{300, 100, 199, 0}})
            ASSERT_TRUE(p.call("oval_abs", {c.x1, c.y1, c.x2, c.x2, 1}));
        ASSERT_EQ(p.difference(), "") << mode << " filled circles";
    }
}

INSTANTIATE_TEST_SUITE_P(X86Engine, FillParity, ::testing::ValuesIn(sim::kX86EngineNames),
                         x86_engine_test_name);

} // namespace
} // namespace pc98::testing
