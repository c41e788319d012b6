// init_driver: the three host_tag cases, the resize and the notice through DOS, the HostBlock
// replies, and the size in paragraphs.
#include <gtest/gtest.h>

#include "frame/image.h"
#include "harness/session.h"
#include "support/state_text.h"

namespace pc98::sim {
namespace {

// Runs the init_driver handshake with different host tags and checks the replies in the host's
// block against the DOS calls made on the way. The size, reply code and entry table come back for
// each tag, while the tag decides whether the colour count is written and whether the driver
// shrinks its memory block and prints its notice. Each case states those two choices separately,
// because 0xA55B asks for both.
struct TagCase {
    uint16_t tag;
    bool writes_count;
    bool resizes;
};

class InitDriverTag : public ::testing::TestWithParam<TagCase> {};

TEST_P(InitDriverTag, RepliesCountResizeAndNotice) {
    const TagCase c = GetParam();
    Session s;
    const std::string before = testing::state_text(s.state());
    // The second argument fills the colour count beforehand; 0x7777 still there afterwards means
    // the driver did not write it.
    Handshake h = s.init_driver(c.tag, 0x7777);
    ASSERT_TRUE(h.call.ok) << h.call.error();
    EXPECT_EQ(h.size, 1193);
    EXPECT_EQ(h.reply_code, 13);
    EXPECT_EQ(h.entry_table, (FarPtr{0x0073, s.code_segment()}));
    EXPECT_EQ(h.host_tag, c.tag);
    EXPECT_EQ(h.color_count, c.writes_count ? 16 : 0x7777);
    EXPECT_EQ(testing::state_text(s.state()), before) << "init_driver keeps the DriverState";
    if (c.resizes) {
        ASSERT_EQ(s.dos_log().size(), 2u);
        EXPECT_EQ(s.dos_log()[0].function, 0x4A);
        // DOS resizes the block whose segment is in ES, so the code segment must also be the start
        // of the driver's block.
        EXPECT_EQ(s.dos_log()[0].in.es, s.code_segment());
        EXPECT_EQ(s.dos_log()[0].in.bx, 1193);
        EXPECT_FALSE(s.dos_log()[0].out.carry);
        EXPECT_EQ(s.machine().blocks()[1].paragraphs, 1193);
        EXPECT_EQ(s.dos_log()[1].function, 0x09);
        EXPECT_EQ(s.dos_log()[1].in.ds, s.code_segment());
        EXPECT_EQ(s.dos_log()[1].in.dx, 0x0007);
        // DOS function 09h stops at '$' without printing it, so 79 characters appear: 77 of text,
        // then CR and LF.
        EXPECT_EQ(s.console(), std::string(frame::kNoticeText, 79));
    } else {
        EXPECT_TRUE(s.dos_log().empty());
        EXPECT_TRUE(s.console().empty());
    }
    EXPECT_TRUE(s.bios_log().empty());
}

// 0 and 0xA55C stand for unknown tags; the latter, one above a known tag, shows that the match is
// exact.
INSTANTIATE_TEST_SUITE_P(Tags, InitDriverTag,
                         ::testing::Values(TagCase{0xA55A, true, false},
                                           TagCase{0xA55B, true, true}, TagCase{0, false, true},
                                           TagCase{0xA55C, false, true}));

TEST(InitDriver, SecondCallRepeatsTheWorkAndResizeOutcomeIsIgnored) {
    SessionOptions o;
    o.load_paragraphs = 2000; // a loader that gave the driver more than it needs
    Session s(o);
    EXPECT_EQ(s.machine().blocks()[1].paragraphs, 2000);
    s.init_driver(0);
    EXPECT_EQ(s.machine().blocks()[1].paragraphs, 1193);
    // A chain DOS finds damaged refuses the resize; the handshake answers all the same.
    s.machine().damage_mcb_chain();
    Handshake h = s.init_driver(0xA55B);
    // The first call logged entries 0 and 1, its resize and its notice, so entry 2 is the resize
    // of the second call.
    EXPECT_TRUE(s.dos_log()[2].out.carry);
    EXPECT_EQ(h.size, 1193);
    EXPECT_EQ(h.reply_code, 13);
    // The notice appears twice: a refused resize does not stop the printing.
    EXPECT_EQ(s.console(),
              std::string(frame::kNoticeText, 79) + std::string(frame::kNoticeText, 79));
}

} // namespace
} // namespace pc98::sim
