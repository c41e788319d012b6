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

} // namespace
} // namespace pc98
