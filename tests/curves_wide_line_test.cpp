// Wide lines: geometry, the four ways of drawing, round ends, CurrentPosition, bad input.
#include <set>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "curves/curves.h"
#include "curves_support.h"

namespace pc98 {
namespace {

using curves::WideLineCase;
using curves::WideLineShape;
using testing::LineCall;
using testing::recorded_lines;
using Pixels = std::vector<std::pair<int, int>>;

struct LengthCase {
    uint16_t a, b, length;
};

TEST(WideLineLength, NewtonIterationWithItsEightStepLimit) {
    const LengthCase cases[] = {
        {6, 3, 6}, // 7, 6, 7, 6, ... ends on the eighth value
        {3, 6, 6},
        {10, 3, 10},
        {3, 4, 5},
        {1, 0, 1},
        {0, 32768, 32768}, // the largest word difference
        {32768, 32767, 46340},
    };
    for (const LengthCase& c : cases)
        EXPECT_EQ(curves::wide_line_length(c.a, c.b), c.length) << c.a << ", " << c.b;
}

struct ShapeCase {
    const char* name;
    int16_t x1, y1, x2, y2, width;
    WideLineCase kind;
    int16_t h;
    Point16 sp, sm, ep, em;
};

class WideLineGeometry : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(WideLineGeometry, CaseHalfWidthAndCorners) {
    const ShapeCase& c = GetParam();
    const WideLineShape w = curves::wide_line_shape(c.x1, c.y1, c.x2, c.y2, c.width);
    EXPECT_EQ(w.kind, c.kind);
    EXPECT_EQ(w.h, c.h);
    EXPECT_EQ(w.start_plus, c.sp);
    EXPECT_EQ(w.start_minus, c.sm);
    EXPECT_EQ(w.end_plus, c.ep);
    EXPECT_EQ(w.end_minus, c.em);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WideLineGeometry,
    ::testing::Values(
        ShapeCase{"Horizontal",
                  0,
                  10,
                  20,
                  10,
                  5,
                  WideLineCase::Horizontal,
                  2,
                  {0, 12},
                  {0, 8},
                  {20, 12},
                  {20, 8}},
        // Width forced odd: 4 is 5, 0 is 1.
        ShapeCase{"WidthFourIsFive",
                  0,
                  10,
                  20,
                  10,
                  4,
                  WideLineCase::Horizontal,
                  2,
                  {0, 12},
                  {0, 8},
                  {20, 12},
                  {20, 8}},
        ShapeCase{"WidthZeroIsOne",
                  0,
                  10,
                  20,
                  10,
                  0,
                  WideLineCase::Horizontal,
                  0,
                  {0, 10},
                  {0, 10},
                  {20, 10},
                  {20, 10}},
        ShapeCase{"ZeroLengthIsHorizontal",
                  5,
                  5,
                  5,
                  5,
                  3,
                  WideLineCase::Horizontal,
                  1,
                  {5, 6},
                  {5, 4},
                  {5, 6},
                  {5, 4}},
        ShapeCase{"Vertical",
                  7,
                  0,
                  7,
                  30,
                  7,
                  WideLineCase::Vertical,
                  3,
                  {4, 0},
                  {10, 0},
                  {4, 30},
                  {10, 30}},
        // 45 degrees: k = round(5 * 0.7071) / 2 = 2.
        ShapeCase{"Diagonal",
                  0,
                  0,
                  10,
                  10,
                  5,
                  WideLineCase::Diagonal,
                  2,
                  {2, -2},
                  {-2, 2},
                  {12, 8},
                  {8, 12}},
        ShapeCase{"DiagonalUpLeft",
                  0,
                  0,
                  -10,
                  -10,
                  9,
                  WideLineCase::Diagonal,
                  4,
                  {-3, 3},
                  {3, -3},
                  {-13, -7},
                  {-7, -13}},
        // General: L = 10, kx = 1, ky = 2.
        ShapeCase{
            "General", 0, 0, 10, 3, 5, WideLineCase::General, 2, {1, -2}, {-1, 2}, {11, 1}, {9, 5}},
        ShapeCase{"GeneralLeftDown",
                  0,
                  0,
                  -10,
                  3,
                  5,
                  WideLineCase::General,
                  2,
                  {1, 2},
                  {-1, -2},
                  {-9, 5},
                  {-11, 1}},
        // A negative width is drawn as its magnitude (a choice).
        ShapeCase{"NegativeWidth",
                  0,
                  0,
                  10,
                  3,
                  -5,
                  WideLineCase::General,
                  2,
                  {1, -2},
                  {-1, 2},
                  {11, 1},
                  {9, 5}},
        ShapeCase{"MostNegativeWidth",
                  0,
                  0,
                  0,
                  10,
                  -32768,
                  WideLineCase::Vertical,
                  16384,
                  {-16384, 0},
                  {16384, 0},
                  {-16384, 10},
                  {16384, 10}},
        // Corners leaving the 16-bit range wrap as words.
        ShapeCase{"WrappingCorners",
                  32767,
                  0,
                  32767,
                  10,
                  5,
                  WideLineCase::Vertical,
                  2,
                  {32765, 0},
                  {-32767, 0},
                  {32765, 10},
                  {-32767, 10}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WideLineGeometryLength, SixByThreeUsesLengthSix) {
    const WideLineShape w = curves::wide_line_shape(0, 0, 6, 3, 13);
    EXPECT_EQ(w.length, 6);
    // kx = round(13 * 3 / 6) / 2 = 3, ky = round(13 * 6 / 6) / 2 = 6 (with L = 7: 3 and 5).
    EXPECT_EQ(w.ox, 3);
    EXPECT_EQ(w.oy, -6);
}

// Half widths at large widths, where the rounding constants show: replacing 0.7071 by 0.7070 or
// 0.7072 moves k for thousands of odd widths from 169 up.
struct HalfWidthCase {
    int16_t dx, dy, width, ox, oy;
};

TEST(WideLineGeometry, HalfWidthsAtLargeWidths) {
    const HalfWidthCase cases[] = {
        {10, 10, 169, 59, -59}, // 169 * 0.7071 = 119.4999: 119, not 120
        {-10, 10, 169, 59, 59},
        {10, -10, 9999, -3535, -3535}, // 7070.29: 7070
        {10, 10, 20001, 7071, -7071},  // 14142.7: 14143
        {10, 10, 32767, 11585, -11585},
        {10, 10, -32768, 11585, -11585},   // magnitude 32768, forced odd
        {4, 3, 30001, 9000, -12000},       // L = 5
        {1000, 999, 32767, 11583, -11595}, // L = 1413
        {3, 400, 12345, 6172, -46},
    };
    for (const HalfWidthCase& c : cases) {
        const WideLineShape w = curves::wide_line_shape(0, 0, c.dx, c.dy, c.width);
        EXPECT_EQ(w.ox, c.ox) << c.dx << ", " << c.dy << " width " << c.width;
        EXPECT_EQ(w.oy, c.oy) << c.dx << ", " << c.dy << " width " << c.width;
    }
}

// Exact halves round up, both in the length's Newton steps and in the half widths: the corners
// below (and so the pixels) change if a tie rounds down. kGeneralRows below draws such a tie.
TEST(WideLineGeometry, ExactHalvesRoundUp) {
    const struct {
        int16_t dx, dy, width;
        uint16_t length;
        int16_t ox, oy;
    } cases[] = {
        {12, 7, 3, 14, 1, -1}, // kx = round(21 / 14) / 2: 1.5 -> 2 -> 1 (0 if rounded down)
        // 49617 / 222 = 223.5: rounded up the steps swing between 222 and 223 and stop at 223
        // after eight; rounded down they settle on 222 (and ky becomes 2).
        {156, 159, 5, 223, 2, -1},
    };
    for (const auto& c : cases) {
        const WideLineShape w = curves::wide_line_shape(0, 0, c.dx, c.dy, c.width);
        EXPECT_EQ(w.length, c.length) << c.dx << ", " << c.dy;
        EXPECT_EQ(w.ox, c.ox) << c.dx << ", " << c.dy;
        EXPECT_EQ(w.oy, c.oy) << c.dx << ", " << c.dy;
    }
}

class WideLine : public testing::CurvesFixture {
  protected:
    WideLine() { give_work_buffer(); }
    // Pixels of a rectangle, row-major.
    static Pixels rect(int x1, int y1, int x2, int y2) {
        Pixels p;
        for (int y = y1; y <= y2; ++y)
            for (int x = x1; x <= x2; ++x)
                p.push_back({x, y});
        return p;
    }
};

TEST_F(WideLine, HorizontalFilledIsTheRectangle) {
    wide_line_abs(st, 0, 10, 20, 10, 5, 1);
    EXPECT_EQ(set_pixels(0), rect(0, 8, 20, 12));
    EXPECT_EQ(st.CurrentPosition, (Point16{20, 10}));
}

TEST_F(WideLine, RoundEndsAreFilledCirclesFromHalfWidthTwo) {
    wide_line_abs(st, 50, 50, 70, 50, 5, 2);
    EXPECT_TRUE(pixel(0, 48, 50)); // circle of radius 2 around the first end
    EXPECT_TRUE(pixel(0, 72, 50)); // and around the second
    EXPECT_TRUE(pixel(0, 72, 51));
    EXPECT_TRUE(pixel(0, 71, 52));
    EXPECT_FALSE(pixel(0, 72, 52));
    EXPECT_EQ(set_pixels(0).size(), 21u * 5u + 2u * 8u); // rectangle plus the bulges
    // The round ends move CurrentPosition on the way; it ends at the second end point.
    EXPECT_EQ(st.CurrentPosition, (Point16{70, 50}));

    // Width 3 (h = 1): no round ends.
    clear_planes();
    wide_line_abs(st, 50, 50, 70, 50, 3, 2);
    EXPECT_EQ(set_pixels(0), rect(50, 49, 70, 51));
}

TEST_F(WideLine, ZeroLengthLineIsABarAndItsRoundEndIsDrawnTwice) {
    use_xor();
    wide_line_abs(st, 50, 50, 50, 50, 5, 2);
    // The same circle twice cancels in XOR mode; the bar x = 50, y = 48..52 remains.
    EXPECT_EQ(set_pixels(0), rect(50, 48, 50, 52));
}

TEST_F(WideLine, OutlineDrawsTheFourSidesWithSharedCorners) {
    wide_line_abs(st, 0, 10, 20, 10, 5, 0);
    Pixels expected;
    for (const auto& p : rect(0, 8, 20, 12))
        if (p.first == 0 || p.first == 20 || p.second == 8 || p.second == 12) expected.push_back(p);
    EXPECT_EQ(set_pixels(0), expected);
    EXPECT_EQ(st.CurrentPosition, (Point16{20, 10}));

    // General direction: each corner ends two of the four lines, so XOR mode clears it.
    clear_planes();
    use_xor();
    wide_line_abs(st, 100, 100, 110, 103, 5, 0);
    for (auto [x, y] : Pixels{{101, 98}, {99, 102}, {111, 101}, {109, 105}})
        EXPECT_FALSE(pixel(0, x, y)) << x << "," << y;
    EXPECT_TRUE(pixel(0, 105, 99)); // a side pixel, drawn once
}

TEST_F(WideLine, DiagonalBandIsNineParallelDiagonals) {
    use_xor(); // each of the nine diagonals is drawn once: every pixel stays set
    wide_line_abs(st, 100, 100, 110, 110, 5, 1);
    // (c = y - x, first x, last x) of the nine lines, offsets from (100, 100).
    const int lines[9][3] = {{-4, 2, 12}, {-3, 1, 12}, {-2, 1, 11}, {-1, 0, 11}, {0, 0, 10},
                             {1, -1, 10}, {2, -1, 9},  {3, -2, 9},  {4, -2, 8}};
    std::set<std::pair<int, int>> expected;
    for (const auto& l : lines)
        for (int x = l[1]; x <= l[2]; ++x)
            expected.insert({100 + x, 100 + x + l[0]});
    const Pixels got = set_pixels(0);
    const std::set<std::pair<int, int>> got_set(got.begin(), got.end());
    EXPECT_EQ(got_set, expected);
    EXPECT_EQ(got.size(), expected.size());
    EXPECT_EQ(st.CurrentPosition, (Point16{110, 110}));
}

TEST_F(WideLine, WidthOneDiagonalDrawsItsCentreLineFiveTimes) {
    use_xor();
    wide_line_abs(st, 10, 10, 20, 20, 1, 1); // k = 0: four passes on the centre line, then it
    EXPECT_EQ(set_pixels(0).size(), 11u);    // odd count: the line stays
}

// The general filled stroke of (0, 0)-(10, 3), width 5, moved to (100, 100): its four edges are
// walked into the SpanBuffer and every row is one span. kx = round(15 / 10) / 2 is an exact half:
// rounded down, the corners and all eight rows change.
const std::vector<LineCall> kGeneralRows = {
    {101, 98, 102, 98},  {101, 99, 106, 99},   {100, 100, 109, 100}, {100, 101, 111, 101},
    {99, 102, 111, 102}, {101, 103, 110, 103}, {105, 104, 110, 104}, {108, 105, 109, 105}};

TEST_F(WideLine, GeneralFilledStrokeIsOneSpanPerRow) {
    record_lines();
    wide_line_abs(st, 100, 100, 110, 103, 5, 1);
    EXPECT_EQ(recorded_lines(), kGeneralRows);
    EXPECT_EQ(st.CurrentPosition, (Point16{110, 103}));
}

TEST_F(WideLine, BothCallPathsDrawTheSame) {
    record_lines();
    st.CurrentPosition = {100, 100};
    wide_line_rel(st, 10, 3, 5, 1);
    EXPECT_EQ(recorded_lines(), kGeneralRows);
    EXPECT_EQ(st.CurrentPosition, (Point16{110, 103}));
}

// The general filled stroke is clipped to the window's rows only; horizontally it is drawn where
// it falls on the screen, beyond the window's mapped columns 200..300, up to the screen's edges.
TEST_F(WideLine, GeneralFilledStrokeRunsPastTheWindowsColumns) {
    st.ClipWindow = {100, 50, 200, 150};
    st.Origin = {200, 0};
    wide_line_abs(st, 50, 100, 250, 120, 5, 1);
    // Logical (x, y) lands on (x + 100, y - 50).
    EXPECT_TRUE(pixel(0, 150, 50));  // logical x 50, left of xmin
    EXPECT_TRUE(pixel(0, 350, 70));  // logical x 250, right of xmax
    EXPECT_FALSE(pixel(0, 149, 50)); // the stroke's own end
    EXPECT_FALSE(pixel(0, 351, 70));
    clear_planes();
    // Both ends off the screen: the rows run out to columns 0 and 639, within the stroke's rows
    // 109..121 (screen rows 59..71).
    wide_line_abs(st, -400, 110, 1000, 120, 3, 1);
    bool left = false, right = false;
    for (auto [x, y] : set_pixels(0)) {
        EXPECT_TRUE(y >= 59 && y <= 71) << x << "," << y;
        left |= x == 0;
        right |= x == 639;
    }
    EXPECT_TRUE(left && right);
}

// At zoom 2 the general filled stroke keeps its zoom-1 position; the others are mapped.
TEST_F(WideLine, ZoomMapsAllButTheGeneralFilledStroke) {
    CURVES_USE_ZOOM(2);
    st.ClipWindow = {0, 0, 1279, 799};
    record_lines();
    wide_line_abs(st, 100, 100, 110, 103, 5, 1);
    EXPECT_EQ(recorded_lines(), kGeneralRows);

    // Axis-parallel: fill_rect (100, 99)-(120, 101) lands on columns 50..60 of rows 49..50.
    wide_line_abs(st, 100, 100, 120, 100, 3, 1);
    EXPECT_TRUE(pixel(0, 50, 49) && pixel(0, 60, 50));
    EXPECT_FALSE(pixel(0, 61, 50) || pixel(0, 50, 51));

    // 45 degrees, width 1: the centre line five times, mapped.
    recorded_lines().clear();
    wide_line_abs(st, 300, 300, 310, 310, 1, 1);
    EXPECT_EQ(recorded_lines(), std::vector<LineCall>(5, LineCall{150, 150, 155, 155}));
}

// The window test bounds the corners' rows by SpanLastRow, a zoom-1 bound: at zoom 2 a
// 45-degree stroke below logical row 399 is rejected although it would land on pixel row 300.
TEST_F(WideLine, DiagonalWindowTestUsesTheZoomOneRowBound) {
    CURVES_USE_ZOOM(2);
    st.ClipWindow = {0, 0, 1279, 799};
    wide_line_abs(st, 600, 600, 700, 700, 5, 2);
    EXPECT_TRUE(set_pixels(0).empty());
    EXPECT_EQ(st.CurrentPosition, (Point16{700, 700}));
}

TEST_F(WideLine, RejectedStrokeStillMovesCurrentPosition) {
    st.ClipWindow = {0, 0, 99, 99};
    wide_line_abs(st, 200, 200, 230, 210, 9, 2);
    EXPECT_TRUE(set_pixels(0).empty());
    EXPECT_EQ(st.CurrentPosition, (Point16{230, 210}));
}

// Without a WorkBuffer the general filled stroke draws nothing and writes nowhere; its round ends
// need no WorkBuffer and are drawn.
TEST_F(WideLine, WithoutWorkBufferOnlyTheRoundEndsAreDrawn) {
    st.WorkBuffer = {0, 0};
    st.WorkBufferUpper = {kWorkBufferUpperOffset, 0};
    record_lines();
    wide_line_abs(st, 100, 100, 110, 103, 5, 2);
    // Two circles of radius 2: three row pairs, six spans each.
    EXPECT_EQ(recorded_lines().size(), 12u);
    EXPECT_FALSE(pixel(0, 105, 101)); // the stroke's middle
    EXPECT_EQ(memory[0], 0);
    EXPECT_EQ(st.CurrentPosition, (Point16{110, 103}));
}

} // namespace
} // namespace pc98
