// plot_points in the real 16-bit image against the native build's plain form (plot_cp_offset
// per pair, the fast paths off): the same calls on both, from the same pseudo-random planes,
// must leave the same planes and state. The image reads a list that lies in one run of its
// segment in place and clips, maps and writes its dots in one loop; everything else takes the
// plain form there too. Skipped when the build has no real image or no emulated CPU.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/x86_parity.h"

namespace pc98::testing {
namespace {

// One call's setting and list. words are the list as it lies in memory: x0 y0, then dx dy for
// each pair. A list at the end of its segment has its last byte at offset FFFF.
struct PointsCase {
    const char* name;
    uint16_t zoom;
    int16_t window[4]; // xmin ymin xmax ymax
    int16_t origin[2];
    bool xor_mode;
    uint8_t colour;
    int count; // the count word passed (-1 is FFFF)
    std::vector<int16_t> words;
    bool at_segment_end = false;
};

// n pairs after the base (x0, y0): random offsets that reach dx_range by dy_range around it,
// never (0, 0).
std::vector<int16_t> random_list(uint32_t seed, int16_t x0, int16_t y0, int n, int dx_range,
                                 int dy_range) {
    std::vector<int16_t> w{x0, y0};
    while (int(w.size()) < 2 + 2 * n) {
        seed = seed * 1103515245u + 12345u;
        const int16_t dx = int16_t(int(seed >> 8) % (2 * dx_range + 1) - dx_range);
        seed = seed * 1103515245u + 12345u;
        const int16_t dy = int16_t(int(seed >> 8) % (2 * dy_range + 1) - dy_range);
        if (dx == 0 && dy == 0) continue;
        w.push_back(dx);
        w.push_back(dy);
    }
    return w;
}

std::vector<int16_t> with_end_pair(std::vector<int16_t> w, size_t pair) {
    w[2 * pair] = w[2 * pair + 1] = 0;
    return w;
}

const std::vector<int16_t> kScattered = random_list(1, 320, 200, 400, 400, 260);

const PointsCase kCases[] = {
    {"on the screen, three planes", 1, {0, 0, 639, 399}, {0, 0}, false, 7, 401, kScattered},
    {"one plane, xor", 1, {0, 0, 639, 399}, {0, 0}, true, 1, 401, kScattered},
    {"two planes, xor", 1, {0, 0, 639, 399}, {0, 0}, true, 6, 401, kScattered},
    {"no plane", 1, {0, 0, 639, 399}, {0, 0}, false, 0, 401, kScattered},
    {"dots on and off a small window", 1, {100, 50, 300, 260}, {7, -3}, false, 5, 401, kScattered},
    {"window mapped partly off the screen",
     1,
     {-200, -100, 900, 700},
     {-150, 60},
     true,
     3,
     401,
     kScattered},
    {"window wider than 32767 units",
     1,
     {-30000, -30000, 30000, 30000},
     {100, 100},
     false,
     7,
     401,
     random_list(2, -29990, 29900, 300, 32000, 32000)},
    {"offsets that wrap past 32767",
     1,
     {-32768, -32768, 32767, 32767},
     {320, 200},
     true,
     7,
     301,
     random_list(3, 32700, -32700, 300, 32767, 32767)},
    {"inverted window", 1, {300, 0, 100, 399}, {0, 0}, false, 7, 401, kScattered},
    {"end pair after the base",
     1,
     {0, 0, 639, 399},
     {0, 0},
     false,
     7,
     401,
     with_end_pair(kScattered, 1)},
    {"end pair in the middle, count beyond it",
     1,
     {0, 0, 639, 399},
     {0, 0},
     true,
     3,
     401,
     with_end_pair(kScattered, 200)},
    {"count shorter than the list", 1, {0, 0, 639, 399}, {0, 0}, false, 2, 17, kScattered},
    {"the same dot twice, xor", 1, {0, 0, 639, 399}, {0, 0}, true, 7, 3, {10, 10, 5, 5, 5, 5}},
    {"one dot", 1, {0, 0, 639, 399}, {0, 0}, false, 7, 1, {639, 399}},
    {"one dot off the window", 1, {0, 0, 639, 398}, {0, 0}, false, 7, 1, {639, 399}},
    {"one dot mapped off the screen", 1, {0, 0, 639, 399}, {1, 0}, true, 7, 1, {639, 0}},
    {"count 0 draws the base", 1, {0, 0, 639, 399}, {0, 0}, true, 4, 0, {5, 6, 1, 1}},
    {"count FFFF draws the base", 1, {0, 0, 639, 399}, {0, 0}, false, 4, -1, {7, 8, 1, 1}},
    {"zoom 2",
     2,
     {0, 0, 1279, 799},
     {10, -5},
     false,
     7,
     401,
     random_list(4, 600, 400, 400, 700, 450)},
    {"zoom 3, xor, a small window",
     3,
     {200, 100, 900, 700},
     {0, 0},
     true,
     5,
     401,
     random_list(5, 600, 400, 400, 700, 450)},
    {"zoom 2, one dot", 2, {0, 0, 1279, 799}, {0, 0}, true, 7, 1, {1001, 301}},
    {"count beyond the end of the segment, end pair before it",
     1,
     {0, 0, 639, 399},
     {0, 0},
     true,
     7,
     100,
     with_end_pair(std::vector<int16_t>(kScattered.begin(), kScattered.begin() + 82), 40),
     true},
    {"end of its segment, one dot", 1, {0, 0, 639, 399}, {0, 0}, false, 7, 1, {33, 44}, true},
};

std::vector<uint8_t> bytes_of(const std::vector<int16_t>& words) {
    std::vector<uint8_t> b;
    for (int16_t w : words) {
        b.push_back(uint8_t(w));
        b.push_back(uint8_t(uint16_t(w) >> 8));
    }
    return b;
}

class ImagePoints : public ::testing::TestWithParam<const char*> {};

TEST_P(ImagePoints, AsThePlainForm) {
    std::string why;
    auto x86 = X86Parity::engine(GetParam(), why);
    if (!x86) GTEST_SKIP() << why;
    for (const PointsCase& c : kCases) {
        X86Parity p(x86, 3);
        p.fill_planes(99);
        ASSERT_TRUE(p.call("set_zoom", {c.zoom}));
        ASSERT_TRUE(
            p.call("set_clip_window", {c.window[0], c.window[1], c.window[2], c.window[3]}));
        ASSERT_TRUE(p.call("set_origin", {c.origin[0], c.origin[1]}));
        ASSERT_TRUE(p.call(c.xor_mode ? "set_xor_mode" : "set_or_mode", {}));
        ASSERT_TRUE(p.call("set_color", {c.colour}));
        ASSERT_TRUE(p.call("move_abs", {-5, 17}));
        const std::vector<uint8_t> bytes = bytes_of(c.words);
        // A list at the end of its segment lies in free conventional memory, the host's areas
        // being too low in the megabyte for a segment ending at them.
        FarPtr list{uint16_t(0x10000 - bytes.size()), 0x6000};
        if (c.at_segment_end)
            p.write(list, bytes);
        else
            list = p.host_bytes(bytes);
        ASSERT_TRUE(p.call("plot_points", {c.count, list})) << c.name;
        EXPECT_EQ(p.difference(), "") << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(X86Engine, ImagePoints, ::testing::ValuesIn(sim::kX86EngineNames),
                         x86_engine_test_name);

} // namespace
} // namespace pc98::testing
