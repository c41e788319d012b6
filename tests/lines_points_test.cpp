// plot_points and plot_cp_offset: dots at offsets from a base point, clipped and mapped one by
// one; CurrentPosition kept.
#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include "lines/lines.h"
#include "pc98gfx/entries.h"
#include "raster_reference.h"
#include "raster_zoom_support.h"
#include "support/plain_paths.h"

namespace pc98::testing {
namespace {

using Pixels = std::vector<std::pair<int, int>>;

class PointsTest : public RasterFixture {
  protected:
    const FarPtr list{0x0010, 0x3000};
    PointsTest() {
        st.ClipWindow = {0, 0, 99, 99};
        st.PlaneSelect = 1;
    }
    void put_list(std::initializer_list<std::pair<int, int>> pairs) {
        uint16_t off = 0;
        for (auto [x, y] : pairs) {
            far_write16(platform, far_add(list, off), uint16_t(x));
            far_write16(platform, far_add(list, uint16_t(off + 2)), uint16_t(y));
            off = uint16_t(off + 4);
        }
    }
};

TEST_F(PointsTest, CountAndEndPairDecideTheDots) {
    put_list({{50, 50}, {1, 0}, {0, 2}, {-3, -3}, {0, 0}, {5, 5}});
    struct Case {
        uint16_t count;
        Pixels want;
    };
    const Case cases[] = {
        {4, {{47, 47}, {50, 50}, {51, 50}, {50, 52}}},
        {6, {{47, 47}, {50, 50}, {51, 50}, {50, 52}}}, // the (0, 0) pair ends the list
        {2, {{50, 50}, {51, 50}}},
        {1, {{50, 50}}},
        {0, {{50, 50}}},      // a count below 1 acts like 1
        {0xFFFF, {{50, 50}}}, // -1
    };
    for (const Case& c : cases) {
        clear_planes();
        put_list({{50, 50}, {1, 0}, {0, 2}, {-3, -3}, {0, 0}, {5, 5}});
        st.CurrentPosition = {7, -9};
        plot_points(st, c.count, list);
        EXPECT_EQ(set_pixels(0), c.want) << "count " << c.count;
        EXPECT_EQ(st.CurrentPosition, (Point16{7, -9}));
    }
}

TEST_F(PointsTest, DotsOutsideTheWindowAreDropped) {
    put_list({{98, 50}, {1, 0}, {2, 0}, {-99, 0}, {-98, 0}, {0, 50}, {0, -51}});
    plot_points(st, 7, list);
    EXPECT_EQ(set_pixels(0), (Pixels{{0, 50}, {98, 50}, {99, 50}}));
}

TEST_F(PointsTest, ZoomTwoMapsEveryDot) {
    ASSERT_TRUE(use_zoom(st, 2));
    clear_planes();
    st.Origin = {5, 5};
    set_mode(true);
    put_list({{10, 10}, {1, 0}, {2, 0}});
    plot_points(st, 3, list);
    // (10, 10) twice in XOR: unchanged; (12, 10) once.
    EXPECT_EQ(set_pixels(0), (Pixels{{11, 10}}));
}

TEST_F(PointsTest, PlotCpOffsetClipsMapsAndKeepsPosition) {
    st.ClipWindow = {-20, -10, 20, 10};
    st.Origin = {300, 100};
    st.CurrentPosition = {5, 5};
    lines::plot_cp_offset(st, 15, 5);    // (20, 10): the corner, inside
    lines::plot_cp_offset(st, 16, 0);    // x beyond xmax
    lines::plot_cp_offset(st, -25, -15); // (-20, -10): the minimum corner, on the Origin
    lines::plot_cp_offset(st, -26, 0);   // x below xmin
    lines::plot_cp_offset(st, 0, 32767); // y wraps to -32764: below ymin
    EXPECT_EQ(set_pixels(0), (Pixels{{300, 100}, {340, 120}}));
    EXPECT_EQ(st.CurrentPosition, (Point16{5, 5}));
    st.ClipWindow = {20, 0, -20, 10}; // inverted: nothing
    lines::plot_cp_offset(st, 0, 0);
    EXPECT_EQ(set_pixels(0).size(), 2u);
}

// plot_points, which clips, maps and writes the dots of a list in one loop, against its plain
// form (plot_cp_offset per pair, the fast paths turned off) on random lists: long and short, with
// (0, 0) pairs and offsets that wrap, lists that wrap at the end of their segment, at zoom factors
// 1 to 3, with windows and origins that put dots off the screen, an inverted window, one to three
// planes, both modes. Planes and CurrentPosition must agree after every call.
TEST_F(PointsTest, BatchedDotsMatchThePlainForm) {
    std::mt19937 rng(8190);
    std::vector<uint8_t> plain_memory(memory.size());
    for (int i = 0; i < 300; ++i) {
        const uint16_t zoom = uint16_t(1 + rng() % 3);
        if (zoom == 1)
            set_zoom(st, 1);
        else
            ASSERT_TRUE(use_zoom(st, zoom));
        ASSERT_EQ(st.ZoomFactor, zoom);
        const int16_t xmin = int16_t(int(rng() % 200) - 100),
                      ymin = int16_t(int(rng() % 200) - 100);
        st.ClipWindow = {xmin, ymin, int16_t(xmin + int(rng() % 900)),
                         int16_t(ymin + int(rng() % 600))};
        if (rng() % 16 == 0) std::swap(st.ClipWindow.xmin, st.ClipWindow.xmax);
        st.Origin = {int16_t(int(rng() % 120) - 60), int16_t(int(rng() % 120) - 60)};
        st.CurrentPosition = {int16_t(rng()), int16_t(rng())};
        set_mode(rng() & 1);
        set_planes(uint8_t(rng() % 8));
        const uint16_t pairs = uint16_t(1 + rng() % 200);
        // Mostly in one run; sometimes across the end of its segment, where it wraps.
        const FarPtr at = rng() % 4 == 0 ? FarPtr{uint16_t(0xFFFF - rng() % 400), 0x3000} : list;
        for (uint16_t k = 0; k < pairs; ++k) {
            const bool far_off = rng() % 32 == 0, stop = rng() % 150 == 0;
            const int16_t x = stop      ? 0
                              : far_off ? int16_t(rng())
                                        : int16_t(int(rng() % 1000) - 300);
            const int16_t y = stop ? 0 : far_off ? int16_t(rng()) : int16_t(int(rng() % 700) - 200);
            far_write16(platform, far_add(at, uint16_t(4 * k)), uint16_t(x));
            far_write16(platform, far_add(at, uint16_t(4 * k + 2)), uint16_t(y));
        }
        const uint16_t count = uint16_t(rng() % 8 == 0 ? rng() : pairs);
        const std::vector<uint8_t> before = memory;
        const Point16 position = st.CurrentPosition;
        {
            PlainPaths plain;
            plot_points(st, count, at);
        }
        plain_memory = memory;
        memory = before;
        plot_points(st, count, at);
        ASSERT_EQ(first_difference(memory.data(), plain_memory.data()), "") << "list " << i;
        ASSERT_EQ(st.CurrentPosition, position) << "list " << i;
    }
}

// Counts above the 8190 pairs a list may hold are cut to 8190: the list is read no further, the
// call ends, and nothing outside the plane bytes is written. Here a list of 9000 non-zero pairs
// sits in its segment; the dots of pairs 8190 and on would fall on row 99.
TEST_F(PointsTest, CountAbove8190ReadsNoFurther) {
    const FarPtr big{0x0000, 0x4000};
    far_write16(platform, big, 0);
    far_write16(platform, far_add(big, 2), 0);
    for (uint16_t k = 1; k < 9000; ++k) {
        const bool late = k >= 8190;
        far_write16(platform, far_add(big, uint16_t(4 * k)), uint16_t(late ? 1 : k % 90 + 1));
        far_write16(platform, far_add(big, uint16_t(4 * k + 2)), uint16_t(late ? 99 : k / 90 % 90));
    }
    for (uint16_t count : {uint16_t(9000), uint16_t(32767)}) {
        plot_points(st, count, big);
        for (int x = 0; x < 100; ++x)
            ASSERT_FALSE(pixel(0, x, 99)) << "count " << count;
        EXPECT_TRUE(pixel(0, 1, 0));
    }
}

} // namespace
} // namespace pc98::testing
