// The text and bitmap entries through the binary far-call path give what the typed entries give.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "harness/session.h"
#include "pc98gfx/entries.h"
#include "tests/support/visible_planes.h"

namespace pc98::sim {
namespace {

// One driver session with a WorkBuffer and the sample texts and bitmap already in its host memory.
// Two of these built alike differ only in what is called on them afterwards, so each keeps its own
// pointers and state.
struct Host {
    Session s;
    FarPtr pstr, cstr, marker, bitmap;
    Host() {
        s.init_driver(0xA55A);
        DriverState& st = s.state();
        st.ClipWindow = {0, 0, 639, 399};
        const FarPtr work = s.host_alloc(kWorkBufferBytes);
        st.WorkBuffer = work;
        // Both pointers must lie in the one allocation: orientations that transform a bitmap build
        // their result in its halves.
        st.WorkBufferUpper = far_add(work, kWorkBufferUpperOffset);
        // The first byte is the length, 5; 0xC1 is drawn as 0x41, 'A', with an overline.
        pstr = s.host_bytes({5, 'T', 'e', 'x', 't', 0xC1});
        cstr = s.host_bytes({'A', 'b', 0x03, 'c', 0});
        // A text of length zero followed by 0xFF, the marker that arms the alternate symbols.
        marker = s.host_bytes({0x00, 0xFF});
        std::vector<uint8_t> bits;
        // Ten rows of three bytes. The multiplier is odd, so no byte value repeats; i = 7 gives
        // 270, stored as 14.
        for (int i = 0; i < 30; ++i)
            bits.push_back(uint8_t(i * 37 + 11));
        bitmap = s.host_bytes(bits);
    }
    std::vector<uint8_t> planes() const { return testing::visible_planes(s); }
};

TEST(TextFarCall, EveryTextAndBitmapEntryMatchesTheTypedCall) {
    Host far, typed;
    // The arguments hold the far host's pointers, while the direct call takes its pointers from
    // the host passed in.
    struct Step {
        const char* entry;
        std::vector<Arg> args;
        std::function<void(Host&)> direct;
    };
    // Order matters, as relative steps start where the step before left the position: 10, 30 moved
    // by 3, 20 gives 13, 50. Limit -5 converts no characters, yet the position still moves.
    // Orientation 0x0107 must act as 7, its low byte; that turn makes 23 + 1 = 24 rows of (9 >> 3)
    // + 1 = 2 bytes.
    const std::vector<Step> steps = {
        {"text_pstr_abs",
         {far.pstr, 10, 30},
         [](Host& h) { text_pstr_abs(h.s.state(), h.pstr, 10, 30); }},
        {"text_pstr_rel",
         {far.pstr, 3, 20},
         [](Host& h) { text_pstr_rel(h.s.state(), h.pstr, 3, 20); }},
        {"text_cstr_abs",
         {2, far.cstr, 200, 30},
         [](Host& h) { text_cstr_abs(h.s.state(), 2, h.cstr, 200, 30); }},
        {"text_cstr_rel",
         {-5, far.cstr, 1, 1},
         [](Host& h) { text_cstr_rel(h.s.state(), -5, h.cstr, 1, 1); }},
        {"sized_text_pstr_abs",
         {far.marker, 0, 0, 1},
         [](Host& h) { sized_text_pstr_abs(h.s.state(), h.marker, 0, 0, 1); }},
        {"sized_text_pstr_abs",
         {far.pstr, 40, 100, 1},
         [](Host& h) { sized_text_pstr_abs(h.s.state(), h.pstr, 40, 100, 1); }},
        {"sized_text_pstr_rel",
         {far.pstr, 0, 40, -2},
         [](Host& h) { sized_text_pstr_rel(h.s.state(), h.pstr, 0, 40, -2); }},
        {"sized_text_cstr_abs",
         {300, far.cstr, 300, 200, 3},
         [](Host& h) { sized_text_cstr_abs(h.s.state(), 300, h.cstr, 300, 200, 3); }},
        {"sized_text_cstr_rel",
         {1, far.cstr, -30, 50, 1},
         [](Host& h) { sized_text_cstr_rel(h.s.state(), 1, h.cstr, -30, 50, 1); }},
        {"put_bitmap",
         {far.bitmap, 10, 3, 5, 7, 23, 9, 0},
         [](Host& h) { put_bitmap(h.s.state(), h.bitmap, 10, 3, 5, 7, 23, 9, 0); }},
        {"put_bitmap",
         {far.bitmap, 24, 2, 30, 0, 23, 9, 0x0107},
         [](Host& h) { put_bitmap(h.s.state(), h.bitmap, 24, 2, 30, 0, 23, 9, 7); }},
        {"show_driver_id", {}, [](Host& h) { show_driver_id(h.s.state()); }},
    };
    for (const Step& step : steps) {
        const CallResult r = far.s.call(Session::entry_number(step.entry), step.args);
        // Stops at a refused call, since later steps build on its state.
        ASSERT_TRUE(r.ok) << step.entry << ": " << r.error;
        step.direct(typed);
        const DriverState &a = far.s.state(), &b = typed.s.state();
        EXPECT_EQ(a.CurrentPosition, b.CurrentPosition) << step.entry;
        EXPECT_EQ(a.alt_symbol_pending, b.alt_symbol_pending) << step.entry;
        // The length byte and all 255 character places, so leftovers of earlier texts must agree
        // too.
        EXPECT_EQ(std::vector<uint8_t>(a.TextBuffer, a.TextBuffer + 256),
                  std::vector<uint8_t>(b.TextBuffer, b.TextBuffer + 256))
            << step.entry;
        EXPECT_EQ(far.planes(), typed.planes()) << step.entry;
        EXPECT_EQ(far.s.read(a.WorkBuffer, kWorkBufferBytes),
                  typed.s.read(b.WorkBuffer, kWorkBufferBytes))
            << step.entry;
    }
    // Two blank screens would also have matched; 96000 is three planes of 640 x 400 / 8 bytes.
    EXPECT_NE(far.planes(), std::vector<uint8_t>(96000));
}

} // namespace
} // namespace pc98::sim
