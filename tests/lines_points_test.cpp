// plot_points and plot_cp_offset: dots at offsets from a base point, clipped and mapped one by
// one; CurrentPosition kept.
#include <algorithm>
#include <string>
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
    // Draws plot_points(count, at) in its plain form (fast paths off) and then as it is, from
    // the same memory; planes, the rest of memory and CurrentPosition must agree.
    void expect_plain_form(uint16_t count, FarPtr at, const std::string& label) {
        const std::vector<uint8_t> before = memory;
        const Point16 position = st.CurrentPosition;
        {
            PlainPaths plain;
            plot_points(st, count, at);
        }
        const std::vector<uint8_t> plain_memory = memory;
        memory = before;
        plot_points(st, count, at);
        ASSERT_EQ(first_difference(memory.data(), plain_memory.data()), "") << label;
        ASSERT_EQ(st.CurrentPosition, position) << label;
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
// planes, both modes; and dense lists whose dots all land. Planes and CurrentPosition must agree
// after every call.
TEST_F(PointsTest, BatchedDotsMatchThePlainForm) {
    std::mt19937 rng(8190), dense_rng(24);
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
        expect_plain_form(count, at, "list " + std::to_string(i));
        // Then, one time in four, a dense list with the same zoom, mode and planes: every dot
        // lands in a block of 24 x 3 pixels (the window widened to hold it), so that whole
        // groups of dots land and share bytes.
        if (dense_rng() % 4 != 0) continue;
        st.ClipWindow.xmax = int16_t(st.ClipWindow.xmin + 700);
        st.ClipWindow.ymax = int16_t(st.ClipWindow.ymin + 450);
        const int block_x = int(60 + dense_rng() % 500), block_y = int(60 + dense_rng() % 280);
        far_write16(platform, list, uint16_t(block_x - st.Origin.x + st.ClipWindow.xmin));
        far_write16(platform, far_add(list, 2),
                    uint16_t(block_y - st.Origin.y + st.ClipWindow.ymin));
        for (uint16_t k = 1; k < pairs; ++k) { // offsets in the block, never (0, 0)
            far_write16(platform, far_add(list, uint16_t(4 * k)), uint16_t(1 + dense_rng() % 23));
            far_write16(platform, far_add(list, uint16_t(4 * k + 2)), uint16_t(dense_rng() % 3));
        }
        expect_plain_form(pairs, list, "dense list " + std::to_string(i));
    }
}

// Lists whose dots lie on the edges of the window and of the screen, against the plain form:
// along each axis the offsets from the window's minimum 0, 1, the extent and one past it, and
// those whose pixels are -1, 0, 1, 638 or 398, the last column or row and one past it, every x
// with every y (each point once), in order (so that some groups of four land whole) and shuffled.
// The windows and Origins put the pixels' offsets before the window, after it, wrapping past 65535
// inside it, across a window of 65536 units, and beyond the window altogether.
TEST_F(PointsTest, ListsOnTheEdgesMatchThePlainForm) {
    struct Case {
        Window16 window;
        Point16 origin;
        const char* what;
    };
    const Case cases[] = {
        {{0, 0, 639, 399}, {0, 0}, "the screen"},
        {{0, 0, 1000, 1000}, {320, 200}, "Origin inside the screen"},
        {{-200, -100, 900, 600}, {-100, -50}, "Origin before the screen"},
        {{0, 0, 100, 100}, {600, 350}, "window ends past the screen"},
        {{0, 0, 100, 100}, {320, 200}, "window inside the screen"},
        {{0, 0, 639, 399}, {1, 1}, "Origin one pixel in"},
        {{-32768, -32768, 32766, 32766}, {5, 5}, "pixels wrap inside a window of 65535 units"},
        {{-32768, -32768, 32767, 32767}, {5, 5}, "window of 65536 units"},
        {{-32768, 0, 32767, 399}, {-300, 0}, "window of 65536 units, Origin before"},
        {{0, 0, 10, 10}, {700, 0}, "screen beyond the window's end"},
        {{0, 0, 10, 10}, {0, -700}, "screen before the window"},
        {{0, 0, 10, 10}, {-10, -10}, "the window's last offsets on pixel 0"},
    };
    std::mt19937 rng(640);
    for (const Case& c : cases) {
        st.ClipWindow = c.window;
        st.Origin = c.origin;
        auto edges = [](int16_t min, int16_t max, int16_t origin, int size) {
            const uint16_t extent = uint16_t(max - min), s = uint16_t(-origin);
            std::vector<int16_t> v;
            for (int u : {0, 1, int(extent), extent + 1})
                v.push_back(int16_t(uint16_t(min + u)));
            for (int pixel : {-1, 0, 1, size - 2, size - 1, size})
                v.push_back(int16_t(uint16_t(min + s + pixel)));
            return v;
        };
        const std::vector<int16_t> xs = edges(c.window.xmin, c.window.xmax, c.origin.x, 640),
                                   ys = edges(c.window.ymin, c.window.ymax, c.origin.y, 400);
        std::vector<std::pair<int16_t, int16_t>> points;
        for (int16_t x : xs)
            for (int16_t y : ys)
                points.emplace_back(x, y);
        std::sort(points.begin(), points.end()); // each point once: XOR must not cancel a dot
        points.erase(std::unique(points.begin(), points.end()), points.end());
        for (bool shuffled : {false, true}) {
            if (shuffled) std::shuffle(points.begin(), points.end(), rng);
            // The first point is the base; each other is written as its offset from it, except
            // those equal to it ((0, 0) would end the list).
            const auto [x0, y0] = points[0];
            far_write16(platform, list, uint16_t(x0));
            far_write16(platform, far_add(list, 2), uint16_t(y0));
            uint16_t count = 1;
            for (const auto& [x, y] : points) {
                if (x == x0 && y == y0) continue;
                far_write16(platform, far_add(list, uint16_t(4 * count)), uint16_t(x - x0));
                far_write16(platform, far_add(list, uint16_t(4 * count + 2)), uint16_t(y - y0));
                ++count;
            }
            for (uint8_t planes : {1, 7})
                for (bool xor_mode : {false, true}) {
                    clear_planes(); // so that a dot dropped shows in either mode
                    set_planes(planes);
                    set_mode(xor_mode);
                    expect_plain_form(count, list,
                                      std::string(c.what) + (shuffled ? ", shuffled" : "") +
                                          (xor_mode ? ", XOR" : ", OR") + ", planes " +
                                          std::to_string(planes));
                }
        }
    }
}

