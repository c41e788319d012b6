// Wide arcs: the square root, the scaled end points, ArcSide, the band row by row.
#include <algorithm>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "curves/curves.h"
#include "curves_support.h"

namespace pc98 {
namespace {

using curves::ArcSide;

// Rounded to the nearest: the g >= 1 with g(g - 1) <= S < g(g + 1), whatever the start value.
TEST(Isqrt32, RootRoundedToNearestAcrossStartValueRanges) {
    auto check = [](uint32_t s) {
        const uint64_t g = curves::isqrt32(s);
        ASSERT_GE(g, 1u);
        ASSERT_LE(g * (g - 1), s) << s;
        ASSERT_LT(s, g * (g + 1)) << s;
    };
    for (uint32_t s = 0; s < 0x30000; ++s)
        check(s); // every start-value branch, 0x8000..0xFFFF
    for (uint32_t s = 0x30000; s < 32767u * 32768u; s += 65521)
        check(s);
    check(32767u * 32768u - 1);
    EXPECT_EQ(curves::isqrt32(0), 1);
    EXPECT_EQ(curves::isqrt32(6), 3);                        // n² + n gives n + 1
    EXPECT_EQ(curves::isqrt32(2u * 32768u * 32768u), 46341); // the largest sum of two squares
}

TEST(ScaleRound, HalfUpWithTheSignOfV) {
    EXPECT_EQ(curves::scale_round(50, 20, 50), 20);
    EXPECT_EQ(curves::scale_round(1, 1, 2), 1); // 0.5 rounds up
    EXPECT_EQ(curves::scale_round(-1, 1, 2), -1);
    EXPECT_EQ(curves::scale_round(-7, 10, 3), -23); // 23.33
    EXPECT_EQ(curves::scale_round(0, 24, 1), 0);
    EXPECT_EQ(curves::scale_round(-32768, 32767, 32768), -32767);
}

struct SideCase {
    int16_t u1x, u1y, u2x, u2y;
    ArcSide side;
};

TEST(ArcSideTable, FromTheXComponentsAndTheTieOnTheVerticalLine) {
    const SideCase cases[] = {
        {5, 0, 0, 5, ArcSide::Right},
        {5, 0, 3, -2, ArcSide::Right},
        {5, -5, -5, -5, ArcSide::None}, // 45 degrees up-right to up-left
        {-5, 1, 0, 5, ArcSide::Left},
        {-5, 1, -1, -9, ArcSide::Left},
        {-5, 0, 1, 0, ArcSide::None},
        {0, 5, -1, 0, ArcSide::Left},
        {0, 5, 1, 0, ArcSide::Right},
        {0, 5, 0, -5, ArcSide::Left}, // start below the centre (larger y): left half
        {0, -5, 0, 5, ArcSide::Right},
        {0, 0, 0, 0, ArcSide::Right},
    };
    for (const SideCase& c : cases)
        EXPECT_EQ(curves::arc_side(c.u1x, c.u1y, c.u2x, c.u2y), c.side)
            << c.u1x << "," << c.u1y << " " << c.u2x << "," << c.u2y;
}

TEST(ArcXAt, CircleOffsetOnItsSide) {
    EXPECT_EQ(curves::arc_x_at(ArcSide::Right, 20, 0), 20);
    EXPECT_EQ(curves::arc_x_at(ArcSide::Right, 20, 10), 17);
    EXPECT_EQ(curves::arc_x_at(ArcSide::Left, 24, -10), -22);
    EXPECT_EQ(curves::arc_x_at(ArcSide::Right, 24, 24), 1); // isqrt32(0) = 1
    EXPECT_EQ(curves::arc_x_at(ArcSide::Left, 24, -24), -1);
}

class WideArc : public testing::CurvesFixture {
  protected:
    WideArc() { give_marked_work_buffer(); }
    // The pixels of row y in plane 0 as (first, last), (-1, -1) when empty; fails on a gap.
    std::pair<int, int> row(int y) {
        int first = -1, last = -1, count = 0;
        for (int x = 0; x <= ScreenMaxX; ++x)
            if (pixel(0, x, y)) {
                if (first < 0) first = x;
                last = x;
                ++count;
            }
        if (count) {
            EXPECT_EQ(count, last - first + 1) << "gap in row " << y;
        }
        return {first, last};
    }
    using Rows = std::vector<std::pair<int, int>>;
    Rows rows(int y1, int y2) {
        Rows r;
        for (int y = y1; y <= y2; ++y)
            r.push_back(row(y));
        return r;
    }
};

// The quarter ring from radius 20 to 24 in the right half, rows 100 (the start direction) to
// 124 (the end direction), computed row by row from the circles and the two radial edges.
const std::vector<std::pair<int, int>> kQuarterRing = {
    {120, 124}, {120, 124}, {120, 124}, {120, 124}, {120, 124}, {119, 123}, {119, 123},
    {119, 123}, {118, 123}, {118, 122}, {117, 122}, {117, 121}, {116, 121}, {115, 120},
    {114, 120}, {113, 119}, {112, 118}, {111, 117}, {109, 116}, {106, 115}, {101, 113},
    {101, 112}, {101, 110}, {101, 107}, {101, 101}};

TEST_F(WideArc, QuarterRingRowByRow) {
    wide_arc(st, 100, 100, 150, 100, 100, 150, 20, 5);
    const auto got = rows(100, 124);
    EXPECT_EQ(got, kQuarterRing);
    // The documented rows, and nothing above or below.
    EXPECT_EQ(got[0], (std::pair{120, 124}));
    EXPECT_EQ(got[10], (std::pair{117, 122}));
    EXPECT_EQ(got[20], (std::pair{101, 113}));
    EXPECT_EQ(got[24], (std::pair{101, 101}));
    EXPECT_EQ(row(99), (std::pair{-1, -1}));
    EXPECT_EQ(row(125), (std::pair{-1, -1}));
    // CurrentPosition: the right end of the last row drawn.
    EXPECT_EQ(st.CurrentPosition, (Point16{101, 124}));
}

TEST_F(WideArc, PointOrderDoesNotChooseTheArcExceptOnTheVerticalLine) {
    wide_arc(st, 100, 100, 100, 150, 150, 100, 20, 5); // the same quarter, points swapped
    EXPECT_EQ(rows(100, 124), kQuarterRing);

    // Straight below and straight above: the left half when the start has the larger y.
    clear_planes();
    wide_arc(st, 300, 200, 300, 250, 300, 150, 30, 3);
    EXPECT_EQ(row(200), (std::pair{268, 270}));
    EXPECT_EQ(row(170).second, 300 - 1);
    clear_planes();
    wide_arc(st, 300, 200, 300, 150, 300, 250, 30, 3);
    EXPECT_EQ(row(200), (std::pair{330, 332}));
    EXPECT_EQ(row(230).first, 300 + 1);
}

TEST_F(WideArc, StartAtTheCentreStartsHorizontallyAndWidthFourIsFive) {
    // u1 = (0, 0): L1 = 1 and y offset 0; u2 straight down. Width 4 is 5: radii 10 to 14.
    wide_arc(st, 100, 100, 100, 100, 100, 200, 10, 4);
    // ArcSide: u1.x = 0 = u2.x and u1.y < u2.y: right half, rows 100 to 114.
    EXPECT_EQ(row(100), (std::pair{110, 114}));
    EXPECT_EQ(row(114), (std::pair{101, 101}));
    EXPECT_EQ(row(99), (std::pair{-1, -1}));
    EXPECT_EQ(row(115), (std::pair{-1, -1}));
}

struct NothingCase {
    const char* name;
    int16_t x1, y1, x2, y2, radius, width;
};

class WideArcNothing : public WideArc, public ::testing::WithParamInterface<NothingCase> {};

TEST_P(WideArcNothing, DrawsNothingAndLeavesCurrentPosition) {
    const NothingCase& c = GetParam();
    st.CurrentPosition = {7, 8};
    wide_arc(st, 300, 200, c.x1, c.y1, c.x2, c.y2, c.radius, c.width);
    EXPECT_TRUE(set_pixels(0).empty());
    EXPECT_EQ(st.CurrentPosition, (Point16{7, 8}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WideArcNothing,
    ::testing::Values(NothingCase{"OppositeHalves", 310, 190, 290, 190, 20, 5},
                      NothingCase{"ZeroRadius", 350, 200, 300, 250, 0, 5},
                      NothingCase{"NegativeRadius", 350, 200, 300, 250, -20, 5},
                      // radius + width - 1 leaves the 16-bit range: refused by R2 <= 0.
                      NothingCase{"OuterRadiusWraps", 350, 200, 300, 250, 32000, 1001}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WideArc, OutsideTheWindowIsTestedWithTheOuterRadius) {
    st.ClipWindow = {0, 0, 99, 99};
    wide_arc(st, -25, 50, 25, 50, -25, 80, 20, 5); // cx + R2 = -1 < xmin
    EXPECT_TRUE(set_pixels(0).empty());
    wide_arc(st, -24, 50, 26, 50, -24, 80, 20, 5); // its start row reaches column 0
    EXPECT_EQ(row(50), (std::pair{0, 0}));
}

TEST_F(WideArc, NegativeWidthIsItsMagnitude) {
    wide_arc(st, 100, 100, 150, 100, 100, 150, 20, -5);
    EXPECT_EQ(rows(100, 124), kQuarterRing);
}

TEST_F(WideArc, WithoutWorkBufferNothingIsWritten) {
    st.WorkBuffer = {0, 0};
    st.WorkBufferUpper = {kWorkBufferUpperOffset, 0};
    st.CurrentPosition = {7, 8};
    wide_arc(st, 100, 100, 150, 100, 100, 150, 20, 5);
    EXPECT_TRUE(set_pixels(0).empty());
    EXPECT_EQ(changed_work_bytes(-16, 16384 + 16), 0);
    EXPECT_EQ(memory[0], 0);
    EXPECT_EQ(st.CurrentPosition, (Point16{7, 8}));
}

// Rows are held from clip ymin to SpanLastRow: with ymin = 100, ymax = 300 and Origin.y = 0,
// rows 100 to 300 can be drawn, row y on screen row y - 100. The WorkBuffer is used only for
// those 201 rows.
TEST_F(WideArc, RowsFollowTheClipWindow) {
    st.ClipWindow = {0, 100, 639, 300};
    wide_arc(st, 320, 200, 321, 100, 321, 300, 95, 11); // right half, rows 95 to 305
    EXPECT_EQ(changed_work_bytes(201 * 4, 16384 + 16), 0);
    EXPECT_EQ(changed_work_bytes(-16, 0), 0);
    EXPECT_NE(row(0).first, -1);   // logical row 100
    EXPECT_NE(row(200).first, -1); // logical row 300
    EXPECT_EQ(row(201), (std::pair{-1, -1}));
    EXPECT_EQ(st.CurrentPosition.y, 300);
}

// At zoom 2 every logical row is its own line_abs: two logical rows fall on each pixel row, and
// in XOR mode a pixel covered by both is left unchanged.
TEST_F(WideArc, AtZoomTwoTwoRowsFallOnEachPixelRow) {
    CURVES_USE_ZOOM(2);
    st.ClipWindow = {0, 0, 1279, 799};
    use_xor();
    // Logical rows 200 and 201 both span 440..448 (pixels 220..224): they cancel on pixel
    // row 100. Rows 206 (440..448) and 207 (439..447) leave the two pixels where they differ.
    wide_arc(st, 400, 200, 500, 200, 400, 300, 40, 9); // radii 40 to 48, right half
    auto pixels_of_row = [&](int y) {
        std::vector<int> xs;
        for (int x = 0; x <= ScreenMaxX; ++x)
            if (pixel(0, x, y)) xs.push_back(x);
        return xs;
    };
    EXPECT_TRUE(pixels_of_row(100).empty());
    EXPECT_EQ(pixels_of_row(103), (std::vector<int>{219, 224}));
}

} // namespace
} // namespace pc98
