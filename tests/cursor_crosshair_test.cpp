// The crosshair cursor and the cursor's style changes: two inverted bars with a gap at the centre,
// removed by drawing them again, always in the style and size they were drawn with.
#include <array>
#include <vector>

#include "cursor_support.h"

namespace pc98::testing {
namespace {

class CrosshairTest : public ScreenFixture {
  protected:
    std::vector<uint8_t> background;

    void SetUp() override {
        random_screen(3);
        background = memory;
        whole_screen();
    }
    // The background with the crosshair of pixel half-length h toggled at screen (x, y).
    std::vector<uint8_t> with_crosshair(std::vector<uint8_t> m, int x, int y, int h) const {
        auto toggle = [&](int px, int py) {
            for (unsigned k = 0; k < 3; ++k)
                m[uint32_t(kPlaneSegment[k]) * 16 + py * 80 + px / 8] ^= uint8_t(0x80 >> (px % 8));
        };
        for (int d = -h; d <= h; ++d)
            if (d != 0) {
                toggle(x, y + d);
                toggle(x + d, y);
            }
        return m;
    }
    void expect_memory(const std::vector<uint8_t>& want) {
        for (uint32_t a = 0; a < kAddressSpaceSize; ++a)
            ASSERT_EQ(memory[a], want[a]) << "linear address " << a;
    }
};

TEST_F(CrosshairTest, InvertsTwoBarsWithAGapAndRemovesThem) {
    set_cursor_shape(st, 1, 5);
    update_cursor(st, 1, 50, 40);
    EXPECT_EQ(st.cursor_visible, 1);
    EXPECT_EQ(st.cursor_x, 50);
    EXPECT_EQ(st.cursor_y, 40);
    expect_memory(with_crosshair(background, 50, 40, 5));
    // A second show removes the first crosshair before drawing the new one.
    update_cursor(st, 1, 52, 41);
    expect_memory(with_crosshair(background, 52, 41, 5));
    update_cursor(st, 0, 0, 0);
    EXPECT_EQ(st.cursor_visible, 0);
    expect_memory(background);
}

TEST_F(CrosshairTest, SizeZeroOrNegativeDrawsNothingButCountsAsShown) {
    for (int16_t size : {int16_t(0), int16_t(-4)}) {
        set_cursor_shape(st, 1, size);
        update_cursor(st, 1, 50, 40);
        EXPECT_EQ(st.cursor_visible, 1) << size;
        expect_memory(background);
        update_cursor(st, 0, 0, 0);
        EXPECT_EQ(st.cursor_visible, 0) << size;
        expect_memory(background);
    }
}

TEST_F(CrosshairTest, ViewportChangedWhileShownLeavesBothImages) {
    set_cursor_shape(st, 1, 3);
    update_cursor(st, 1, 50, 40);
    st.Origin = {100, 0};
    update_cursor(st, 0, 0, 0);
    expect_memory(with_crosshair(with_crosshair(background, 50, 40, 3), 150, 40, 3));
}

TEST_F(CrosshairTest, StyleChangeHidesTheArrowAndDrawsTheNewCrosshairLater) {
    update_cursor(st, 1, 200, 100); // the arrow
    ASSERT_EQ(st.cursor_visible, 1);
    set_cursor_shape(st, 1, 20);
    EXPECT_EQ(st.cursor_visible, 0);
    expect_memory(background);
    update_cursor(st, 1, 300, 200);
    expect_memory(with_crosshair(background, 300, 200, 20));
}

TEST_F(CrosshairTest, StyleChangeHidesTheCrosshairWithItsOldSize) {
    set_cursor_shape(st, 2, 10); // any style but 0 is the crosshair
    update_cursor(st, 1, 300, 200);
    set_cursor_shape(st, 0, 3);
    EXPECT_EQ(st.cursor_visible, 0);
    expect_memory(background);
    update_cursor(st, 1, 300, 200); // now an arrow
    EXPECT_EQ(st.ArrowSave.rows, 15);
}

TEST_F(CrosshairTest, BarsAreClippedToTheWindow) {
    st.ClipWindow = {0, 0, 52, 399};
    set_cursor_shape(st, 1, 5);
    update_cursor(st, 1, 50, 40);
    std::vector<uint8_t> want = with_crosshair(background, 50, 40, 5);
    for (int x = 53; x <= 55; ++x) // the horizontal bar ends at xmax
        for (unsigned k = 0; k < 3; ++k)
            want[uint32_t(kPlaneSegment[k]) * 16 + 40 * 80 + x / 8] ^= uint8_t(0x80 >> (x % 8));
    expect_memory(want);
    update_cursor(st, 0, 0, 0);
    expect_memory(background);
}

} // namespace
} // namespace pc98::testing
