// The line, bold-line, grid, point-list and rectangle entries through the binary far-call path
// give what the typed entries give, at zoom factors 1 and 2 and in both write modes.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "harness/session.h"
#include "pc98gfx/entries.h"
#include "tests/support/visible_planes.h"

namespace pc98::sim {
namespace {

// A session with its display open and its clip window and origin set. Two of them built alike hold
// the same state and planes, so a later difference can only come from how the entries were called.
struct Host {
    Session s;
    // Points into the memory of this host's own session, so it must not be used with the other
    // host.
    FarPtr points;
    Host() {
        s.init_driver(0xA55A);
        // Room for the two values that open_display writes back: a word for the work segment and a
        // byte for the status.
        const FarPtr ws = s.host_alloc(2), status = s.host_alloc(1);
        EXPECT_TRUE(s.call(Session::entry_number("open_display"), {ws, 4, status}).ok);
        EXPECT_EQ(s.read8(status), 0);
        // The window reaches past the left and top edges of the screen but stops short of its
        // right and bottom edges, and the origin is not zero, so clipping and translation both
        // take part in the comparison.
        EXPECT_TRUE(s.call(Session::entry_number("set_clip_window"), {-20, -10, 600, 380}).ok);
        EXPECT_TRUE(s.call(Session::entry_number("set_origin"), {10, 5}).ok);
        // Five pairs of signed 16-bit words, low byte first: 100, 50; 1, 0; 0, 2; -3, -3; and 0,
        // 0. The bytes FD FF are -3. The count of 5 given to plot_points has to match.
        points = s.host_bytes(
            {100, 0, 50, 0, 1, 0, 0, 0, 0, 0, 2, 0, 0xFD, 0xFF, 0xFD, 0xFF, 0, 0, 0, 0});
    }
    std::vector<uint8_t> planes() const { return testing::visible_planes(s); }
};

TEST(LinesFarCall, EveryEntryMatchesTheTypedCall) {
    Host far, typed;
    struct Step {
        const char* entry;
        std::vector<Arg> args;
        // Gets the far pointer as a parameter, so that plot_points reads the list in the typed
        // host's memory and not the one in the far host's.
        std::function<void(DriverState&, FarPtr)> direct;
    };
    // The order matters, as each step works on the state left by those before it: the relative
    // entries start from the current position, and set_xor_mode and set_zoom switch the mode for
    // all the steps that follow them.
    const std::vector<Step> steps = {
        {"move_abs", {30, 40}, [](DriverState& st, FarPtr) { move_abs(st, 30, 40); }},
        {"move_rel", {-5, 7}, [](DriverState& st, FarPtr) { move_rel(st, -5, 7); }},
        {"line_rel", {200, 13}, [](DriverState& st, FarPtr) { line_rel(st, 200, 13); }},
        {"line_abs",
         {-50, 300, 700, -40},
         [](DriverState& st, FarPtr) { line_abs(st, -50, 300, 700, -40); }},
        {"line_abs", {5, 5, 5, 200}, [](DriverState& st, FarPtr) { line_abs(st, 5, 5, 5, 200); }},
        {"dashed_line_abs",
         {0, 100, 400, 180},
         [](DriverState& st, FarPtr) { dashed_line_abs(st, 0, 100, 400, 180); }},
        {"dashed_line_rel",
         {-30, 150},
         [](DriverState& st, FarPtr) { dashed_line_rel(st, -30, 150); }},
        {"bold_line_abs",
         {100, 100, 160, 130},
         [](DriverState& st, FarPtr) { bold_line_abs(st, 100, 100, 160, 130); }},
        {"bold_line_rel", {40, -40}, [](DriverState& st, FarPtr) { bold_line_rel(st, 40, -40); }},
        {"bold_line_rel", {0, 60}, [](DriverState& st, FarPtr) { bold_line_rel(st, 0, 60); }},
        {"fill_rect",
         {20, 20, 90, 60},
         [](DriverState& st, FarPtr) { fill_rect(st, 20, 20, 90, 60); }},
        {"invert_rect",
         {50, 10, 300, 40},
         [](DriverState& st, FarPtr) { invert_rect(st, 50, 10, 300, 40); }},
        {"clear_rect",
         {60, 30, 70, 200},
         [](DriverState& st, FarPtr) { clear_rect(st, 60, 30, 70, 200); }},
        {"draw_grid", {25}, [](DriverState& st, FarPtr) { draw_grid(st, 25); }},
        {"draw_grid_offset",
         {16, 3, 9},
         [](DriverState& st, FarPtr) { draw_grid_offset(st, 16, 3, 9); }},
        {"plot_points", {5, far.points}, [](DriverState& st, FarPtr p) { plot_points(st, 5, p); }},
        {"set_xor_mode", {}, [](DriverState& st, FarPtr) { set_xor_mode(st); }},
        {"set_zoom", {2}, [](DriverState& st, FarPtr) { set_zoom(st, 2); }},
        {"line_abs",
         {0, 0, 639, 399},
         [](DriverState& st, FarPtr) { line_abs(st, 0, 0, 639, 399); }},
        {"bold_line_abs",
         {300, 300, 300, 100},
         [](DriverState& st, FarPtr) { bold_line_abs(st, 300, 300, 300, 100); }},
        {"fill_rect",
         {-100, 100, 1000, 120},
         [](DriverState& st, FarPtr) { fill_rect(st, -100, 100, 1000, 120); }},
        {"draw_grid", {9}, [](DriverState& st, FarPtr) { draw_grid(st, 9); }},
        {"plot_points", {5, far.points}, [](DriverState& st, FarPtr p) { plot_points(st, 5, p); }},
        {"dashed_line_abs",
         {600, 0, 0, 380},
         [](DriverState& st, FarPtr) { dashed_line_abs(st, 600, 0, 0, 380); }},
    };
    for (const Step& step : steps) {
        const CallResult r = far.s.call(Session::entry_number(step.entry), step.args);
        // Stops at a failed far call, because the two hosts would be out of step from then on and
        // each later comparison would fail as well.
        ASSERT_TRUE(r.ok) << step.entry << ": " << r.error;
        EXPECT_TRUE(r.ok) << step.entry << ": " << r.error;
        step.direct(typed.s.state(), typed.points);
        // Compared after each step and not just at the end, so the first entry that differs is the
        // one named.
        EXPECT_EQ(far.s.state().CurrentPosition, typed.s.state().CurrentPosition) << step.entry;
        EXPECT_EQ(far.planes(), typed.planes()) << step.entry;
    }
    // Two blank screens would also be equal, so this makes sure something was drawn. The 96000
    // zero bytes are three planes of 640 * 400 / 8 = 32000 bytes.
    EXPECT_NE(far.planes(), std::vector<uint8_t>(96000));
}

} // namespace
} // namespace pc98::sim
