// The curve entries through the binary far-call path give what the typed entries give.
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "harness/session.h"
#include "pc98gfx/entries.h"
#include "tests/support/visible_planes.h"

namespace pc98::sim {
namespace {

// Draws the same curves in two identically prepared sessions, through numbered far calls in one
// and typed functions in the other, and compares position, planes and work buffer after each step.
// Each Host owns its Session, so neither side can see the other's drawing. Nothing is reset
// between steps: pixels and CurrentPosition carry over, so one mismatch can also fail later steps.
struct Host {
    Session s;
    Host() {
        s.init_driver(0xA55A);
        DriverState& st = s.state();
        st.ClipWindow = {0, 0, 639, 399};
        // Both work pointers address this one block, the upper one kWorkBufferUpperOffset bytes
        // in. The test reads kWorkBufferBytes back from its start, so the allocation must not be
        // smaller.
        const FarPtr work = s.host_alloc(kWorkBufferBytes);
        st.WorkBuffer = work;
        st.WorkBufferUpper = far_add(work, kWorkBufferUpperOffset);
    }
    std::vector<uint8_t> planes() const { return testing::visible_planes(s); }
};

TEST(CurvesFarCall, EveryCurveEntryMatchesTheTypedCall) {
    Host far, typed;
    // args holds the raw words for the far call, while direct repeats the call with the values the
    // entry should act on: 0x0102 in args pairs with mode 2.
    struct Step {
        const char* entry;
        std::vector<Arg> args;
        std::function<void(DriverState&)> direct;
    };
    // Order matters: the relative entries get no absolute point, so what they draw depends on the
    // steps before them.
    const std::vector<Step> steps = {
        {"oval_abs",
         {100, 100, 20, 20, 0},
         [](DriverState& st) { oval_abs(st, 100, 100, 20, 20, 0); }},
        {"oval_abs",
         {150, 100, 12, 12, 0xFF},
         [](DriverState& st) { oval_abs(st, 150, 100, 12, 12, 0xFF); }},
        {"oval_abs",
         {250, 100, 40, 10, 0},
         [](DriverState& st) { oval_abs(st, 250, 100, 40, 10, 0); }},
        // Only the low byte of the fill slot counts: 0x0100 is an outline.
        {"oval_abs",
         {350, 100, 6, 30, 0x0100},
         [](DriverState& st) { oval_abs(st, 350, 100, 6, 30, 0); }},
        {"oval_rel", {-20, 60, 9, 25, 1}, [](DriverState& st) { oval_rel(st, -20, 60, 9, 25, 1); }},
        {"wide_line_abs",
         {50, 250, 250, 320, 9, 1},
         [](DriverState& st) { wide_line_abs(st, 50, 250, 250, 320, 9, 1); }},
        // Mode 0x0102: the low byte 2, round ends.
        {"wide_line_abs",
         {300, 250, 300, 350, 6, 0x0102},
         [](DriverState& st) { wide_line_abs(st, 300, 250, 300, 350, 6, 2); }},
        {"wide_line_rel",
         {-40, -40, 5, 1},
         [](DriverState& st) { wide_line_rel(st, -40, -40, 5, 1); }},
        {"wide_line_rel",
         {70, -25, 7, 0},
         [](DriverState& st) { wide_line_rel(st, 70, -25, 7, 0); }},
        {"wide_arc",
         {500, 250, 560, 250, 500, 320, 40, 8},
         [](DriverState& st) { wide_arc(st, 500, 250, 560, 250, 500, 320, 40, 8); }},
        {"wide_arc",
         {500, 250, 500, 300, 480, 200, 20, -3},
         [](DriverState& st) { wide_arc(st, 500, 250, 500, 300, 480, 200, 20, -3); }},
    };
    for (const Step& step : steps) {
        const CallResult r = far.s.call(Session::entry_number(step.entry), step.args);
        // Stop at a failed call, before the typed session draws a curve the far one lacks.
        ASSERT_TRUE(r.ok) << step.entry << ": " << r.error;
        EXPECT_TRUE(r.ok) << step.entry << ": " << r.error;
        step.direct(typed.s.state());
        const DriverState &a = far.s.state(), &b = typed.s.state();
        EXPECT_EQ(a.CurrentPosition, b.CurrentPosition) << step.entry;
        EXPECT_EQ(far.planes(), typed.planes()) << step.entry;
        EXPECT_EQ(far.s.read(a.WorkBuffer, kWorkBufferBytes),
                  typed.s.read(b.WorkBuffer, kWorkBufferBytes))
            << step.entry;
    }
    // Two blank screens would also match, so require at least one nonzero byte among the 3 * 32000
    // plane bytes.
    EXPECT_NE(far.planes(), std::vector<uint8_t>(96000));
}

} // namespace
} // namespace pc98::sim
