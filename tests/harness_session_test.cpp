// The simulated host's stack: arguments pushed as one run and the return address stored at once
// must land exactly where pushes of one word each would, also where the stack wraps at the end
// of its segment.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "harness/session.h"
#include "pc98gfx/entries.h"

namespace pc98 {
namespace {

using sim::Session;

std::vector<uint8_t> stack_segment(const Session& s) {
    return s.read({0, s.ss()}, 0x10000);
}

TEST(SessionStack, WordsPushedAsOneRunLieAsPushedOneByOne) {
    const uint32_t words[] = {0x1234, 0xFFFF8001, 0x00A5, 0x7E7E, 0xBEEF};
    // An ordinary SP, the exact bottom, and SPs at which the run wraps to the segment's end.
    for (uint16_t sp : {uint16_t(0x0F00), uint16_t(10), uint16_t(4), uint16_t(3), uint16_t(0)}) {
        Session run, single;
        run.set_sp(sp);
        single.set_sp(sp);
        run.push_words(words, std::size(words));
        for (uint32_t w : words)
            single.push(uint16_t(w));
        EXPECT_EQ(run.sp(), single.sp()) << sp;
        EXPECT_EQ(stack_segment(run), stack_segment(single)) << sp;
    }
}

TEST(SessionStack, AFarCallWhoseReturnAddressWrapsReturnsLikeAnyOther) {
    for (uint16_t sp : {uint16_t(0x0F00), uint16_t(2), uint16_t(1), uint16_t(0)}) {
        Session s;
        ASSERT_TRUE(s.init_driver(0xA55A).call.ok);
        ASSERT_EQ(s.call(8, {5}).ok, true); // set_color 5
        s.set_sp(sp);
        const sim::CallResult r = s.far_call(s.code_segment(), s.entry_offset(7)); // get_color
        EXPECT_TRUE(r.ok) << sp << ": " << r.error;
        EXPECT_EQ(r.al(), 5) << sp;
        EXPECT_EQ(s.sp(), sp);
        EXPECT_EQ(s.read16({uint16_t(sp - 4), s.ss()}), Session::kReturnIp) << sp;
        EXPECT_EQ(s.read16({uint16_t(sp - 2), s.ss()}), Session::kReturnCs) << sp;
    }
}

} // namespace
} // namespace pc98