// One-dot calls (a count of at most 1), which the native build reads, clips, maps and writes in
// one step, against the plain form: the window's edges and one beyond on both axes, a window
// wider than 32767 units, inverted on either axis, Origins that put the pixel just off each
// screen edge (or wrap it past 32767), zoom 2, points at the end of their segment and in the
// top segments, where a run may wrap the megabyte; then random points, windows and Origins.
TEST_F(PointsTest, OneDotCallsMatchThePlainForm) {
    struct Case {
        Window16 window;
        Point16 origin;
        int16_t x, y;
        const char* what;
    };
    const Case cases[] = {
        {{10, 20, 30, 40}, {0, 0}, 10, 20, "minimum corner"},
        {{10, 20, 30, 40}, {0, 0}, 30, 40, "maximum corner"},
        {{10, 20, 30, 40}, {0, 0}, 9, 20, "left of xmin"},
        {{10, 20, 30, 40}, {0, 0}, 31, 40, "right of xmax"},
        {{10, 20, 30, 40}, {0, 0}, 10, 19, "above ymin"},
        {{10, 20, 30, 40}, {0, 0}, 30, 41, "below ymax"},
        {{-30000, -30000, 30000, 30000}, {320, 200}, 319, 199, "window wider than 32767"},
        {{-30000, -30000, 30000, 30000}, {320, 200}, 30000, -30000, "wide window, far corner"},
        {{-30000, 0, 30000, 399}, {0, 0}, -32768, 5, "far below a wide window"},
        {{30, 20, 10, 40}, {0, 0}, 20, 30, "inverted in x"},
        {{10, 40, 30, 20}, {0, 0}, 20, 30, "inverted in y"},
        {{0, 0, 1000, 1000}, {0, 0}, 639, 399, "last pixel of the screen"},
        {{0, 0, 1000, 1000}, {0, 0}, 640, 399, "one column beyond"},
        {{0, 0, 1000, 1000}, {0, 0}, 639, 400, "one row beyond"},
        {{0, 0, 1000, 1000}, {0, 0}, 0, 400, "one row beyond, column 0"},
        {{0, 0, 1000, 1000}, {-1, 0}, 0, 5, "Origin left of the screen"},
        {{0, 0, 1000, 1000}, {0, -1}, 5, 0, "Origin above the screen"},
        {{-100, -100, 32767, 32767}, {32700, 32700}, 32767, 32767, "pixel wraps past 32767"},
        {{0, 0, 639, 399}, {0, 0}, 7, 8, "inside, bit column 7"},
    };
    const FarPtr places[] = {list,
                             {0xFFFC, 0x3000},
                             {0xFFFD, 0x3000},
                             {0xFFFF, 0x3000},
                             {0x0000, 0xF000},
                             {0xFFFC, 0xEFFF},
                             {0xFFEC, 0xFFFF},
                             {0xFFF0, 0xFFFF},
                             {0x000D, 0xFFFF},
                             {0xFFFC, 0xFFFF}};
    const uint16_t counts[] = {1, 0, 0x8000};
    auto draw_at = [&](FarPtr at, int16_t x, int16_t y, uint16_t count, const std::string& what) {
        far_write16(platform, at, uint16_t(x));
        far_write16(platform, far_add(at, 2), uint16_t(y));
        expect_plain_form(count, at, what);
    };
    for (const Case& c : cases)
        for (uint16_t zoom : {1, 2})
            for (uint8_t planes : {0, 1, 5, 7, 0xFA}) // 0xFA: bits above plane 2 are no plane
                for (bool xor_mode : {false, true}) {
                    if (zoom == 1)
                        set_zoom(st, 1);
                    else
                        ASSERT_TRUE(use_zoom(st, zoom));
                    st.ClipWindow = c.window;
                    st.Origin = c.origin;
                    set_planes(planes);
                    set_mode(xor_mode);
                    draw_at(list, c.x, c.y, 1, c.what);
                }
    set_zoom(st, 1);
    st.ClipWindow = {0, 0, 639, 399};
    st.Origin = {0, 0};
    set_planes(7);
    for (const FarPtr& at : places)
        for (uint16_t count : counts)
            draw_at(at, 100, 306, count, // 306: both bytes of y non-zero
                    "at " + std::to_string(at.seg) + ":" + std::to_string(at.off));
    std::mt19937 rng(4);
    for (int i = 0; i < 500; ++i) {
        const int16_t xmin = int16_t(int(rng() % 200) - 100),
                      ymin = int16_t(int(rng() % 200) - 100);
        st.ClipWindow = {xmin, ymin, int16_t(xmin + int(rng() % 900)),
                         int16_t(ymin + int(rng() % 600))};
        if (rng() % 16 == 0) std::swap(st.ClipWindow.ymin, st.ClipWindow.ymax);
        st.Origin = {int16_t(int(rng() % 120) - 60), int16_t(int(rng() % 120) - 60)};
        set_mode(rng() & 1);
        set_planes(uint8_t(rng() % 8));
        const bool far_off = rng() % 32 == 0;
        draw_at(list, far_off ? int16_t(rng()) : int16_t(int(rng() % 1000) - 300),
                far_off ? int16_t(rng()) : int16_t(int(rng() % 700) - 200), counts[rng() % 3],
                "random " + std::to_string(i));
    }
}

