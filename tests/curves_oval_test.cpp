// Ovals: circle and stadium outlines, filled shapes, CurrentPosition, bad radii.
#include <algorithm>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "curves/curves.h"
#include "curves_support.h"

namespace pc98 {
namespace {

using Pixels = std::vector<std::pair<int, int>>;

// Shared setup for the whole document: the constructor calls give_work_buffer() before each test
// body, and OvalNothing inherits the same step.
class Oval : public testing::CurvesFixture {
  protected:
    Oval() { give_work_buffer(); }
    // Mirrors a pixel list across the diagonal through (cx, cy) by swapping the two offsets.
    // Around (50, 50), the point (43, 49) has offsets (-7, -1) and becomes (49, 43). The list is
    // taken by value, so the caller's copy stays as it was.
    static Pixels sorted_transpose(Pixels p, int cx, int cy) {
        for (auto& [x, y] : p) {
            // x and y are references into the list, so both offsets must be read before either
            // coordinate is overwritten.
            const int dx = x - cx, dy = y - cy;
            x = cx + dy;
            y = cy + dx;
        }
        // Order by row, then by column. The comparison of two vectors depends on order, and
        // set_pixels() lists its points this way.
        std::sort(p.begin(), p.end(), [](auto a, auto b) {
            return a.second != b.second ? a.second < b.second : a.first < b.first;
        });
        return p;
    }
};

TEST_F(Oval, CircleOfRadiusOnePlotsEachAxisNeighbourTwice) {
    oval_abs(st, 50, 50, 1, 1, 0);
    EXPECT_EQ(set_pixels(0), (Pixels{{50, 49}, {49, 50}, {51, 50}, {50, 51}}));
    clear_planes();
    // Under XOR a pixel hit an even number of times ends up clear, so an empty plane exposes the
    // double plotting that the first drawing hides. The planes must be cleared first, or the old
    // pixels would be toggled too.
    use_xor();
    oval_abs(st, 50, 50, 1, 1, 0);
    EXPECT_TRUE(set_pixels(0).empty());
    EXPECT_EQ(st.CurrentPosition, (Point16{50, 50}));
}

TEST_F(Oval, CircleOfRadiusThreeEndsOnTheDiagonal) {
    oval_abs(st, 50, 50, 3, 3, 0);
    EXPECT_EQ(ascii(0, 47, 47, 7, 7), "..###..\n"
                                      ".#...#.\n"
                                      "#.....#\n"
                                      "#.....#\n"
                                      "#.....#\n"
                                      ".#...#.\n"
                                      "..###..\n");
    // XOR: axis points and the four diagonal points (final work with a = b) are plotted twice.
    clear_planes();
    use_xor();
    oval_abs(st, 50, 50, 3, 3, 0);
    EXPECT_EQ(ascii(0, 47, 47, 7, 7), "..#.#..\n"
                                      ".......\n"
                                      "#.....#\n"
                                      ".......\n"
                                      "#.....#\n"
                                      ".......\n"
                                      "..#.#..\n");
}

// rx = 7, ry = 3: half circles of radius 3 around (x ± 4, y) joined by lines at y ± 3.
const char* const kStadiumOr = "..###########..\n"
                               ".#...........#.\n"
                               "#.............#\n"
                               "#.............#\n"
                               "#.............#\n"
                               ".#...........#.\n"
                               "..###########..\n";
// XOR: the extreme points on the long axis, the four points where the lines meet the half
// circles and the four diagonal points are plotted twice.
const char* const kStadiumXor = "..#.#######.#..\n"
                                "...............\n"
                                "#.............#\n"
                                "...............\n"
                                "#.............#\n"
                                "...............\n"
                                "..#.#######.#..\n";

TEST_F(Oval, HorizontalStadiumOutline) {
    // The long half-axis exceeds the short one by 7 - 3 = 4, so the outline spans x 43 to 57 and y
    // 47 to 53, exactly the 15 by 7 area compared below.
    oval_abs(st, 50, 50, 7, 3, 0);
    EXPECT_EQ(ascii(0, 43, 47, 15, 7), kStadiumOr);
    EXPECT_EQ(st.CurrentPosition, (Point16{50, 50}));
    clear_planes();
    use_xor();
    oval_abs(st, 50, 50, 7, 3, 0);
    EXPECT_EQ(ascii(0, 43, 47, 15, 7), kStadiumXor);
}

TEST_F(Oval, VerticalStadiumIsTheTransposedOutline) {
    // With XOR the comparison also covers which points are plotted twice, not just the shape.
    use_xor();
    oval_abs(st, 50, 50, 7, 3, 0);
    const Pixels horizontal = set_pixels(0);
    clear_planes();
    oval_abs(st, 50, 50, 3, 7, 0);
    EXPECT_EQ(set_pixels(0), sorted_transpose(horizontal, 50, 50));
    EXPECT_EQ(st.CurrentPosition, (Point16{50, 50}));
}

TEST_F(Oval, FilledCircleIsFillCircle) {
    record_lines();
    oval_abs(st, 100, 100, 5, 5, 1);
    // Plain auto makes a copy, so this list survives the clear() before the second drawing.
    const auto via_oval = testing::recorded_lines();
    const Point16 cp = st.CurrentPosition;
    testing::recorded_lines().clear();
    curves::fill_circle(st, 100, 100, 5);
    EXPECT_EQ(testing::recorded_lines(), via_oval);
    EXPECT_EQ(cp, st.CurrentPosition);
    // A filled circle does not leave the position at its centre (100, 100), unlike the outlines
    // above.
    EXPECT_EQ(cp, (Point16{103, 96}));
}

TEST_F(Oval, FilledStadiumIsOneWideLineWithRoundEnds) {
    // The compared area is one pixel larger on each side than the shape, so its blank border shows
    // that nothing spills over.
    oval_abs(st, 50, 50, 7, 3, 1);
    // Rectangle (46, 47)-(54, 53) and circles of radius 3 around (54, 50) and (46, 50): it
    // reaches exactly x ± 7 and y ± 3.
    EXPECT_EQ(ascii(0, 42, 46, 17, 9), ".................\n"
                                       "...###########...\n"
                                       "..#############..\n"
                                       ".###############.\n"
                                       ".###############.\n"
                                       ".###############.\n"
                                       "..#############..\n"
                                       "...###########...\n"
                                       ".................\n");
    EXPECT_EQ(st.CurrentPosition, (Point16{54, 50})); // the wide line's second end

    // The first shape is left in place because only the position is checked here: 50 + (7 - 3) =
    // 54, now along y.
    oval_abs(st, 150, 50, 3, 7, 1);
    EXPECT_EQ(st.CurrentPosition, (Point16{150, 54}));
}

TEST_F(Oval, FilledStadiumWithSmallerRadiusOneHasNoRoundEnds) {
    oval_abs(st, 50, 50, 6, 1, 1); // D = 5: the bare rectangle (45, 49)-(55, 51)
    Pixels expected;
    // Rows form the outer loop to match the order of set_pixels(). Round ends would have widened
    // the shape to x 44 to 56.
    for (int y = 49; y <= 51; ++y)
        for (int x = 45; x <= 55; ++x)
            expected.push_back({x, y});
    EXPECT_EQ(set_pixels(0), expected);
}

// One rejected pair of radii. The name becomes the test's suffix, so it must be unique and use
// only characters GoogleTest accepts.
struct NothingCase {
    const char* name;
    int16_t rx, ry;
    uint8_t fill;
};

class OvalNothing : public Oval, public ::testing::WithParamInterface<NothingCase> {};

TEST_P(OvalNothing, DrawsNothingAndLeavesCurrentPositionAtTheCentre) {
    const NothingCase& c = GetParam();
    // Start away from the centre, so the final check proves that the call moves the position even
    // when it draws nothing.
    st.CurrentPosition = {3, 4};
    oval_abs(st, 100, 100, c.rx, c.ry, c.fill);
    EXPECT_TRUE(set_pixels(0).empty());
    EXPECT_EQ(st.CurrentPosition, (Point16{100, 100}));
}

// Either radius being zero or negative is enough to draw nothing. For large values the smaller
// radius decides: 20000 by 16385 is rejected here, while 30000 by 5 is drawn in a later test.
INSTANTIATE_TEST_SUITE_P(
    Cases, OvalNothing,
    ::testing::Values(NothingCase{"ZeroRx", 0, 5, 0}, NothingCase{"ZeroRyFilled", 5, 0, 1},
                      NothingCase{"NegativeRx", -5, 5, 0},
                      NothingCase{"NegativeRyFilled", 7, -3, 1},
                      NothingCase{"BothNegative", -5, -5, 1},
                      NothingCase{"SmallerRadiusAboveStepperLimit", 20000, 16385, 0},
                      NothingCase{"CircleAboveStepperLimit", 16385, 16385, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Oval, OutsideTheWindowDrawsNothing) {
    // The window edges are inclusive, so each shape below misses by a single pixel: 100 against
    // 99, and -1 against 0.
    st.ClipWindow = {0, 0, 99, 99};
    oval_abs(st, 120, 50, 20, 10, 0); // x - rx = 100 > xmax
    oval_abs(st, 50, -11, 5, 10, 1);  // y + ry = -1 < ymin
    EXPECT_TRUE(set_pixels(0).empty());
    // The position follows the last centre even though that lies outside the window.
    EXPECT_EQ(st.CurrentPosition, (Point16{50, -11}));
}

TEST_F(Oval, RelativeCentreAndLongStadiumLinesAreClipped) {
    st.CurrentPosition = {200, 100};
    oval_rel(st, 0, 0, 4, 4, 0);
    EXPECT_TRUE(pixel(0, 204, 100) && pixel(0, 200, 96));
    EXPECT_EQ(st.CurrentPosition, (Point16{200, 100}));
    // The offset is added to the centre left by the previous outline: (200 - 100, 100 + 50) =
    // (100, 150).
    oval_rel(st, -100, 50, 4, 4, 0);
    EXPECT_TRUE(pixel(0, 104, 150));
    EXPECT_EQ(st.CurrentPosition, (Point16{100, 150}));

    // The larger radius may exceed the stepper's limit: D = 29995, the lines cross the screen.
    clear_planes();
    oval_abs(st, 300, 200, 30000, 5, 0);
    // The straight lines lie at y = 200 ± 5, and testing the first and last columns, 0 and 639,
    // shows that they span the full width.
    EXPECT_TRUE(pixel(0, 0, 195) && pixel(0, 639, 205));
}

TEST_F(Oval, AtZoomTwoOnlyTheFilledCircleKeepsItsPixelSize) {
    CURVES_USE_ZOOM(2);
    // The window is in logical units, so at zoom 2 it must be 1280 by 800 to cover 640 by 400
    // pixels.
    st.ClipWindow = {0, 0, 1279, 799};
    oval_abs(st, 200, 200, 10, 10, 0); // outline: logical radius 10 is 5 pixels
    EXPECT_TRUE(pixel(0, 105, 100));
    // Pixel 110 would be set if the outline, centred on pixel (100, 100), kept its radius of 10
    // unscaled.
    EXPECT_FALSE(pixel(0, 106, 100) || pixel(0, 110, 100));
    oval_abs(st, 600, 200, 10, 10, 1); // filled: 10 pixels around (300, 100)
    EXPECT_TRUE(pixel(0, 310, 100) && pixel(0, 290, 100));
    EXPECT_FALSE(pixel(0, 311, 100));
}

} // namespace
} // namespace pc98
