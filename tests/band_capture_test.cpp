// capture_band: the merged one-bit band in the WorkBuffer, its descriptor, the rows off the
// screen, and the bytes it must leave alone.
#include <vector>

#include "cursor_support.h"

namespace pc98::testing {
namespace {

constexpr FarPtr kDescriptor{0x0010, 0x7000};

class BandTest : public ScreenFixture {
  protected:
    void SetUp() override {
        give_work_buffer(kWorkSeg);
        fill_work_buffer(0xA5);
    }
    Range descriptor_range() const {
        const uint32_t a = linear(kDescriptor);
        return {a, a + 6};
    }
    void expect_descriptor(uint16_t seg) {
        EXPECT_EQ(far_read16(platform, kDescriptor), 0);
        EXPECT_EQ(far_read16(platform, far_add(kDescriptor, 2)), seg);
        EXPECT_EQ(far_read16(platform, far_add(kDescriptor, 4)), 80);
    }
    // Band byte b of band row i, built pixel by pixel from the colours: set where not colour 0.
    uint8_t expected_band_byte(int screen_row, int b) {
        if (screen_row < 0 || screen_row > 399) return 0;
        uint8_t v = 0;
        for (int c = 0; c < 8; ++c)
            if (colour_at(b * 8 + c, screen_row) != 0) v = uint8_t(v | (0x80 >> c));
        return v;
    }
};

TEST_F(BandTest, MergesThePlanesOfOneRow) {
    plane_bytes(0)[10 * 80 + 0] = 0x81;
    plane_bytes(1)[10 * 80 + 1] = 0x0F;
    plane_bytes(2)[10 * 80 + 1] = 0xF0;
    capture_band(st, 10, 1, kDescriptor);
    expect_descriptor(kWorkSeg);
    EXPECT_EQ(work(0), 0x81);
    EXPECT_EQ(work(1), 0xFF);
    for (int b = 2; b < 80; ++b)
        ASSERT_EQ(work(b), 0) << b;
    EXPECT_EQ(work(80), 0xA5);
}

struct Band {
    const char* what;
    int16_t first, count;
    int rows; // band rows written (cleared, then copied where on the screen)
};

class BandCase : public BandTest, public ::testing::WithParamInterface<Band> {};

// On a random screen: every band byte against the per-pixel reference; nothing written beyond
// the band's bytes and the descriptor; the planes are only read.
TEST_P(BandCase, CopiesTheScreenRowsAndLeavesTheRestAlone) {
    const Band c = GetParam();
    random_screen(5);
    const std::vector<uint8_t> before = memory;
    capture_band(st, c.first, c.count, kDescriptor);
    expect_descriptor(kWorkSeg);
    EXPECT_EQ(changed_outside(before, {work_range(80u * c.rows), descriptor_range()}), "");
    for (int i = 0; i < c.rows; ++i)
        for (int b = 0; b < 80; ++b)
            ASSERT_EQ(work(i * 80 + b), expected_band_byte(c.first + i, b))
                << "band row " << i << " byte " << b;
}

INSTANTIATE_TEST_SUITE_P(
    Bands, BandCase,
    ::testing::Values(Band{"Row0", 0, 1, 1}, Band{"ThreeFrom9", 9, 3, 3},
                      Band{"FiveFrom398", 398, 5, 5}, // rows 398, 399, then three rows of 0
                      Band{"Largest", 0, 204, 204}, Band{"LargestToLastRow", 196, 204, 204},
                      Band{"HalfBelowScreen", 300, 204, 204},
                      // Outside the limits.
                      Band{"AboveScreen", -3, 5, 5},      // band rows 0 to 2 stay 0
                      Band{"BelowScreen", 400, 3, 3},     // all 0
                      Band{"FarBelow", 32767, 2, 2},      // all 0, no wrap
                      Band{"FarAbove", -32768, 204, 204}, // all 0
                      Band{"CountZero", 10, 0, 0},        // empty band
                      Band{"CountNegative", 10, -5, 0}, Band{"CountTooLarge", 10, 300, 204},
                      Band{"CountHuge", 0, 32767, 204}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(BandTest, RowsBelowTheScreenAreClearedNotLeftOver) {
    random_screen(6);
    capture_band(st, 0, 204, kDescriptor); // fills the band with screen data
    capture_band(st, 398, 5, kDescriptor);
    for (int i = 2 * 80; i < 5 * 80; ++i)
        ASSERT_EQ(work(i), 0) << i;
    EXPECT_EQ(work(5 * 80), expected_band_byte(5, 0)); // beyond the band: the earlier capture
}

TEST_F(BandTest, WithoutWorkBufferOnlyTheDescriptorIsWritten) {
    random_screen(8);
    give_work_buffer(0);
    const std::vector<uint8_t> before = memory;
    capture_band(st, 0, 10, kDescriptor);
    expect_descriptor(0); // 0000:0000: there is no image
    EXPECT_EQ(changed_outside(before, {descriptor_range()}), "");
}

} // namespace
} // namespace pc98::testing