#if !defined(PC98_SMALL_CODE) // the limits are the native build's
// The limits of the native one-dot calls, axis by axis, against every host coordinate: a
// coordinate lands when it lies in the window and its pixel (16-bit offset plus Origin) on the
// screen. Where they form one run, the limits hold exactly that run; else they are refused.
TEST(DotLimits, AxisHoldsExactlyTheCoordinatesThatLand) {
    struct Case {
        int16_t wmin, wmax, o;
        uint16_t pixels;
    };
    const Case cases[] = {
        {0, 639, 0, 640},
        {0, 1000, 0, 640},
        {10, 30, 0, 640},
        {-30000, 30000, 320, 640},
        {0, 399, -1, 400},
        {0, 399, 1, 400},
        {-32768, 32767, 0, 640},
        {-32768, 32766, 1, 640},
        {-32768, 32767, 1, 640},
        {-32768, 32767, 639, 640},
        {-32768, 32767, 640, 640},
        {-32768, 32767, -1, 640},
        {-100, 32767, 32700, 400},
        {0, 65535 - 32768 - 600, 600, 640},
        {30, 10, 0, 640},
        {5, 5, 634, 640},
        {5, 5, 640, 640},
        {0, 100, -200, 640},
        {-32768, -32768 + 65535 - 639, 639, 640},
    };
    for (const Case& c : cases) {
        const DotAxis a = dot_axis(c.wmin, c.wmax, c.o, c.pixels);
        const std::string label = std::to_string(c.wmin) + ".." + std::to_string(c.wmax) + " o " +
                                  std::to_string(c.o) + " / " + std::to_string(c.pixels);
        std::vector<int> lands; // the coordinates that land, in order
        for (int x = -32768; x <= 32767; ++x)
            if (x >= c.wmin && x <= c.wmax && uint16_t(x - c.wmin + c.o) < c.pixels)
                lands.push_back(x);
        const bool one_run =
            !lands.empty() && lands.back() - lands.front() + 1 == int(lands.size());
        ASSERT_EQ(a.one_run, one_run) << label;
        if (!one_run) continue;
        EXPECT_EQ(a.lo, lands.front()) << label;
        EXPECT_EQ(a.extent, lands.size() - 1) << label;
        EXPECT_EQ(a.pixel, uint16_t(a.lo - c.wmin + c.o)) << label;
    }
}
#endif

