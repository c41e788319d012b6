// The rectangle entries: clipping against the window, mapping, the three writers' planes and
// combining, and rectangles whose window maps off the screen.
#include <algorithm>

#include <gtest/gtest.h>

#include "pc98gfx/entries.h"
#include "raster_reference.h"
#include "raster_zoom_support.h"

namespace pc98::testing {
namespace {

class RectTest : public RasterFixture {
  protected:
    RectTest() { st.ClipWindow = {0, 0, 99, 99}; }
    // Pixels of plane k inside the rectangle, and whether every other pixel is clear.
    bool exactly(unsigned k, int x1, int y1, int x2, int y2) {
        for (int y = 0; y < 400; ++y)
            for (int x = 0; x < 640; ++x)
                if (pixel(k, x, y) != (x >= x1 && x <= x2 && y >= y1 && y <= y2)) return false;
        return true;
    }
    bool blank(unsigned k) { return set_pixels(k).empty(); }
};

TEST_F(RectTest, FillSetsTheSelectedPlanesOnly) {
    st.PlaneSelect = 5;
    fill_rect(st, 3, 2, 20, 4);
    EXPECT_TRUE(exactly(0, 3, 2, 20, 4));
    EXPECT_TRUE(exactly(2, 3, 2, 20, 4));
    EXPECT_EQ(set_pixels(0).size(), 54u);
    EXPECT_TRUE(blank(1));
}

TEST_F(RectTest, ClipsAgainstTheWindow) {
    struct Case {
        int x1, y1, x2, y2;
        int want_x1, want_y1, want_x2, want_y2; // want_x1 < 0: nothing drawn
    };
    const Case cases[] = {
        {-10, -10, 200, 5, 0, 0, 99, 5},
        {5, 0, 5, 3, 5, 0, 5, 3},
        {20, 2, 3, 4, -1, 0, 0, 0}, // corners in the wrong order are not exchanged
        {3, 4, 20, 2, -1, 0, 0, 0},
        {100, 0, 120, 10, -1, 0, 0, 0},
        {0, -20, 10, -1, -1, 0, 0, 0},
        {99, 99, 300, 300, 99, 99, 99, 99},
        {-32768, -32768, 32767, 32767, 0, 0, 99, 99},
    };
    for (const Case& c : cases) {
        clear_planes();
        fill_rect(st, int16_t(c.x1), int16_t(c.y1), int16_t(c.x2), int16_t(c.y2));
        if (c.want_x1 < 0)
            EXPECT_TRUE(blank(0)) << c.x1 << "," << c.y1 << "," << c.x2 << "," << c.y2;
        else
            EXPECT_TRUE(exactly(0, c.want_x1, c.want_y1, c.want_x2, c.want_y2))
                << c.x1 << "," << c.y1 << "," << c.x2 << "," << c.y2;
    }
}

TEST_F(RectTest, RowBytes) {
    st.PlaneSelect = 1;
    fill_rect(st, 8, 0, 23, 0);
    EXPECT_EQ(plane_bytes(0)[0], 0);
    EXPECT_EQ(plane_bytes(0)[1], 0xFF);
    EXPECT_EQ(plane_bytes(0)[2], 0xFF);
    EXPECT_EQ(plane_bytes(0)[3], 0);
    fill_rect(st, 3, 1, 5, 1);
    EXPECT_EQ(plane_bytes(0)[80], 0x1C);
}

TEST_F(RectTest, ClearWorksOnAllPlanesWhateverTheColour) {
    for (bool xor_mode : {false, true}) {
        set_mode(xor_mode);
        for (unsigned k = 0; k < 3; ++k)
            std::fill(plane_bytes(k), plane_bytes(k) + 32000, 0xFF);
        st.PlaneSelect = 2;
        clear_rect(st, 3, 0, 20, 0);
        for (unsigned k = 0; k < 3; ++k) {
            EXPECT_EQ(plane_bytes(k)[0], 0xE0);
            EXPECT_EQ(plane_bytes(k)[1], 0x00);
            EXPECT_EQ(plane_bytes(k)[2], 0x07);
            EXPECT_EQ(plane_bytes(k)[3], 0xFF);
            EXPECT_EQ(plane_bytes(k)[80], 0xFF);
        }
    }
}

TEST_F(RectTest, InvertTurnsColourCInto7MinusCAndTwiceRestores) {
    plane_bytes(0)[0] = 0xF0; // colour 1 on the left half of byte 0
    st.PlaneSelect = 0;       // ignored by invert_rect
    invert_rect(st, 0, 0, 7, 0);
    EXPECT_EQ(colour_at(0, 0), 6);
    EXPECT_EQ(colour_at(7, 0), 7);
    EXPECT_EQ(colour_at(8, 0), 0);
    invert_rect(st, 0, 0, 7, 0);
    EXPECT_EQ(colour_at(0, 0), 1);
    EXPECT_EQ(colour_at(7, 0), 0);
}

TEST_F(RectTest, XorFillTogglesTheSelectedPlanes) {
    set_mode(true);
    st.PlaneSelect = 3;
    plane_bytes(0)[0] = 0xFF;
    fill_rect(st, 0, 0, 15, 0);
    EXPECT_EQ(plane_bytes(0)[0], 0x00);
    EXPECT_EQ(plane_bytes(0)[1], 0xFF);
    EXPECT_EQ(plane_bytes(1)[0], 0xFF);
    fill_rect(st, 0, 0, 15, 0);
    EXPECT_EQ(plane_bytes(0)[0], 0xFF);
    EXPECT_EQ(plane_bytes(0)[1], 0x00);
}

TEST_F(RectTest, OriginMovesTheRectangle) {
    st.ClipWindow = {10, 20, 200, 200};
    st.Origin = {100, 50};
    fill_rect(st, 10, 20, 12, 21);
    EXPECT_TRUE(exactly(0, 100, 50, 102, 51));
}

TEST_F(RectTest, ZoomTwoMapsTheClippedCorners) {
    ASSERT_TRUE(use_zoom(st, 2));
    clear_planes();
    st.ClipWindow = {1, 1, 99, 99};
    st.Origin = {10, 10};
    fill_rect(st, 3, 2, 20, 4);
    EXPECT_TRUE(exactly(0, 11, 10, 19, 11));
}

// An inverted window admits no point: nothing is drawn by any of the three entries, although
// clamping into it would give corners that map left of or above the Origin.
TEST_F(RectTest, InvertedWindowDrawsNothing) {
    const Window16 windows[] = {{50, 0, 10, 99}, {0, 50, 99, 10}};
    for (const Window16& w : windows) {
        st.ClipWindow = w;
        st.Origin = {200, 200};
        fill_rect(st, 0, 0, 99, 99);
        invert_rect(st, 0, 0, 99, 99);
        clear_rect(st, 0, 0, 99, 99); // on a blank screen, checked below with a set pixel
        EXPECT_TRUE(blank(0) && blank(1) && blank(2));
        plane_bytes(0)[200 * 80 + 25] = 0xFF;
        clear_rect(st, 0, 0, 99, 99);
        EXPECT_EQ(plane_bytes(0)[200 * 80 + 25], 0xFF);
        plane_bytes(0)[200 * 80 + 25] = 0;
    }
}

// A window and Origin whose mapped extent leaves the screen: what falls on the screen is drawn,
// the rest is dropped, and nothing outside the visible plane bytes is written.
TEST_F(RectTest, MappedOffTheScreenIsCutToTheScreen) {
    struct Case {
        Point16 origin;
        int want_x1, want_y1, want_x2, want_y2;
    };
    const Case cases[] = {
        {{600, 380}, 600, 380, 639, 399}, {{-50, -60}, 0, 0, 49, 39}, {{-32768, 0}, -1, 0, 0, 0},
        {{32000, 32000}, -1, 0, 0, 0},    {{640, 0}, -1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        clear_planes();
        st.Origin = c.origin;
        fill_rect(st, 0, 0, 99, 99);
        invert_rect(st, 0, 0, 99, 99);
        invert_rect(st, 0, 0, 99, 99);
        clear_rect(st, 0, 0, 99, 99);
        fill_rect(st, 0, 0, 99, 99);
        ref.select = 0xFF;
        if (c.want_x1 >= 0) ref.rect(c.want_x1, c.want_y1, c.want_x2, c.want_y2, 0);
        EXPECT_EQ(difference(), "") << "origin " << c.origin.x << "," << c.origin.y;
    }
}

} // namespace
} // namespace pc98::testing
