// Clipping of points and rectangles whose offset from the window's minimum corner does not fit a
// signed word: the point or corner is compared with the window itself, so a position more than
// 32767 units before xmin (or ymin) is never taken for one inside the window, and a dot never
// lands outside the mapped window.
#include <gtest/gtest.h>

#include "lines/lines.h"
#include "pc98gfx/entries.h"
#include "raster_reference.h"

namespace pc98::testing {
namespace {

using Pixels = std::vector<std::pair<int, int>>;

class WrappedOffsetTest : public RasterFixture {
  protected:
    WrappedOffsetTest() { st.PlaneSelect = 1; }
};

// A window at the top of the 16-bit range: a dot whose sum wraps past 32767 lies before ymin
// (xmin), and its 16-bit offset from ymin (xmin) would read as 80, inside the screen below the
// mapped window.
TEST_F(WrappedOffsetTest, DotBeyondTheWrapIsDropped) {
    struct Case {
        Window16 window;
        Point16 position;
        int16_t dx, dy;
        Pixels want;
    };
    const Case cases[] = {
        {{0, 32700, 99, 32767}, {10, 32760}, 0, 7, {{10, 67}}}, // (10, 32767): the last row
        {{0, 32700, 99, 32767}, {10, 32760}, 0, 20, {}},        // y wraps to -32756
        {{32700, 0, 32767, 99}, {32760, 10}, 7, 0, {{67, 10}}},
        {{32700, 0, 32767, 99}, {32760, 10}, 20, 0, {}}, // x wraps to -32756
        {{10000, 0, 10099, 99}, {-30000, 5}, 0, 0, {}},  // x - xmin = -40000
    };
    for (const Case& c : cases) {
        clear_planes();
        st.ClipWindow = c.window;
        st.CurrentPosition = c.position;
        lines::plot_cp_offset(st, c.dx, c.dy);
        EXPECT_EQ(set_pixels(0), c.want)
            << c.position.x << "," << c.position.y << " + " << c.dx << "," << c.dy;
    }
}

// A corner far before the window is moved to the window's edge, like any corner outside it.
TEST_F(WrappedOffsetTest, RectangleCornerFarBeforeTheWindowIsClamped) {
    st.ClipWindow = {10000, 20000, 10099, 20099};
    fill_rect(st, -30000, 20000, 10050, 20000);
    fill_rect(st, 10090, -20000, 10090, 20005);
    Pixels want;
    for (int x = 0; x <= 50; ++x)
        want.push_back({x, 0});
    want.push_back({90, 0});
    for (int y = 1; y <= 5; ++y)
        want.push_back({90, y});
    EXPECT_EQ(set_pixels(0), want);
}

} // namespace
} // namespace pc98::testing
