// The entry list as the host sees it: numbers, names and argument bytes.
#include <cstring>

#include <gtest/gtest.h>

#include "pc98gfx/entries.h"

namespace pc98 {
namespace {

TEST(EntryInfo, NumbersAndArgumentBytesAgreeWithKinds) {
    for (int i = 0; i < kEntryCount; ++i) {
        const EntryInfo& e = kEntryInfo[i];
        EXPECT_EQ(e.number, i);
        int bytes = 0;
        for (const char* k = e.kinds; *k; ++k)
            bytes += (*k == 'd' || *k == 'o') ? 4 : 2;
        EXPECT_EQ(bytes, e.arg_bytes) << e.name;
    }
    EXPECT_STREQ(kEntryInfo[28].name, "line_abs");
    EXPECT_STREQ(kEntryInfo[51].name, "capture_band");
    EXPECT_EQ(kEntryInfo[32].arg_bytes, 18);
}

// Every `o` argument has an area in the contract, and only those: a word, a status byte or the
// six bytes of a BandDescriptor, from its first byte on.
TEST(EntryInfo, ContractNamesAnAreaForEveryOutArgument) {
    for (const EntryInfo& e : kEntryInfo) {
        size_t outs = 0;
        for (const char* k = e.kinds; *k; ++k)
            if (*k == 'o') {
                ASSERT_LT(outs, 2u) << e.name;
                const uint16_t mask = e.contract.out_masks[outs++];
                EXPECT_TRUE(mask == 0x1 || mask == 0x3 || mask == 0x3F) << e.name;
            }
        for (; outs < 2; ++outs)
            EXPECT_EQ(e.contract.out_masks[outs], 0) << e.name;
    }
    // The text screen is cleared by opening and closing the display alone; BX is given up by
    // wide_line_rel alone.
    for (const EntryInfo& e : kEntryInfo) {
        const bool text =
            !std::strcmp(e.name, "open_display") || !std::strcmp(e.name, "close_display");
        EXPECT_EQ((e.contract.flags & kTextMemory) != 0, text) << e.name;
        EXPECT_EQ((e.contract.flags & kMayChangeBx) != 0, !std::strcmp(e.name, "wide_line_rel"))
            << e.name;
        EXPECT_EQ(e.contract.flags & kMayChangeCxDi, 0) << e.name;
    }
}

} // namespace
} // namespace pc98