// One-dot calls against the plain form while the limits they keep go stale: each step draws a
// dot (so that the limits are worked out for the state as it is), then changes the state or the
// call in one way, and the next dot must be the plain form's. A dot drawn with the old limits
// would land elsewhere, or not at all, in every step.
TEST_F(PointsTest, OneDotLimitsFollowEveryChangeOfTheirState) {
    const FarPtr other{0x0010, 0x5000};      // another segment, same offset
    const FarPtr wrapping{0xFFFE, list.seg}; // the four bytes wrap in the segment
    far_write16(platform, other, 200), far_write16(platform, far_add(other, 2), 120);
    far_write16(platform, wrapping, 300), far_write16(platform, {0x0000, list.seg}, 140);
    struct Step {
        const char* what;
        void (*change)(DriverState&);
        FarPtr at{0x0010, 0x3000}; // list
    };
    const Step steps[] = {
        {"set_clip_window", [](DriverState& s) { set_clip_window(s, 0, 0, 99, 399); }},
        {"set_clip_window back", [](DriverState& s) { set_clip_window(s, 0, 0, 639, 399); }},
        {"set_origin", [](DriverState& s) { set_origin(s, 7, 3); }},
        {"set_origin off the screen", [](DriverState& s) { set_origin(s, 600, 0); }},
        {"set_origin back", [](DriverState& s) { set_origin(s, 0, 0); }},
        {"zoom 2", [](DriverState& s) { ASSERT_TRUE(use_zoom(s, 2)); }},
        {"set_zoom 1", [](DriverState& s) { set_zoom(s, 1); }},
        {"restore_draw_state",
         [](DriverState& s) {
             set_clip_window(s, 50, 20, 639, 399), set_origin(s, 5, 9), save_draw_state(s);
             set_clip_window(s, 0, 0, 639, 399), set_origin(s, 0, 0);
             plot_points(s, 1, {0x0010, 0x3000}); // the limits of this state, then the snapshot's
             restore_draw_state(s);
         }},
        {"ClipWindow written", [](DriverState& s) { s.ClipWindow.xmin = 90; }},
        {"ClipWindow inverted",
         [](DriverState& s) {
             s.ClipWindow = {200, 0, 0, 399};
         }},
        {"ClipWindow back",
         [](DriverState& s) {
             s.ClipWindow = {0, 0, 639, 399};
         }},
        {"Origin written", [](DriverState& s) { s.Origin.y = -2; }},
        {"Origin back",
         [](DriverState& s) {
             s.Origin = {0, 0};
         }},
        {"ZoomFactor written", [](DriverState& s) { s.ZoomFactor = 2; }},
        {"ZoomFactor back", [](DriverState& s) { s.ZoomFactor = 1; }},
        {"a window whose pixels wrap onto the screen twice",
         [](DriverState& s) {
             s.ClipWindow = {-32768, 0, 32767, 399}, s.Origin = {1, 0};
         }},
        {"window and Origin back",
         [](DriverState& s) {
             s.ClipWindow = {0, 0, 639, 399}, s.Origin = {};
         }},
        {"another segment", [](DriverState&) {}, other},
        {"an offset whose bytes wrap", [](DriverState&) {}, wrapping},
    };
    st.ClipWindow = {0, 0, 639, 399};
    set_planes(3);
    for (bool xor_mode : {false, true}) {
        set_mode(xor_mode);
        for (const Step& step : steps) {
            put_list({{100, 50}});
            plot_points(st, 1, list); // the limits of the state before the step
            step.change(st);
            expect_plain_form(1, step.at, step.what);
        }
    }
}

// The one-dot limits keep pointers into the machine's memory: a state moved to a platform with
// other memory draws into that memory from the first call on, and no more into the old one.
TEST_F(PointsTest, OneDotCallsFollowThePlatformsMemory) {
    st.ClipWindow = {0, 0, 639, 399};
    set_planes(1);
    put_list({{100, 50}});
    plot_points(st, 1, list); // the limits bound to the fixture's memory
    ASSERT_TRUE(pixel(0, 100, 50));
    std::vector<uint8_t> other = memory;
    Platform moved = platform;
    moved.memory = other.data();
    far_write16(moved, list, 120), far_write16(moved, far_add(list, 2), 60);
    const std::vector<uint8_t> before = memory;
    st.platform = &moved;
    plot_points(st, 1, list);
    st.platform = &platform;
    EXPECT_EQ(first_difference(memory.data(), before.data()), "");
    EXPECT_TRUE(plane(moved, 0)[60 * 80 + 120 / 8] & 0x80 >> (120 % 8));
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
