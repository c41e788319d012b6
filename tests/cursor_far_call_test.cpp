// The cursor, screen-area and band entries through the host's binary far calls: arguments in
// EntryTable order, only the low byte of the show and style words, a far pointer to the host's
// BandDescriptor.
#include <vector>

#include <gtest/gtest.h>

#include "harness/session.h"
#include "pc98gfx/entries.h"
#include "tests/support/visible_planes.h"

namespace pc98::sim {
namespace {

class CursorFarCall : public ::testing::Test {
  protected:
    Session s;
    uint16_t work_segment = 0;

    void SetUp() override {
        ASSERT_TRUE(s.init_driver(0xA55A).call.ok);
        const FarPtr ws = s.host_alloc(2), status = s.host_alloc(1);
        ASSERT_TRUE(call("open_display", {ws, 4, status}).ok);
        ASSERT_EQ(s.read8(status), 0);
        work_segment = s.read16(ws);
        ASSERT_NE(work_segment, 0);
        ASSERT_TRUE(call("set_clip_window", {0, 0, 639, 399}).ok);
    }
    CallResult call(const char* name, std::initializer_list<Arg> args) {
        CallResult r = s.call(Session::entry_number(name), args);
        EXPECT_TRUE(r.ok) << name << ": " << r.error;
        EXPECT_TRUE(r.ok) << name << ": " << r.error;
        return r;
    }
    std::vector<uint8_t> planes() const { return testing::visible_planes(s); }
};

TEST_F(CursorFarCall, ShowAndStyleTestOnlyTheirLowByte) {
    call("update_cursor", {0x0100, 16, 10}); // low byte 0: hide
    EXPECT_EQ(s.state().cursor_visible, 0);
    call("update_cursor", {0x0001, 16, 10});
    EXPECT_EQ(s.state().cursor_visible, 1);
    EXPECT_EQ(s.plane(2)[10 * 80 + 2], 0x80); // the tip on the cleared screen
    call("set_cursor_shape", {0x0200, -5});   // low byte 0: still the arrow
    EXPECT_EQ(s.state().cursor_visible, 0);
    EXPECT_EQ(s.state().cursor_style, 0);
    EXPECT_EQ(s.state().cursor_size, -5);
    EXPECT_EQ(s.plane(2)[10 * 80 + 2], 0);
    call("set_cursor_shape", {0x0103, 4});
    EXPECT_EQ(s.state().cursor_style, 3);
    call("update_cursor", {1, 100, 50});
    EXPECT_EQ(s.plane(0)[46 * 80 + 12], 0x08); // the vertical bar at column 100
    call("update_cursor", {0, 0, 0});
    EXPECT_EQ(planes(), std::vector<uint8_t>(3 * 32000, 0));
}

TEST_F(CursorFarCall, ArrowAtZoomFourLandsAtAQuarterOfTheOffset) {
    call("set_clip_window", {-100, 0, 2459, 1599});
    call("set_origin", {3, 7});
    call("set_zoom", {4});
    call("update_cursor", {1, -100 + 40, 83}); // offsets 40 and 83: pixels 10 and 20
    EXPECT_EQ(s.state().ArrowSave.address, 27 * 80 + 1);
    EXPECT_EQ(s.state().ArrowSave.bytes_per_row, 2);
    EXPECT_EQ(s.plane(0)[27 * 80 + 1], 0x04); // the tip at column 13
}

TEST_F(CursorFarCall, SaveRestoreAndBandCapture) {
    call("fill_rect", {0, 0, 23, 1});
    call("save_screen_area", {5, 0, 9, 1});
    EXPECT_EQ(s.state().ScreenSave.bytes_per_row, 2);
    call("clear_rect", {0, 0, 639, 399});
    call("restore_screen_area", {});
    EXPECT_EQ(s.plane(1)[0], 0xFF);
    EXPECT_EQ(s.plane(1)[81], 0xFF);
    EXPECT_EQ(s.plane(1)[2], 0); // not saved

    const FarPtr band = s.host_alloc(6);
    call("capture_band", {1, 2, band});
    EXPECT_EQ(s.read16(band), 0);
    EXPECT_EQ(s.read16(far_add(band, 2)), work_segment);
    EXPECT_EQ(s.read16(far_add(band, 4)), 80);
    const std::vector<uint8_t> image = s.read({0, work_segment}, 160);
    EXPECT_EQ(image[0], 0xFF);
    EXPECT_EQ(image[1], 0xFF);
    EXPECT_EQ(image[2], 0);
    EXPECT_EQ(image[80], 0);
}

} // namespace
} // namespace pc98::sim
