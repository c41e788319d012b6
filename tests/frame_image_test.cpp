// The driver image as the host loads it: header bytes, notice, return stubs, EntryTable, the
// description pointer after relocation, and the size rule.
#include <string>

#include <gtest/gtest.h>

#include "frame/image.h"
#include "harness/session.h"

namespace pc98::sim {
namespace {

TEST(FrameImage, HeaderIsByteExact) {
    const auto& im = frame::kDriverImage;
    EXPECT_EQ(im.size(), 19057u);
    // Jump E9 D8 00 lands on 0xDB.
    EXPECT_EQ(im[0], 0xE9);
    EXPECT_EQ(3 + (im[1] | im[2] << 8), 0xDB);
    // Notice: 77 printable characters, CR, LF, '$'.
    for (int i = 0; i < 77; ++i) {
        EXPECT_GE(im[7 + i], 0x20) << i;
        EXPECT_LT(im[7 + i], 0x7F) << i;
    }
    EXPECT_EQ(im[7 + 77], 0x0D);
    EXPECT_EQ(im[7 + 78], 0x0A);
    EXPECT_EQ(im[7 + 79], '$');
    // Ten return stubs: CB, then CA n 00 for n = 2 .. 18.
    const std::vector<uint8_t> stubs(im.begin() + 0x57, im.begin() + 0x73);
    std::vector<uint8_t> want = {0xCB};
    for (uint8_t n = 2; n <= 18; n += 2)
        want.insert(want.end(), {0xCA, n, 0x00});
    EXPECT_EQ(stubs, want);
    // No EntryTable word points into the header.
    for (int i = 0; i < kEntryCount; ++i)
        EXPECT_GE(im[0x73 + 2 * i] | im[0x74 + 2 * i] << 8, 0xDB) << i;
}

TEST(FrameImage, LoadedDescriptionPointerReachesTheText) {
    for (uint16_t host : {0x100, 0x1234}) {
        SessionOptions o;
        o.host_data_paragraphs = host;
        Session s(o);
        const uint16_t cs = s.code_segment();
        FarPtr text{s.read16({3, cs}), s.read16({5, cs})};
        EXPECT_EQ(text.seg, cs + 863) << "relocated by the load segment";
        // The text lies inside the image.
        const uint32_t rel = linear(text) - (uint32_t(cs) << 4);
        EXPECT_LT(rel + 37, frame::kImageBytes);
        std::string got;
        for (uint8_t c; (c = s.read8(text)) != 0; text = far_add(text, 1))
            got += char(c);
        EXPECT_EQ(got, "NEC 9801 Graphics  640x400  16 Color");
    }
}

} // namespace
} // namespace pc98::sim
