// The simulated host's stack: arguments pushed as one run and the return address stored at once
// must land exactly where pushes of one word each would, also where the stack wraps at the end
// of its segment. And the results of its calls: a reason only where a call was refused.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "harness/session.h"
#include "pc98gfx/entries.h"

namespace pc98 {
namespace {

using sim::Session;

std::vector<uint8_t> stack_segment(const Session& s) {
    return s.read({0, s.ss()}, 0x10000);
}

TEST(SessionStack, ABlockPushedAtOnceLiesAsItsWordsPushedOneByOne) {
    const uint16_t block[] = {0x1234, 0x8001, 0x00A5, 0x7E7E, 0xBEEF,
                              0x0102, 0xFEDC, 0x5AA5, 0x0F0F, 0x7001};
    // Blocks of every length up to the largest entry's and past it, at an ordinary SP, the exact
    // bottom, and SPs at which the block wraps to the segment's end.
    for (size_t n = 0; n <= std::size(block); ++n) {
        for (uint16_t sp :
             {uint16_t(0x0F00), uint16_t(2 * n), uint16_t(4), uint16_t(3), uint16_t(0)}) {
            Session run, single;
            run.set_sp(sp);
            single.set_sp(sp);
            run.push_block(block, n);
            for (size_t i = n; i-- > 0;) // the highest word first
                single.push(block[i]);
            EXPECT_EQ(run.sp(), single.sp()) << n << " words at SP " << sp;
            EXPECT_EQ(stack_segment(run), stack_segment(single)) << n << " words at SP " << sp;
        }
    }
}

// Runs `check` on a fresh Session with the driver initialised and SP at each of `sps`, with and
// without the write guard: unguarded, a call whose return address and arguments lie in one run
// is made in place, any other on the general path.
template <class Check> void at_each_sp(std::initializer_list<uint16_t> sps, Check check) {
    for (bool guarded : {true, false}) {
        for (uint16_t sp : sps) {
            SCOPED_TRACE(std::string(guarded ? "guarded" : "unguarded") + ", SP " +
                         std::to_string(sp));
            Session s;
            s.set_write_guard(guarded);
            ASSERT_TRUE(s.init_driver(0xA55A).call.ok);
            check(s, sp);
        }
    }
}

TEST(SessionStack, AFarCallWhoseReturnAddressWrapsReturnsLikeAnyOther) {
    at_each_sp({0x0F00, 4, 2, 1, 0}, [](Session& s, uint16_t sp) {
        ASSERT_EQ(s.call(entry_id::set_color, {5}).ok, true);
        s.set_sp(sp);
        const sim::CallResult r = s.far_call(s.code_segment(), s.entry_offset(entry_id::get_color));
        EXPECT_TRUE(r.ok) << r.error();
        EXPECT_EQ(r.al(), 5);
        EXPECT_EQ(s.sp(), sp);
        EXPECT_EQ(s.read16({uint16_t(sp - 4), s.ss()}), Session::kReturnIp);
        EXPECT_EQ(s.read16({uint16_t(sp - 2), s.ss()}), Session::kReturnCs);
    });
}

// set_clip_window's four words pushed from SP down, where they run to the segment's end exactly
// (SP 0: the last run the call reads in place), wrap past it (SP 2 to 6) or lie at its start
// with the return address wrapping (SP 8).
TEST(SessionStack, ArgumentsAtTheSegmentsEndAreReadAsPushed) {
    at_each_sp({0, 2, 6, 8, 0x0F00}, [](Session& s, uint16_t sp) {
        s.set_sp(sp);
        for (int16_t v : {-3, 7, 500, 300})
            s.push(uint16_t(v));
        const sim::CallResult r =
            s.far_call(s.code_segment(), s.entry_offset(entry_id::set_clip_window));
        EXPECT_TRUE(r.ok) << r.error();
        EXPECT_EQ(s.sp(), sp);
        EXPECT_EQ(s.state().ClipWindow, (Window16{-3, 7, 500, 300}));
    });
}

// A result that is ok has no reason; a refusal's reason goes with every copy of its result, and
// a copy of an ok result over it leaves none.
TEST(SessionResult, AReasonGoesWithItsResultOnly) {
    Session s;
    ASSERT_TRUE(s.init_driver(0xA55A).call.ok);
    ASSERT_TRUE(s.call(entry_id::set_color, {5}).ok);
    const sim::CallResult ok = s.call(entry_id::get_color);
    const sim::CallResult refused = s.far_call(s.code_segment(), 1); // no entry starts there
    EXPECT_TRUE(ok.ok);
    EXPECT_EQ(ok.ax, 5);
    EXPECT_EQ(ok.error(), "");
    ASSERT_FALSE(refused.ok);
    EXPECT_NE(refused.error().find("no entry of the driver starts at that offset"),
              std::string::npos)
        << refused.error();
    sim::CallResult copy = refused, assigned = ok;
    assigned = refused;
    for (const sim::CallResult* r : {&copy, &assigned}) {
        EXPECT_FALSE(r->ok);
        EXPECT_EQ(r->error(), refused.error());
    }
    assigned = ok;
    EXPECT_TRUE(assigned.ok);
    EXPECT_EQ(assigned.ax, 5);
    EXPECT_EQ(assigned.error(), "");
    const sim::CallResult moved = std::move(copy);
    EXPECT_EQ(moved.error(), refused.error());
}

} // namespace
} // namespace pc98
