// Dot grids: counts and placement from the window's logical size, offsets, zoom factors, and
// steps, offsets and windows out of range.
#include <algorithm>

#include <gtest/gtest.h>

#include "pc98gfx/entries.h"
#include "raster_reference.h"
#include "raster_zoom_support.h"

namespace pc98::testing {
namespace {

using Pixels = std::vector<std::pair<int, int>>;

Pixels dots(std::initializer_list<int> xs, std::initializer_list<int> ys) {
    Pixels p;
    for (int y : ys)
        for (int x : xs)
            p.push_back({x, y});
    return p;
}

class GridTest : public RasterFixture {
  protected:
    GridTest() { st.PlaneSelect = 1; }
};

TEST_F(GridTest, DotsFromTheWindowsLogicalSize) {
    struct Case {
        Window16 window;
        Point16 origin;
        uint16_t step;
        Pixels want;
    };
    const Case cases[] = {
        {{0, 0, 35, 22}, {0, 0}, 10, dots({0, 10, 20, 30}, {0, 10, 20})},
        {{5, 5, 40, 27}, {100, 50}, 10, dots({100, 110, 120, 130}, {50, 60, 70})},
        {{0, 0, 5, 22}, {0, 0}, 10, dots({0}, {0, 10, 20})},
        {{10, 0, 5, 22}, {0, 0}, 10, {}},
        {{0, 10, 5, 2}, {0, 0}, 10, {}},
        {{0, 0, 35, 22}, {0, 0}, 0x8000, dots({0}, {0})}, // a large step: one dot
        {{0, 0, 35, 22}, {0, 0}, 0, {}},                  // step 0: nothing
    };
    for (const Case& c : cases) {
        clear_planes();
        st.ClipWindow = c.window;
        st.Origin = c.origin;
        draw_grid(st, c.step);
        EXPECT_EQ(set_pixels(0), c.want) << "step " << c.step;
    }
}

TEST_F(GridTest, OffsetGrid) {
    st.ClipWindow = {0, 0, 35, 22};
    draw_grid_offset(st, 10, 3, 4);
    EXPECT_EQ(set_pixels(0), dots({3, 13, 23, 33}, {4, 14}));
    clear_planes();
    draw_grid_offset(st, 10, 40, 4);
    draw_grid_offset(st, 10, 3, 23);
    draw_grid_offset(st, 10, -1, 4); // negative offsets: nothing
    draw_grid_offset(st, 10, 3, -32768);
    draw_grid_offset(st, 0, 3, 4);
    EXPECT_TRUE(set_pixels(0).empty());
    EXPECT_EQ(st.CurrentPosition, (Point16{0, 0}));
}

TEST_F(GridTest, ZoomTwo) {
    ASSERT_TRUE(use_zoom(st, 2));
    clear_planes();
    st.ClipWindow = {0, 0, 35, 22};
    draw_grid(st, 10);
    EXPECT_EQ(set_pixels(0), dots({0, 5, 10, 15}, {0, 5, 10}));
    clear_planes();
    draw_grid_offset(st, 10, 3, 4);
    EXPECT_EQ(set_pixels(0), dots({1, 6, 11, 16}, {2, 7}));
    clear_planes();
    st.ClipWindow = {0, 0, 12, 0};
    draw_grid(st, 3); // pixel step 1
    EXPECT_EQ(set_pixels(0), dots({0, 1, 2, 3, 4}, {0}));
}

// A step below ZoomFactor puts every dot on the first one; in XOR mode the dot toggles once per
// dot of the grid, so an even number of dots leaves it unchanged.
TEST_F(GridTest, AllDotsOnOnePixel) {
    ASSERT_TRUE(use_zoom(st, 2));
    clear_planes();
    struct Case {
        int16_t xmax;
        bool xor_mode, want;
    };
    const Case cases[] = {{3, false, true}, {3, true, false}, {2, true, true}, {0, true, true}};
    for (const Case& c : cases) {
        clear_planes();
        set_mode(c.xor_mode);
        st.ClipWindow = {0, 0, c.xmax, 0};
        draw_grid(st, 1);
        EXPECT_EQ(pixel(0, 0, 0), c.want) << c.xmax << (c.xor_mode ? " XOR" : " OR");
        EXPECT_EQ(set_pixels(0).size(), c.want ? 1u : 0u);
    }
}

// Windows far larger than the screen, and origins that put the grid partly or wholly off the
// screen: the dots on the screen are drawn, the others dropped, and the call ends quickly (it
// visits only the dots on the screen: a window of 65536 x 65536 units at step 1 would otherwise
// be 2^32 dots).
TEST_F(GridTest, HugeOrMisplacedWindowsStayOnTheScreen) {
    struct Case {
        Window16 window;
        Point16 origin;
        uint16_t step;
        int want_x0, want_y0, want_step; // dots from (want_x0, want_y0) to the screen's edges
    };
    const Case cases[] = {
        {{-32768, -32768, 32767, 32767}, {0, 0}, 1, 0, 0, 1},
        {{-32768, -32768, 32767, 32767}, {-100, -7}, 3, 2, 2, 3},
        {{0, 0, 30000, 30000}, {600, 390}, 7, 600, 390, 7},
        {{0, 0, 30000, 30000}, {-29000, -29000}, 2, 0, 0, 2},
        {{0, 0, 30000, 30000}, {-32768, -32768}, 2, -1, 0, 0}, // ends at -2768
        {{0, 0, 100, 100}, {-32768, 0}, 1, -1, 0, 0},          // wholly left of the screen
        {{0, 0, 100, 100}, {640, 0}, 1, -1, 0, 0},
    };
    for (const Case& c : cases) {
        clear_planes();
        st.ClipWindow = c.window;
        st.Origin = c.origin;
        draw_grid(st, c.step);
        ref.select = 1;
        if (c.want_x0 >= 0)
            for (int y = c.want_y0; y < 400; y += c.want_step)
                for (int x = c.want_x0; x < 640; x += c.want_step)
                    ref.plot(x, y);
        EXPECT_EQ(difference(), "") << "origin " << c.origin.x << "," << c.origin.y;
    }
}

} // namespace
} // namespace pc98::testing
