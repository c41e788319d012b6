// The line and move entries: CurrentPosition, the fast paths, Cohen-Sutherland clipping with
// truncation toward zero, mapping, dashed lines, and lines out of range.
#include <algorithm>
#include <random>

#include <gtest/gtest.h>

#include "pc98gfx/entries.h"
#include "raster_reference.h"
#include "raster_zoom_support.h"
#include "support/plain_paths.h"

namespace pc98::testing {
namespace {

class LineTest : public RasterFixture {
  protected:
    LineTest() {
        st.ClipWindow = {0, 0, 99, 99};
        set_planes(1);
    }
    std::vector<std::pair<int, int>> row(int y, std::initializer_list<int> xs) {
        std::vector<std::pair<int, int>> v;
        for (int x : xs)
            v.push_back({x, y});
        return v;
    }
    std::vector<std::pair<int, int>> span(int y, int x1, int x2) {
        std::vector<std::pair<int, int>> v;
        for (int x = x1; x <= x2; ++x)
            v.push_back({x, y});
        return v;
    }
};

TEST_F(LineTest, LineAbsClipsAndMovesCurrentPosition) {
    struct Case {
        int x1, y1, x2, y2;
        long rx1, ry1, rx2, ry2; // the screen line expected; rx1 < 0: nothing
    };
    const Case cases[] = {
        {-10, 50, 110, 50, 0, 50, 99, 50},
        {110, 50, -10, 50, 0, 50, 99, 50},
        {200, 200, 300, 300, -1, 0, 0, 0},
        {100, 0, 100, 99, -1, 0, 0, 0},
        {99, 0, 99, 99, 99, 0, 99, 99},
        {99, 120, 99, -20, 99, 0, 99, 99},
        {-50, -50, 150, 150, 0, 0, 99, 99},
        {-5, 0, 10, 7, 0, 2, 10, 7}, // 7 * 5 / 15 truncates to 2
        {-5, 7, 10, 0, 0, 5, 10, 0}, // -7 * 5 / 15 truncates toward zero to -2
        {10, 7, -5, 0, 10, 7, 0, 2}, // the end outside is clipped whichever comes first
        {50, 50, 50, 50, 50, 50, 50, 50},
        {0, 99, 99, 0, 0, 99, 99, 0},
    };
    for (const Case& c : cases) {
        clear_planes();
        line_abs(st, int16_t(c.x1), int16_t(c.y1), int16_t(c.x2), int16_t(c.y2));
        if (c.rx1 >= 0) ref.line(c.rx1, c.ry1, c.rx2, c.ry2);
        EXPECT_EQ(difference(), "") << c.x1 << "," << c.y1 << " - " << c.x2 << "," << c.y2;
        EXPECT_EQ(st.CurrentPosition, (Point16{int16_t(c.x2), int16_t(c.y2)}));
    }
}

TEST_F(LineTest, OriginAndWindowCornerPlaceTheLine) {
    st.ClipWindow = {10, 20, 200, 200};
    st.Origin = {100, 50};
    line_abs(st, 10, 20, 12, 20);
    EXPECT_EQ(set_pixels(0), row(50, {100, 101, 102}));
}

TEST_F(LineTest, ZoomTwo) {
    ASSERT_TRUE(use_zoom(st, 2));
    clear_planes();
    line_abs(st, -10, 50, 110, 50);
    EXPECT_EQ(set_pixels(0), span(25, 0, 49));
    clear_planes();
    line_abs(st, 0, 0, 1, 1);
    EXPECT_EQ(set_pixels(0), row(0, {0}));
    clear_planes();
    line_abs(st, 0, 0, 3, 0);
    EXPECT_EQ(set_pixels(0), row(0, {0, 1}));
}

TEST_F(LineTest, RelativeFormsAndMoves) {
    move_abs(st, 10, 10);
    move_rel(st, 5, -3);
    EXPECT_EQ(st.CurrentPosition, (Point16{15, 7}));
    EXPECT_TRUE(set_pixels(0).empty());
    line_rel(st, 4, 0);
    EXPECT_EQ(set_pixels(0), span(7, 15, 19));
    EXPECT_EQ(st.CurrentPosition, (Point16{19, 7}));
    // 16-bit wrap of the current position.
    move_abs(st, 32767, -32768);
    move_rel(st, 1, -1);
    EXPECT_EQ(st.CurrentPosition, (Point16{-32768, 32767}));
    line_abs(st, -32768, 0, 32767, 0);
    EXPECT_EQ(st.CurrentPosition, (Point16{32767, 0}));
}

TEST_F(LineTest, XorSharedVertexEndsUnchanged) {
    set_mode(true);
    move_abs(st, 10, 10);
    line_rel(st, 20, 0);
    line_rel(st, 0, 20);
    EXPECT_FALSE(pixel(0, 30, 10));
    EXPECT_TRUE(pixel(0, 29, 10));
    EXPECT_TRUE(pixel(0, 30, 11));
    line_abs(st, 10, 10, 30, 10);
    line_abs(st, 30, 10, 30, 30);
    EXPECT_TRUE(set_pixels(0).empty());
}

TEST_F(LineTest, DashedLines) {
    struct Case {
        int x1, y1, x2, y2;
        std::vector<std::pair<int, int>> want;
    };
    const Case cases[] = {
        {0, 0, 9, 0, row(0, {0, 1, 4, 5, 8, 9})},
        {9, 0, 0, 0, row(0, {0, 1, 4, 5, 8, 9})},
        {-6, 0, 9, 0, row(0, {0, 1, 4, 5, 8, 9})}, // the pattern starts at the clipped end
        {0, 0, 0, 0, row(0, {0})},
    };
    for (const Case& c : cases) {
        clear_planes();
        dashed_line_abs(st, int16_t(c.x1), int16_t(c.y1), int16_t(c.x2), int16_t(c.y2));
        EXPECT_EQ(set_pixels(0), c.want) << c.x1 << "," << c.y1 << " - " << c.x2 << "," << c.y2;
        EXPECT_EQ(st.CurrentPosition, (Point16{int16_t(c.x2), int16_t(c.y2)}));
    }
}

TEST_F(LineTest, DashesRestartAtEveryCall) {
    dashed_line_abs(st, 0, 0, 5, 0);
    dashed_line_rel(st, 6, 0);
    EXPECT_EQ(set_pixels(0), row(0, {0, 1, 4, 5, 6, 9, 10}));
    EXPECT_EQ(st.CurrentPosition, (Point16{11, 0}));
}

// An inverted window admits no point: the fast paths, which only compare and clamp, draw
// nothing either, and the position still moves.
TEST_F(LineTest, InvertedWindowDrawsNothing) {
    const Window16 windows[] = {{50, 0, 10, 99}, {0, 50, 99, 10}, {50, 50, 10, 10}};
    for (const Window16& w : windows) {
        st.ClipWindow = w;
        st.Origin = {300, 200};
        line_abs(st, 0, 30, 99, 30);
        line_abs(st, 30, 0, 30, 99);
        line_abs(st, 0, 0, 99, 70);
        dashed_line_abs(st, 0, 30, 99, 30);
        dashed_line_abs(st, 0, 0, 99, 99);
        EXPECT_TRUE(set_pixels(0).empty())
            << w.xmin << "," << w.ymin << "," << w.xmax << "," << w.ymax;
        EXPECT_EQ(st.CurrentPosition, (Point16{99, 99}));
    }
}

// Lines between every two of the points on, just inside and just outside each edge of the window
// (and well inside and outside it), with the fast paths (a line inside the window skips the
// clipping loop) and then in the plain form, in XOR mode: the two leave the planes as they were
// only if they draw the same pixels.
TEST_F(LineTest, EndsAtTheWindowsEdgesAsThePlainForm) {
    st.ClipWindow = {100, 50, 499, 349};
    st.Origin = {20, 10};
    set_mode(true);
    const int16_t xs[] = {-5, 99, 100, 101, 300, 498, 499, 500, 700};
    const int16_t ys[] = {-5, 49, 50, 51, 200, 348, 349, 350, 500};
    for (int16_t x1 : xs)
        for (int16_t y1 : ys)
            for (int16_t x2 : xs)
                for (int16_t y2 : ys) {
                    set_planes(uint8_t(1 + (x1 + y2) % 7));
                    line_abs(st, x1, y1, x2, y2);
                    {
                        PlainPaths plain;
                        line_abs(st, x1, y1, x2, y2);
                    }
                    ASSERT_EQ(difference(), "")
                        << "(" << x1 << ", " << y1 << ") to (" << x2 << ", " << y2 << ")";
                }
}

// Whatever the ends, including ends more than 32767 apart whose differences wrap and whose
// clipping quotients overflow 16 bits, a line draws only inside its mapped window, never hangs
// and never writes elsewhere.
TEST_F(LineTest, AnyEndsStayInsideTheMappedWindow) {
    std::mt19937 rng(4242);
    auto any = [&] { return int16_t(uint16_t(rng())); };
    for (int i = 0; i < 300; ++i) {
        clear_planes();
        const int16_t x0 = int16_t(int(rng() % 60000) - 30000),
                      y0 = int16_t(int(rng() % 60000) - 30000);
        const int16_t w = int16_t(rng() % 640), h = int16_t(rng() % 400);
        st.ClipWindow = {x0, y0, int16_t(x0 + w), int16_t(y0 + h)};
        if (st.ClipWindow.xmax < x0 || st.ClipWindow.ymax < y0) continue;
        st.Origin = {int16_t(rng() % unsigned(640 - w)), int16_t(rng() % unsigned(400 - h))};
        set_mode(rng() & 1);
        for (int k = 0; k < 20; ++k) {
            const int16_t a = any(), b = any(), c = any(), d = any();
            if (k & 1)
                line_abs(st, a, b, c, d);
            else
                dashed_line_abs(st, a, b, c, d);
            // one end near the window, so that lines often cross it
            line_abs(st, int16_t(x0 + int(rng() % 700) - 30), int16_t(y0 + int(rng() % 500) - 30),
                     c, d);
        }
        for (int y = st.Origin.y; y <= st.Origin.y + h; ++y)
            for (int x = st.Origin.x; x <= st.Origin.x + w; ++x)
                memory[(uint32_t(kPlaneSegment[0]) << 4) + y * 80 + x / 8] &=
                    uint8_t(~(0x80 >> (x % 8)));
        ASSERT_TRUE(std::all_of(memory.begin(), memory.end(), [](uint8_t v) { return v == 0; }))
            << "round " << i;
    }
}

} // namespace
} // namespace pc98::testing
