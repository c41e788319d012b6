// The circle stepper and filled circles.
#include <random>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "curves/curves.h"
#include "curves_support.h"
#include "support/plain_paths.h"

namespace pc98 {
namespace {

using Positions = std::vector<std::pair<int, int>>;

struct StepperRun {
    Positions work, hook;
};

StepperRun run_stepper(int16_t r) {
    StepperRun run;
    curves::circle_stepper(
        r,
        [&](int16_t a, int16_t b) {
            run.work.push_back({a, b});
        },
        [&](int16_t a, int16_t b) {
            run.hook.push_back({a, b});
        });
    return run;
}

struct StepperCase {
    int16_t r;
    Positions work;
    Positions hook;
};

class CircleStepper : public ::testing::TestWithParam<StepperCase> {};

TEST_P(CircleStepper, VisitsPositionsAndHooksDiagonalSteps) {
    const StepperCase& c = GetParam();
    const StepperRun run = run_stepper(c.r);
    EXPECT_EQ(run.work, c.work);
    EXPECT_EQ(run.hook, c.hook);
}

INSTANTIATE_TEST_SUITE_P(
    SmallRadii, CircleStepper,
    ::testing::Values(
        // r = 1: d starts at 0, so the first step is already diagonal (the tie takes it).
        StepperCase{1, {{0, 1}}, {{0, 1}}}, StepperCase{2, {{0, 2}, {1, 2}}, {{1, 2}}},
        // r = 3 ends on a = b: (2, 2) is the final work.
        StepperCase{3, {{0, 3}, {1, 3}, {2, 2}}, {{1, 3}}},
        StepperCase{5, {{0, 5}, {1, 5}, {2, 5}, {3, 4}}, {{2, 5}, {3, 4}}},
        // Outside 1..16384 the stepper visits nothing.
        StepperCase{0, {}, {}}, StepperCase{-3, {}, {}}, StepperCase{16385, {}, {}},
        StepperCase{32767, {}, {}}));

// Every position of a large circle lies within half a unit of the true circle (the midpoint
// rule), b never rises, and the last position is at or just past the 45-degree point; also for
// the largest radius, whose diagonal increment starts at -32767.
TEST(CircleStepperLarge, StaysOnTheCircleUpToTheLargestRadius) {
    for (int16_t r : {int16_t(100), int16_t(1000), int16_t(16384)}) {
        const StepperRun run = run_stepper(r);
        ASSERT_FALSE(run.work.empty());
        int prev_b = r;
        for (auto [a, b] : run.work) {
            const int64_t err = int64_t(a) * a + int64_t(b) * b - int64_t(r) * r;
            // (b - 1/2)² < r² - a² <= (b + 1/2)², scaled by 4 to stay in integers.
            EXPECT_LE(4 * err, 4 * int64_t(b) - 1 + 4) << "r=" << r << " a=" << a;
            EXPECT_GT(4 * err, -4 * int64_t(b) - 1 - 4) << "r=" << r << " a=" << a;
            EXPECT_LE(b, prev_b);
            prev_b = b;
        }
        const auto [a, b] = run.work.back();
        EXPECT_LE(b - a, 1) << "r=" << r;
        EXPECT_GE(b, a);
    }
}

class FillCircle : public testing::CurvesFixture {
  protected:
    // Half-width of the pixels set on row y around column cx in plane 0, or -1 for an empty row;
    // fails when the row is not one contiguous symmetric run.
    int half_width(int cx, int y) {
        int left = 9999, right = -9999, count = 0;
        for (int x = 0; x <= ScreenMaxX; ++x)
            if (pixel(0, x, y)) {
                left = std::min(left, x);
                right = std::max(right, x);
                ++count;
            }
        if (count == 0) return -1;
        EXPECT_EQ(count, right - left + 1) << "row " << y << " has a gap";
        EXPECT_EQ(cx - left, right - cx) << "row " << y << " is not centred";
        return right - cx;
    }
};

TEST_F(FillCircle, RadiusFiveHalfWidthsRowByRow) {
    curves::fill_circle(st, 100, 100, 5);
    const int expected[] = {2, 3, 4, 5, 5, 5, 5, 5, 4, 3, 2}; // rows 95 to 105
    for (int t = -5; t <= 5; ++t)
        EXPECT_EQ(half_width(100, 100 + t), expected[t + 5]) << t;
    EXPECT_EQ(half_width(100, 94), -1);
    EXPECT_EQ(half_width(100, 106), -1);
    // The last pair drawn is the hook (3, 4): its upper span ends at (103, 96).
    EXPECT_EQ(st.CurrentPosition, (Point16{103, 96}));
}

TEST_F(FillCircle, CentreRowIsDrawnTwiceSoXorClearsIt) {
    use_xor();
    curves::fill_circle(st, 50, 50, 1);
    // r = 1: centre row 49..51 drawn twice (cleared), single points above and below.
    EXPECT_EQ(set_pixels(0), (std::vector<std::pair<int, int>>{{50, 49}, {50, 51}}));
    EXPECT_EQ(st.CurrentPosition, (Point16{50, 49}));
}

TEST_F(FillCircle, KeepsItsPixelSizeAtZoomTwo) {
    CURVES_USE_ZOOM(2);
    st.ClipWindow = {0, 0, 1279, 799};
    curves::fill_circle(st, 200, 200, 10); // mapped centre (100, 100)
    EXPECT_EQ(half_width(100, 100), 10);
    EXPECT_EQ(half_width(100, 90), 3); // pixel rows ±10 as at zoom 1
    EXPECT_EQ(half_width(100, 110), 3);
    EXPECT_EQ(half_width(100, 89), -1);
    EXPECT_EQ(half_width(100, 111), -1);
    // CurrentPosition is logical: the last pair is the final work (7, 7), scaled by 2.
    EXPECT_EQ(st.CurrentPosition, (Point16{214, 186}));
}

struct NothingCase {
    const char* name;
    int16_t x, y, r;
};

class FillCircleNothing : public FillCircle, public ::testing::WithParamInterface<NothingCase> {};

TEST_P(FillCircleNothing, DrawsNothingAndLeavesCurrentPositionAtTheCentre) {
    const NothingCase& c = GetParam();
    st.ClipWindow = {0, 0, 99, 99};
    st.CurrentPosition = {1, 2};
    curves::fill_circle(st, c.x, c.y, c.r);
    EXPECT_TRUE(set_pixels(0).empty());
    EXPECT_EQ(st.CurrentPosition, (Point16{c.x, c.y}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FillCircleNothing,
    ::testing::Values(NothingCase{"ZeroRadius", 50, 50, 0},
                      NothingCase{"NegativeRadius", 50, 50, -5},
                      NothingCase{"RadiusAboveStepperLimit", 50, 50, 16385},
                      NothingCase{"OutsideLeft", -11, 50, 10},
                      NothingCase{"OutsideBelow", 50, 110, 10},
                      // x + r wraps to a large negative word: rejected like the driver does.
                      NothingCase{"WrappingSum", 32760, 50, 10}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FillCircle, PartlyVisibleCircleIsClippedSpanBySpan) {
    st.ClipWindow = {0, 0, 99, 99};
    curves::fill_circle(st, 0, 0, 3);
    // Quarter in the window: rows 0..3 from column 0.
    EXPECT_EQ(ascii(0, 0, 0, 5, 5), "####.\n####.\n###..\n##...\n.....\n");
}

// Products r * zoom that leave 16 bits wrap as the driver's words do; the spans stay clipped.
TEST_F(FillCircle, WrappingProductsStayInsideTheWindow) {
    CURVES_USE_ZOOM(3);
    st.ClipWindow = {0, 0, 1199, 1199};
    curves::fill_circle(st, 600, 600, 12000); // 12000 * 3 wraps
    for (int x = 0; x < 640; ++x)
        for (int y = 0; y < 400; ++y)
            if (pixel(0, x, y)) {
                ASSERT_TRUE(x < 400 && y < 400) << x << "," << y;
            }
}

// fill_circle, which draws its spans as lists of screen spans, against its plain form
// (fill_row_pair, two line_abs calls per pair, the fast paths turned off): circles inside, across
// and outside the window and the screen's edges, radii from 1 to 120, windows and origins that put
// the window partly off the screen, at zoom factors 1 and 2, sums that wrap, an inverted window,
// one to three planes, both modes (XOR shows the centre row drawn twice). Planes and
// CurrentPosition must agree after every circle.
TEST_F(FillCircle, MatchesThePlainFormOnRandomCircles) {
    std::mt19937 rng(1363);
    std::vector<uint8_t> plain_memory;
    for (int i = 0; i < 400; ++i) {
        if (i == 200) CURVES_USE_ZOOM(2);
        const int16_t xmin = int16_t(int(rng() % 100) - 50), ymin = int16_t(int(rng() % 100) - 50);
        st.ClipWindow = {xmin, ymin, int16_t(xmin + 100 + int(rng() % 700)),
                         int16_t(ymin + 100 + int(rng() % 450))};
        st.Origin = {int16_t(int(rng() % 80) - 40), int16_t(int(rng() % 80) - 40)};
        if (rng() & 1)
            use_xor();
        else
            select_writers(st, WriteModeId::Or);
        st.PlaneSelect = uint8_t(1 + rng() % 7);
        const int16_t r = int16_t(rng() % 8 == 0 ? 61 + rng() % 60 : 1 + rng() % 60);
        int16_t x = int16_t(int(rng() % 800) - 80), y = int16_t(int(rng() % 560) - 80);
        if (rng() % 16 == 0) { // spans and rows that wrap, in a window reaching the word's end
            st.ClipWindow = {int16_t(32767 - 600), 32767 - 350, 32767, 32767};
            x = int16_t(32767 - int(rng() % 80)), y = int16_t(32767 - int(rng() % 80));
        }
        if (rng() % 16 == 0) { // a window wider than 32767 units: mapped ends that wrap
            st.ClipWindow = {-32000, -100, 32000, 500};
            st.Origin = {0, 0};
            x = int16_t(767 + int(rng() % 80) - 40);
        }
        if (rng() % 16 == 0) std::swap(st.ClipWindow.ymin, st.ClipWindow.ymax); // inverted
        const std::vector<uint8_t> before = memory;
        {
            PlainPaths plain;
            curves::fill_circle(st, x, y, r);
        }
        const Point16 plain_position = st.CurrentPosition;
        plain_memory = memory;
        memory = before;
        curves::fill_circle(st, x, y, r);
        ASSERT_EQ(memory == plain_memory, true)
            << "circle " << i << " (" << x << ", " << y << ") r " << r;
        ASSERT_EQ(st.CurrentPosition, plain_position) << "circle " << i;
    }
}

} // namespace
} // namespace pc98
