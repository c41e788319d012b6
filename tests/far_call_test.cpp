// The binary entry path: a host stack in simulated memory, far calls by offset, arguments
// unpacked in EntryTable order, argument bytes removed, results in AL, AX and DX:AX.
//
// FarCall.EveryEntryMatchesTheTypedCall runs one table of argument sets, at least one per entry,
// twice: as the host's far calls, and as calls of the typed entries whose arguments are made
// from the same words by the parameter types of the entry list (a byte parameter gets the low
// byte of its word). After every call the two machines' memories, states, results and outputs
// are the same.
#include <cstring>
#include <set>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "frame/far_call.h"
#include "frame/image.h"
#include "harness/session.h"
#include "pc98gfx/entries.h"
#include "support/first_difference.h"
#include "support/state_text.h"
#include "support/visible_planes.h"

namespace pc98::sim {
namespace {

// The typed entry `f` called with the words and far pointers of `args`, in order; the result in
// the registers a far call leaves it in.
template <class T> T typed_arg(const Arg& a) {
    if constexpr (std::is_same_v<T, FarPtr>)
        return a.ptr;
    else
        return T(a.word);
}

template <class R, class... P, size_t... I>
CallResult call_typed(R (*f)(DriverState&, P...), DriverState& st, const std::vector<Arg>& args,
                      std::index_sequence<I...>) {
    CallResult r;
    r.ok = args.size() == sizeof...(P);
    if (!r.ok) return r;
    if constexpr (std::is_void_v<R>) {
        f(st, typed_arg<P>(args[I])...);
    } else {
        const R v = f(st, typed_arg<P>(args[I])...);
        if constexpr (std::is_same_v<R, FarPtr>) {
            r.ax = v.off;
            r.dx = v.seg;
        } else {
            r.ax = v; // a byte result is compared as AL
        }
    }
    return r;
}

template <class R, class... P>
CallResult call_typed(R (*f)(DriverState&, P...), DriverState& st, const std::vector<Arg>& args) {
    return call_typed(f, st, args, std::index_sequence_for<P...>{});
}

#define PC98_TYPED_CALL(num, name, ...)                                                            \
    [](DriverState& st, const std::vector<Arg>& a) { return call_typed(&name, st, a); },
using TypedCall = CallResult (*)(DriverState&, const std::vector<Arg>&);
const TypedCall kTypedCalls[kEntryCount] = {PC98_ENTRY_LIST(PC98_TYPED_CALL)};
#undef PC98_TYPED_CALL

// The host data the `d` arguments of the table name, by index.
enum Data : int32_t { kPoints, kPstr, kCstr, kMarker, kBitmap };
// A placeholder for an `o` argument: every call gets a fresh zeroed area.
constexpr int32_t kOut = 0;

struct Host {
    Session s;
    std::vector<FarPtr> data;
    Host() {
        s.init_driver(0xA55A);
        std::vector<uint8_t> bits;
        for (int i = 0; i < 30; ++i)
            bits.push_back(uint8_t(i * 37 + 11));
        for (const std::vector<uint8_t>& bytes : std::vector<std::vector<uint8_t>>{
                 {100, 0, 50, 0, 1, 0, 0, 0, 0, 0, 2, 0, 0xFD, 0xFF, 0xFD, 0xFF, 0, 0, 0, 0},
                 {5, 'T', 'e', 'x', 't', 0xC1},
                 {'A', 'b', 0x03, 'c', 0},
                 {0x00, 0xFF},
                 bits})
            data.push_back(s.host_bytes(bytes));
    }
    // The whole memory without the host stack, which only the far calls use.
    std::vector<uint8_t> memory() {
        std::vector<uint8_t> m(s.machine().memory(), s.machine().memory() + kAddressSpaceSize);
        const uint32_t top = uint32_t(s.ss()) * 16 + s.stack_top();
        std::memset(m.data() + top - 256, 0, 256);
        return m;
    }
};

struct Step {
    const char* entry;
    std::vector<int32_t> args; // words; a `d` argument is a Data index, an `o` argument kOut
};

// Every entry at least once, a byte argument also with a high byte set, at zoom 1, 2 and 4 and in
// both write modes.
const Step kSteps[] = {
    {"get_color", {}},
    {"get_work_buffer", {}},
    {"open_display", {kOut, 4, kOut}},
    {"get_work_buffer", {}},
    {"get_screen_extent", {kOut, kOut}},
    {"set_clip_window", {-20, -10, 600, 380}},
    {"set_origin", {10, 5}},
    {"set_color", {0x0105}},
    {"get_color", {}},
    {"get_zoom", {}},
    {"move_abs", {30, 40}},
    {"move_rel", {-5, 7}},
    {"line_rel", {200, 13}},
    {"line_abs", {-50, 300, 700, -40}},
    {"line_abs", {5, 5, 5, 200}},
    {"dashed_line_abs", {0, 100, 400, 180}},
    {"dashed_line_rel", {-30, 150}},
    {"bold_line_abs", {100, 100, 160, 130}},
    {"bold_line_rel", {40, -40}},
    {"bold_line_rel", {0, 60}},
    {"fill_rect", {20, 20, 90, 60}},
    {"invert_rect", {50, 10, 300, 40}},
    {"clear_rect", {60, 30, 70, 200}},
    {"draw_grid", {25}},
    {"draw_grid_offset", {16, 3, 9}},
    {"plot_points", {5, kPoints}},
    {"save_draw_state", {}},
    {"set_color", {2}},
    {"set_origin", {0, 0}},
    {"restore_draw_state", {}},
    {"no_op_entry", {1, 0x8000, 0xFFFF}},
    {"set_clip_window", {0, 0, 639, 399}},
    {"oval_abs", {100, 100, 20, 20, 0}},
    {"oval_abs", {150, 100, 12, 12, 0xFF}},
    {"oval_abs", {350, 100, 6, 30, 0x0100}},
    {"oval_rel", {-20, 60, 9, 25, 1}},
    {"wide_line_abs", {50, 250, 250, 320, 9, 1}},
    {"wide_line_abs", {300, 250, 300, 350, 6, 0x0102}},
    {"wide_line_rel", {-40, -40, 5, 1}},
    {"wide_line_rel", {70, -25, 7, 0}},
    {"wide_arc", {500, 250, 560, 250, 500, 320, 40, 8}},
    {"wide_arc", {500, 250, 500, 300, 480, 200, 20, -3}},
    {"text_pstr_abs", {kPstr, 10, 30}},
    {"text_pstr_rel", {kPstr, 3, 20}},
    {"text_cstr_abs", {2, kCstr, 200, 30}},
    {"text_cstr_rel", {-5, kCstr, 1, 1}},
    {"sized_text_pstr_abs", {kMarker, 0, 0, 1}},
    {"sized_text_pstr_abs", {kPstr, 40, 100, 1}},
    {"sized_text_pstr_rel", {kPstr, 0, 40, -2}},
    {"sized_text_cstr_abs", {300, kCstr, 300, 200, 3}},
    {"sized_text_cstr_rel", {1, kCstr, -30, 50, 1}},
    {"put_bitmap", {kBitmap, 10, 3, 5, 7, 23, 9, 0}},
    {"put_bitmap", {kBitmap, 24, 2, 30, 0, 23, 9, 0x0107}},
    {"show_driver_id", {}},
    {"update_cursor", {0x0001, 16, 10}},
    {"set_cursor_shape", {0x0203, 4}},
    {"update_cursor", {0x0101, 100, 50}},
    {"update_cursor", {0x0100, 0, 0}},
    {"save_screen_area", {5, 0, 9, 1}},
    {"clear_rect", {0, 0, 639, 1}},
    {"restore_screen_area", {}},
    {"capture_band", {1, 2, kOut}},
    {"set_xor_highlight", {}},
    {"fill_rect", {0, 0, 100, 100}},
    {"set_xor_mode", {}},
    {"line_abs", {0, 399, 639, 0}},
    {"set_or_mode", {}},
    {"set_zoom", {2}},
    {"line_abs", {0, 0, 639, 399}},
    {"bold_line_abs", {300, 300, 300, 100}},
    {"fill_rect", {-100, 100, 1000, 120}},
    {"draw_grid", {9}},
    {"plot_points", {5, kPoints}},
    {"dashed_line_abs", {600, 0, 0, 380}},
    {"set_zoom", {4}},
    {"set_cursor_shape", {0x0100, -5}},
    {"update_cursor", {1, 40, 83}},
    {"get_zoom", {}},
    {"free_buffers", {}},
    {"alloc_buffers", {kOut, 2, kOut}},
    {"close_display", {}},
};

void every_entry_matches_the_typed_call(bool guarded) {
    Host far, typed;
    far.s.set_write_guard(guarded);
    ASSERT_EQ(far.data, typed.data);
    std::set<int> called;
    bool drew = false;
    for (const Step& step : kSteps) {
        const int entry = Session::entry_number(step.entry);
        ASSERT_GE(entry, 0) << step.entry;
        const char* kinds = kEntryInfo[entry].kinds;
        ASSERT_EQ(std::strlen(kinds), step.args.size()) << step.entry;
        called.insert(entry);
        std::vector<Arg> args;
        std::vector<FarPtr> outs;
        for (size_t k = 0; k < step.args.size(); ++k) {
            if (kinds[k] == 'd') {
                args.push_back(far.data.at(size_t(step.args[k])));
            } else if (kinds[k] == 'o') {
                const FarPtr a = far.s.host_alloc(16);
                ASSERT_EQ(typed.s.host_alloc(16), a);
                outs.push_back(a);
                args.push_back(a);
            } else {
                args.push_back(step.args[k]);
            }
        }
        const uint16_t sp = far.s.sp();
        const CallResult got = far.s.call(entry, args);
        ASSERT_TRUE(got.ok) << step.entry << ": " << got.error();
        EXPECT_EQ(far.s.sp(), sp) << step.entry;
        const CallResult want = kTypedCalls[entry](typed.s.state(), args);
        ASSERT_TRUE(want.ok) << step.entry;

        switch (kEntryInfo[entry].result) {
        case 'b':
            EXPECT_EQ(got.al(), want.al()) << step.entry;
            break;
        case 'w':
            EXPECT_EQ(got.ax, want.ax) << step.entry;
            break;
        case 'p':
            EXPECT_EQ(got.dx_ax(), want.dx_ax()) << step.entry;
            break;
        default:
            break;
        }
        EXPECT_EQ(testing::state_text(far.s.state()), testing::state_text(typed.s.state()))
            << step.entry;
        EXPECT_EQ(testing::first_difference(far.memory().data(), typed.memory().data()), "")
            << step.entry;
        EXPECT_EQ(far.s.console(), typed.s.console()) << step.entry;
        EXPECT_EQ(far.s.bios_log().size(), typed.s.bios_log().size()) << step.entry;
        EXPECT_EQ(far.s.dos_log().size(), typed.s.dos_log().size()) << step.entry;
        drew |= testing::visible_planes(far.s) != std::vector<uint8_t>(3 * 32000);
    }
    EXPECT_TRUE(drew);
    EXPECT_EQ(called.size(), size_t(kEntryCount)) << "an entry without a row in the table";
}

// Under the write guard every far call takes the general path; without it the calls whose
// arguments lie in one run of the stack are made in place.
TEST(FarCall, EveryEntryMatchesTheTypedCall) {
    every_entry_matches_the_typed_call(true);
}
TEST(FarCall, EveryEntryMatchesTheTypedCallMadeInPlace) {
    every_entry_matches_the_typed_call(false);
}

TEST(FarCall, EntryTableOffsetsAreDistinctAndDispatch) {
    Session s;
    std::set<uint16_t> seen;
    for (int i = 0; i < kEntryCount; ++i) {
        uint16_t off = s.entry_offset(i);
        EXPECT_TRUE(seen.insert(off).second) << "entry " << i << " shares offset " << off;
        int number = -1;
        EXPECT_EQ(frame::far_call_target(off, &number), frame::FarCallTarget::Entry);
        EXPECT_EQ(number, i);
    }
}

TEST(FarCall, OffsetsThatAreNoEntryAreRefusedAndChangeNothing) {
    Session s;
    s.init_driver(0xA55A);
    s.machine().clear_logs();
    const std::string before = testing::state_text(s.state());
    const uint16_t sp = s.sp();
    s.push(0x1111);
    const uint16_t pushed = s.sp();
    for (uint16_t off :
         {uint16_t(frame::kInitDriverOffset), frame::kReturnStubsOffset, frame::kEntryTableOffset,
          uint16_t(s.entry_offset(7) + 1), uint16_t(0xFFFF)}) {
        CallResult r = s.far_call(s.code_segment(), off);
        EXPECT_FALSE(r.ok) << off;
        EXPECT_NE(r.error().find("no entry"), std::string::npos) << r.error();
        EXPECT_EQ(s.sp(), pushed);
    }
    CallResult other = s.far_call(uint16_t(s.code_segment() + 1), s.entry_offset(7));
    EXPECT_FALSE(other.ok);
    EXPECT_EQ(s.sp(), pushed);
    EXPECT_EQ(s.read16({pushed, s.ss()}), 0x1111);
    EXPECT_EQ(testing::state_text(s.state()), before);
    EXPECT_TRUE(s.dos_log().empty() && s.bios_log().empty());
    s.set_sp(sp);
}

TEST(FarCall, ArgumentMismatchIsRefusedBeforeAnythingIsPushed) {
    Session s;
    const uint16_t sp = s.sp();
    EXPECT_FALSE(s.call(8, {}).ok);                  // set_color takes one word
    EXPECT_FALSE(s.call(8, {FarPtr{0, 0x1000}}).ok); // a word, not a far pointer
    EXPECT_FALSE(s.call(0, {1, 2, 3}).ok);           // open_display: far pointers 1 and 3
    EXPECT_FALSE(s.call(kEntryCount, {}).ok);
    EXPECT_EQ(s.sp(), sp);
}

TEST(FarCall, InitDriverThroughOffsetZeroWithAPushedFarPointer) {
    Session s;
    FarPtr block = s.host_alloc(10);
    s.write16(far_add(block, 6), 0xA55A);
    const uint16_t sp = s.sp();
    s.push(block); // segment word, then offset word
    EXPECT_EQ(s.read16({s.sp(), s.ss()}), block.off);
    EXPECT_EQ(s.read16({uint16_t(s.sp() + 2), s.ss()}), block.seg);
    CallResult r = s.far_call(s.code_segment(), 0);
    ASSERT_TRUE(r.ok) << r.error();
    EXPECT_EQ(r.ax, frame::driver_paragraphs());
    EXPECT_EQ(s.sp(), sp);
    EXPECT_EQ(s.read16(block), 13);
}

} // namespace
} // namespace pc98::sim
