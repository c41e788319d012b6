// The viewport: clip window, origin, set_zoom with its ScaleTable builds, and the mapping rule,
// including the cases set_zoom and the mapping settle themselves (no table, zoom 0, a build
// larger than the block, offsets the block has no entry for).
#include <gtest/gtest.h>

#include "state/viewport.h"
#include "support/session_fixture.h"

namespace pc98 {
namespace {

class Viewport : public testing::BothPathsTest {
  protected:
    FarPtr ws = out(2), status = out(1);
    void open(uint16_t max_zoom) {
        run<&open_display>(ws, max_zoom, status);
        ASSERT_EQ(s.read8(status), 0);
    }
    uint16_t entry(uint32_t i) {
        return s.read16(state::scale_table_address(st.ScaleTable, uint16_t(i)));
    }
    void poke(uint32_t i, uint16_t v) {
        s.write16(state::scale_table_address(st.ScaleTable, uint16_t(i)), v);
    }
    Point16 map(int16_t x, int16_t y) { return state::map_point(st, x, y); }
};
INSTANTIATE_BOTH_PATHS(Viewport);

TEST_P(Viewport, WindowAndOriginAreStoredAsGiven) {
    run<&set_clip_window>(int16_t(500), int16_t(-3), int16_t(-400), int16_t(32767));
    run<&set_origin>(int16_t(-7), int16_t(1000));
    EXPECT_EQ(st.ClipWindow, (Window16{500, -3, -400, 32767}));
    EXPECT_EQ(st.Origin, (Point16{-7, 1000}));
}

struct MapCase {
    Window16 window;
    Point16 origin;
    uint16_t zoom;
    Point16 logical, pixel;
};

class MappingTest : public testing::SessionTest, public ::testing::WithParamInterface<MapCase> {};

TEST_P(MappingTest, Examples) {
    const MapCase c = GetParam();
    FarPtr ws = out(2), status = out(1);
    open_display(st, ws, 2, status);
    set_clip_window(st, c.window.xmin, c.window.ymin, c.window.xmax, c.window.ymax);
    set_origin(st, c.origin.x, c.origin.y);
    set_zoom(st, c.zoom);
    ASSERT_EQ(st.ZoomFactor, c.zoom);
    EXPECT_EQ(state::map_point(st, c.logical.x, c.logical.y), c.pixel);
}

INSTANTIATE_TEST_SUITE_P(
    Rule, MappingTest,
    ::testing::Values(MapCase{{100, 50, 729, 429}, {10, 20}, 1, {100, 50}, {10, 20}},
                      MapCase{{100, 50, 729, 429}, {10, 20}, 1, {729, 429}, {639, 399}},
                      MapCase{{-320, -200, 319, 199}, {0, 0}, 1, {0, 0}, {320, 200}},
                      MapCase{{0, 0, 1279, 799}, {0, 0}, 2, {1279, 799}, {639, 399}},
                      MapCase{{0, 0, 1279, 799}, {0, 0}, 2, {1, 1}, {0, 0}},
                      MapCase{{-100, 0, 1179, 799}, {5, 7}, 2, {-97, 2}, {6, 8}},
                      // 16-bit wrap of the offset and the sum
                      MapCase{{-32768, 0, 32767, 0}, {0, 0}, 1, {32767, 0}, {-1, 0}}));

TEST_P(Viewport, Zoom3BuildThenZoom2RebuildsOnlyItsOwnLength) {
    open(0);
    run<&set_zoom>(uint16_t(3));
    EXPECT_EQ(st.ScaleTableZoom, 3);
    EXPECT_EQ(run<&get_zoom>(), 3);
    for (uint32_t i = 0; i < 1920; ++i)
        ASSERT_EQ(entry(i), i / 3) << i;
    EXPECT_EQ(entry(1920), 1920) << "beyond L the allocation's index stays";
    // Back to 3 through 1: nothing is written.
    poke(5, 999);
    run<&set_zoom>(uint16_t(1));
    run<&set_zoom>(uint16_t(3));
    EXPECT_EQ(entry(5), 999);
    EXPECT_EQ(st.ZoomFactor, 3);
    run<&set_zoom>(uint16_t(2));
    for (uint32_t i = 0; i < 1280; ++i)
        ASSERT_EQ(entry(i), i / 2) << i;
    for (uint32_t i = 1280; i < 1920; ++i)
        ASSERT_EQ(entry(i), i / 3) << "stale entry " << i;
    // The mapping reads stale entries for offsets at or beyond L, as the table holds them.
    set_clip_window(st, 0, 0, 1919, 0);
    EXPECT_EQ(map(1500, 0).x, 500);
}

struct BuildCase {
    uint16_t zoom;
    uint32_t length;
};

class BuildLength : public testing::SessionTest, public ::testing::WithParamInterface<BuildCase> {};

TEST_P(BuildLength, FillsExactlyTheFirstLEntries) {
    const BuildCase c = GetParam();
    FarPtr ws = out(2), status = out(1);
    alloc_buffers(st, ws, 0, status); // 32776 entries
    set_zoom(st, c.zoom);
    auto entry = [&](uint32_t i) {
        return s.read16(state::scale_table_address(st.ScaleTable, uint16_t(i)));
    };
    EXPECT_EQ(entry(c.length - 1), (c.length - 1) / c.zoom);
    EXPECT_EQ(entry(c.length - c.zoom), (c.length - 1) / c.zoom);
    EXPECT_EQ(entry(c.length), c.length);
    EXPECT_EQ(entry(c.length / 2), (c.length / 2) / c.zoom);
}

INSTANTIATE_TEST_SUITE_P(Zooms, BuildLength,
                         ::testing::Values(BuildCase{2, 1280}, BuildCase{51, 32640},
                                           BuildCase{52, 32760}, BuildCase{60, 32760},
                                           BuildCase{100, 32700}, BuildCase{1000, 32000}));

TEST_P(Viewport, Zoom65535OnAFreshTableBuildsNothing) {
    open(0);
    const auto before = m.read_bytes(uint32_t(st.ScaleTable) << 4, 32776 * 2);
    run<&set_zoom>(uint16_t(65535));
    EXPECT_EQ(st.ZoomFactor, 65535);
    EXPECT_EQ(st.ScaleTableZoom, 0xFFFF);
    EXPECT_EQ(m.read_bytes(uint32_t(st.ScaleTable) << 4, 32776 * 2), before);
    set_clip_window(st, 10, 10, 100, 100);
    EXPECT_EQ(map(15, 17), (Point16{5, 7})) << "the allocation's identity entries";
}

TEST_P(Viewport, ZoomOneNeverTouchesTheTable) {
    run<&set_zoom>(uint16_t(1)); // no table at all
    EXPECT_EQ(st.ZoomFactor, 1);
    open(2);
    run<&set_zoom>(uint16_t(2));
    poke(7, 1234);
    run<&set_zoom>(uint16_t(1));
    EXPECT_EQ(entry(7), 1234);
    EXPECT_EQ(st.ScaleTableZoom, 2);
}

// Zoom 0 and any zoom without a table are ignored: ZoomFactor keeps its value.
TEST_P(Viewport, ZoomZeroAndZoomWithoutTableAreIgnored) {
    run<&set_zoom>(uint16_t(2));
    EXPECT_EQ(st.ZoomFactor, 1);
    EXPECT_EQ(st.ScaleTableZoom, 0xFFFF);
    open(2);
    run<&set_zoom>(uint16_t(2));
    run<&set_zoom>(uint16_t(0));
    EXPECT_EQ(st.ZoomFactor, 2);
    EXPECT_EQ(st.ScaleTableZoom, 2);
}

// A build longer than the block writes the block's entries and nothing else; offsets beyond the
// block map by division.
TEST_P(Viewport, BuildLargerThanTheBlockStaysInside) {
    open(2); // 1288 entries
    const uint32_t table = uint32_t(st.ScaleTable) << 4, bytes = 1288 * 2;
    const auto memory_before = m.read_bytes(0, kAddressSpaceSize);
    run<&set_zoom>(uint16_t(3)); // L = 1920
    const auto memory_after = m.read_bytes(0, kAddressSpaceSize);
    const uint32_t stack = uint32_t(s.ss()) << 4; // the binary path pushes on the host stack
    for (uint32_t a = 0; a < kAddressSpaceSize; ++a) {
        const bool in_table = a >= table && a < table + bytes;
        const bool in_stack = a >= stack && a < stack + s.stack_top();
        if (!in_table && !in_stack) {
            ASSERT_EQ(memory_after[a], memory_before[a]) << a;
        }
    }
    for (uint32_t i = 0; i < 1288; ++i)
        ASSERT_EQ(entry(i), i / 3) << i;
    EXPECT_EQ(st.ZoomFactor, 3);
    set_clip_window(st, 0, 0, 1919, 1199);
    EXPECT_EQ(map(1287, 1288), (Point16{429, 429}));
    EXPECT_EQ(map(1919, 1199), (Point16{639, 399}));
}

// restore_draw_state can bring back a zoom factor after the table is gone: the mapping then reads
// no memory and divides.
TEST_P(Viewport, MappingWithoutATableDividesByTheZoomFactor) {
    open(10);
    run<&set_zoom>(uint16_t(4));
    run<&save_draw_state>();
    run<&close_display>();
    run<&restore_draw_state>();
    ASSERT_EQ(st.ScaleTable, 0);
    ASSERT_EQ(st.ZoomFactor, 4);
    set_clip_window(st, 0, 0, 2559, 1599);
    EXPECT_EQ(map(2559, 1599), (Point16{639, 399}));
    EXPECT_EQ(map(3, 4), (Point16{0, 1}));
}

} // namespace
} // namespace pc98
