// The binary entry path: a host stack in simulated memory, far calls by offset, arguments
// unpacked in EntryTable order, argument bytes removed, results in AL, AX and DX:AX.
#include <set>

#include <gtest/gtest.h>

#include "frame/far_call.h"
#include "frame/image.h"
#include "harness/session.h"
#include "pc98gfx/entries.h"
#include "support/state_text.h"

namespace pc98::sim {
namespace {

// Calls the driver as a host does, with arguments pushed on a simulated stack and a far call to an
// offset in the code segment. Session::call checks the arguments against the entry and pushes
// them, while far_call leaves pushing to the test. SP is compared before and after because the
// driver removes the arguments itself: one word too many or too few would shift the host's stack.
TEST(FarCall, EveryEntryPopsItsReturnAddressAndArgumentBytes) {
    Session s;
    ASSERT_TRUE(s.init_driver(0xA55A).call.ok);
    FarPtr scratch = s.host_alloc(64);
    for (int i = 0; i < kEntryCount; ++i) {
        const EntryInfo& e = kEntryInfo[i];
        std::vector<Arg> args;
        for (const char* k = e.kinds; *k; ++k) {
            // Kinds d and o take a far pointer. They can share one scratch area because only the
            // stack balance is checked, not what the entries write.
            if (*k == 'd' || *k == 'o')
                args.push_back(scratch);
            else
                args.push_back(0);
        }
        const uint16_t before = s.sp();
        CallResult r = s.call(i, args);
        EXPECT_TRUE(r.ok) << e.name << ": " << r.error;
        EXPECT_EQ(s.sp(), before) << e.name;
    }
}

TEST(FarCall, EntryTableOffsetsAreDistinctAndDispatch) {
    Session s;
    std::set<uint16_t> seen;
    for (int i = 0; i < kEntryCount; ++i) {
        uint16_t off = s.entry_offset(i);
        EXPECT_TRUE(seen.insert(off).second) << "entry " << i << " shares offset " << off;
        // No entry has number -1, so a lookup that leaves the number unset fails the comparison.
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
    // This word lies where arguments would be; it must survive each refused call, in value and in
    // position.
    s.push(0x1111);
    const uint16_t pushed = s.sp();
    // Offsets 0x57 and 0x73 are the starts of the return stubs and the EntryTable, inside the
    // image but not callable. One byte past entry 7 shows that an offset must match exactly.
    for (uint16_t off : {uint16_t(frame::kInitDriverOffset), uint16_t(0x0057), uint16_t(0x0073),
                         uint16_t(s.entry_offset(7) + 1), uint16_t(0xFFFF)}) {
        CallResult r = s.far_call(s.code_segment(), off);
        EXPECT_FALSE(r.ok) << off;
        EXPECT_NE(r.error.find("no entry"), std::string::npos) << r.error;
        EXPECT_EQ(s.sp(), pushed);
    }
    // The offset is valid here, so the refusal comes from the segment alone.
    CallResult other = s.far_call(uint16_t(s.code_segment() + 1), s.entry_offset(7));
    EXPECT_FALSE(other.ok);
    EXPECT_EQ(s.sp(), pushed);
    EXPECT_EQ(s.read16({pushed, s.ss()}), 0x1111);
    EXPECT_EQ(testing::state_text(s.state()), before);
    EXPECT_TRUE(s.dos_log().empty() && s.bios_log().empty());
    // Refused calls pop nothing, so the test takes its own word off the stack.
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
    // The tag must be in the block before the call, since init_driver chooses its actions by it.
    s.write16(far_add(block, 6), 0xA55A);
    const uint16_t sp = s.sp();
    // The stack grows down, so pushing the segment first leaves the offset at the lower address,
    // the x86 order of a far pointer in memory. The driver removes these 4 bytes on return.
    s.push(block); // segment word, then offset word
    EXPECT_EQ(s.read16({s.sp(), s.ss()}), block.off);
    EXPECT_EQ(s.read16({uint16_t(s.sp() + 2), s.ss()}), block.seg);
    CallResult r = s.far_call(s.code_segment(), 0);
    ASSERT_TRUE(r.ok) << r.error;
    // 1193 paragraphs are 19088 bytes, enough to hold the 19057 bytes of the image.
    EXPECT_EQ(r.ax, 1193);
    EXPECT_EQ(s.sp(), sp);
    EXPECT_EQ(s.read16(block), 13);
}

} // namespace
} // namespace pc98::sim
