// Bold lines: the classes of BoldOffsetTable, the axis-parallel cases, pixel counts, the
// current position, and zoom factors 2 and 3.
#include <algorithm>
#include <array>
#include <ostream>

#include <gtest/gtest.h>

#include "pc98gfx/entries.h"
#include "raster_reference.h"
#include "raster_zoom_support.h"

namespace pc98::testing {
namespace {

class BoldTest : public RasterFixture {
  protected:
    BoldTest() {
        st.ClipWindow = {0, 0, 199, 199};
        set_planes(1);
    }
};

struct BoldCase {
    const char* name;
    int x1, y1, x2, y2;
    // The expected picture as screen lines drawn on the reference.
    std::vector<std::array<int, 4>> lines;
    size_t pixels;
    friend std::ostream& operator<<(std::ostream& o, const BoldCase& c) { return o << c.name; }
};

class BoldCases : public BoldTest, public ::testing::WithParamInterface<BoldCase> {};

TEST_P(BoldCases, ThreeLinesAndCount) {
    const BoldCase& c = GetParam();
    for (bool xor_mode : {false, true}) { // the lines do not overlap: the same in both modes
        clear_planes();
        set_mode(xor_mode);
        bold_line_abs(st, int16_t(c.x1), int16_t(c.y1), int16_t(c.x2), int16_t(c.y2));
        ref.xor_mode = false;
        for (auto l : c.lines)
            ref.line(l[0], l[1], l[2], l[3]);
        EXPECT_EQ(difference(), "") << (xor_mode ? "XOR" : "OR");
        EXPECT_EQ(set_pixels(0).size(), c.pixels);
        EXPECT_EQ(st.CurrentPosition, (Point16{int16_t(c.x2), int16_t(c.y2)}));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Classes, BoldCases,
    ::testing::Values(
        BoldCase{
            "Vertical", 50, 50, 50, 60, {{49, 50, 49, 60}, {50, 50, 50, 60}, {51, 50, 51, 60}}, 33},
        BoldCase{"VerticalUp",
                 50,
                 60,
                 50,
                 50,
                 {{49, 50, 49, 60}, {50, 50, 50, 60}, {51, 50, 51, 60}},
                 33},
        BoldCase{"Horizontal",
                 50,
                 50,
                 60,
                 50,
                 {{50, 49, 60, 49}, {50, 50, 60, 50}, {50, 51, 60, 51}},
                 33},
        BoldCase{"SinglePoint", 50, 50, 50, 50, {{49, 50, 51, 50}}, 3},
        BoldCase{
            "Steep", 50, 50, 52, 60, {{49, 50, 51, 60}, {50, 50, 52, 60}, {51, 50, 53, 60}}, 33},
        BoldCase{
            "Shallow", 50, 50, 60, 52, {{50, 49, 60, 51}, {50, 50, 60, 52}, {50, 51, 60, 53}}, 33},
        BoldCase{"DiagonalSameSigns",
                 50,
                 50,
                 56,
                 56,
                 {{50, 50, 56, 56}, {50, 49, 57, 56}, {49, 50, 56, 57}},
                 23},
        // Backwards the side lines are one step shorter than the line.
        BoldCase{"DiagonalSameSignsBack",
                 56,
                 56,
                 50,
                 50,
                 {{56, 56, 50, 50}, {56, 55, 51, 50}, {55, 56, 50, 51}},
                 19},
        BoldCase{"DiagonalOppositeSigns",
                 56,
                 44,
                 50,
                 50,
                 {{56, 44, 50, 50}, {55, 44, 50, 49}, {56, 45, 51, 50}},
                 19}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BoldTest, ZoomTwoOffsetsByOnePixel) {
    ASSERT_TRUE(use_zoom(st, 2));
    clear_planes();
    bold_line_abs(st, 50, 50, 50, 60);
    ref.line(24, 25, 24, 30);
    ref.line(25, 25, 25, 30);
    ref.line(26, 25, 26, 30);
    EXPECT_EQ(difference(), "");
}

TEST_F(BoldTest, ZoomThreeIsAPlainLine) {
    ASSERT_TRUE(use_zoom(st, 3));
    clear_planes();
    bold_line_abs(st, 50, 50, 50, 60);
    ref.line(16, 16, 16, 20);
    EXPECT_EQ(difference(), "");
    EXPECT_EQ(st.CurrentPosition, (Point16{50, 60}));
}

// Side offsets wrap as 16-bit words at the ends of the range; nothing faults and the position
// still ends at the given end.
TEST_F(BoldTest, OffsetsWrapAtTheRangeEnds) {
    bold_line_abs(st, 32767, 0, 32767, 10);
    bold_line_abs(st, -32768, 5, 32767, 5);
    bold_line_abs(st, -32768, -32768, 32767, 32767);
    EXPECT_EQ(st.CurrentPosition, (Point16{32767, 32767}));
}

} // namespace
} // namespace pc98::testing
