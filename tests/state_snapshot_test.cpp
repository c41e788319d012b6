// The drawing-state snapshot and the queries.
#include <gtest/gtest.h>

#include "state/viewport.h"
#include "support/session_fixture.h"

namespace pc98 {
namespace {

// Checks that restore_draw_state puts back colour, zoom, position, clip window and origin from the
// last save, and what it recomputes or leaves alone. Each test sets state through the entries or
// directly in `st`, saves, disturbs it, restores and compares. Every test runs once with typed
// calls and once through the binary far-call path, on a fresh session.
class Snapshot : public testing::BothPathsTest {
  protected:
    void expect_state(uint8_t colour, uint8_t planes, uint16_t zoom, Point16 position,
                      Window16 window, Point16 origin) {
        EXPECT_EQ(run<&get_color>(), colour);
        EXPECT_EQ(st.PlaneSelect, planes);
        EXPECT_EQ(run<&get_zoom>(), zoom);
        EXPECT_EQ(st.CurrentPosition, position);
        EXPECT_EQ(st.ClipWindow, window);
        EXPECT_EQ(st.Origin, origin);
    }
};
INSTANTIATE_BOTH_PATHS(Snapshot);

TEST_P(Snapshot, RestoreRightAfterLoadGivesTheInitialState) {
    run<&set_color>(uint8_t(4));
    run<&set_clip_window>(int16_t(1), int16_t(2), int16_t(3), int16_t(4));
    st.CurrentPosition = {9, 9};
    run<&restore_draw_state>();
    expect_state(15, 7, 1, {0, 0}, {0, 0, 0, 0}, {0, 0});
}

TEST_P(Snapshot, RestoreBringsBackTheLastSave) {
    FarPtr ws = out(2), status = out(1);
    // The open has to come first: set_zoom ignores a zoom above 1 while there is no ScaleTable,
    // and the saved zoom would stay 1.
    run<&open_display>(ws, uint16_t(4), status);
    run<&set_zoom>(uint16_t(4));
    run<&set_color>(uint8_t(12));
    run<&set_clip_window>(int16_t(-5), int16_t(6), int16_t(700), int16_t(800));
    run<&set_origin>(int16_t(3), int16_t(-2));
    st.CurrentPosition = {11, -12};
    run<&save_draw_state>(); // overwritten by the next save
    // Only colour and origin differ between the two saves, so 13 and {4, 4} below tell the second
    // from the first, which held 12 and {3, -2}.
    run<&set_color>(uint8_t(13));
    run<&set_origin>(int16_t(4), int16_t(4));
    run<&save_draw_state>();
    run<&set_color>(uint8_t(3));
    run<&set_clip_window>(int16_t(0), int16_t(0), int16_t(1), int16_t(1));
    run<&set_origin>(int16_t(0), int16_t(0));
    run<&set_zoom>(uint16_t(1));
    st.CurrentPosition = {0, 0};
    run<&restore_draw_state>();
    expect_state(13, 3, 4, {11, -12}, {-5, 6, 700, 800}, {4, 4});
    // A restore leaves the snapshot: a second one gives the same state.
    run<&set_color>(uint8_t(1));
    run<&restore_draw_state>();
    expect_state(13, 3, 4, {11, -12}, {-5, 6, 700, 800}, {4, 4});
}

TEST_P(Snapshot, ColourPassesThroughTheMapInForceAtRestore) {
    run<&set_color>(uint8_t(9));
    run<&save_draw_state>();
    run<&set_xor_highlight>();
    run<&restore_draw_state>();
    EXPECT_EQ(st.CurrentColor, 15);
    EXPECT_EQ(st.PlaneSelect, 7);
    // The write mode is not restored: the save came before set_xor_highlight, yet Xor stays in
    // force.
    EXPECT_EQ(st.WriteMode, WriteModeId::Xor);
    // A snapshot taken in highlight mode holds 15.
    run<&set_color>(uint8_t(9));
    run<&save_draw_state>();
    run<&set_or_mode>();
    run<&restore_draw_state>();
    EXPECT_EQ(st.CurrentColor, 15);
    // The restore recomputes PlaneSelect, undoing the highlight's all-planes selection.
    run<&set_color>(uint8_t(2));
    run<&save_draw_state>();
    run<&set_xor_highlight>();
    run<&set_or_mode>();
    // Without this leftover 7, the 4 expected after the restore would not show a recomputation.
    ASSERT_EQ(st.PlaneSelect, 7);
    run<&restore_draw_state>();
    EXPECT_EQ(st.CurrentColor, 2);
    EXPECT_EQ(st.PlaneSelect, 4);
}

TEST_P(Snapshot, ZoomIsRestoredWithoutARebuild) {
    FarPtr ws = out(2), status = out(1);
    run<&open_display>(ws, uint16_t(3), status);
    run<&set_zoom>(uint16_t(3));
    run<&save_draw_state>();
    run<&set_zoom>(uint16_t(2));
    run<&restore_draw_state>();
    EXPECT_EQ(run<&get_zoom>(), 3);
    EXPECT_EQ(st.ScaleTableZoom, 2);
    // Entry 5 tells the builds apart: 5 / 2 = 2, where a zoom-3 build would hold 5 / 3 = 1.
    EXPECT_EQ(s.read16(state::scale_table_address(st.ScaleTable, 5)), 2) << "the zoom-2 build";
}

TEST_P(Snapshot, ScreenExtentIsConstantBeforeOpen) {
    FarPtr x = out(4), y = out(4);
    run<&get_screen_extent>(x, y);
    EXPECT_EQ(s.read16(x), 639);
    EXPECT_EQ(s.read16(y), 399);
    // out() presets all four bytes to 0xEE, so a write wider than 16 bits would show here.
    EXPECT_EQ(s.read8(far_add(x, 2)), 0xEE) << "two bytes each";
}

} // namespace
} // namespace pc98
