// The arrow cursor: its shape over any background, its placement against the screen's edges,
// the save-under layout, and the show/hide lifecycle.
#include <array>
#include <cctype>
#include <string>
#include <vector>

#include "cursor/cursor.h"
#include "cursor_support.h"

namespace pc98::testing {
namespace {

// The arrow as it looks on the screen: X colour 7, o colour 0, . unchanged.
constexpr std::array<const char*, 15> kPicture = {
    "Xo......", "XXo.....", "XXXo....", "XXXXo...", "XXXXXo..", "XXXXXXo.", "XXXXXXXo", "XXXXoooo",
    "XXoXXo..", "XooXXo..", "o..oXXo.", "...oXXo.", "....oXXo", "....oXXo", "....oooo",
};

class ArrowTest : public ScreenFixture {
  protected:
    std::array<std::vector<uint8_t>, 3> background;

    void SetUp() override {
        random_screen(7);
        for (unsigned k = 0; k < 3; ++k)
            background[k].assign(plane_bytes(k), plane_bytes(k) + kPlaneBytes);
        st.ClipWindow = {100, 200, 739, 599}; // logical (100, 200) lands on the Origin
        // The arrow ignores PlaneSelect and WriteMode.
        st.PlaneSelect = 0x02;
        select_writers(st, WriteModeId::Xor);
    }
    void show_at_screen(int sx, int sy) {
        update_cursor(st, 1, int16_t(100 + sx), int16_t(200 + sy));
    }

    // The background with an arrow of `rows` rows drawn at (sx, sy).
    std::array<std::vector<uint8_t>, 3> with_arrow(int sx, int sy, int rows) const {
        auto want = background;
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < 8; ++c) {
                const int x = sx + c, off = (sy + r) * 80 + x / 8;
                const uint8_t bit = uint8_t(0x80 >> (x % 8));
                for (auto& p : want) {
                    if (kPicture[r][c] == 'X') p[off] |= bit;
                    if (kPicture[r][c] == 'o') p[off] &= uint8_t(~bit);
                }
            }
        return want;
    }
    void expect_planes(const std::array<std::vector<uint8_t>, 3>& want) {
        for (unsigned k = 0; k < 3; ++k)
            for (unsigned i = 0; i < kPlaneBytes; ++i)
                ASSERT_EQ(plane_bytes(k)[i], want[k][i])
                    << "plane " << k << " row " << i / 80 << " byte " << i % 80;
    }
};

struct Placement {
    int sx, sy;
    int rows, bytes_per_row;
};

class ArrowPlacement : public ArrowTest, public ::testing::WithParamInterface<Placement> {};

// Draw, check the picture, the save-under, and that hiding gives the background back exactly.
TEST_P(ArrowPlacement, DrawsShapeKeepsSaveUnderAndErasesExactly) {
    const Placement c = GetParam();
    show_at_screen(c.sx, c.sy);
    ASSERT_EQ(st.cursor_visible, 1);
    expect_planes(with_arrow(c.sx, c.sy, c.rows));

    const ArrowSaveUnder& a = st.ArrowSave;
    EXPECT_EQ(a.address, c.sy * 80 + c.sx / 8);
    EXPECT_EQ(a.rows, c.rows);
    EXPECT_EQ(a.bytes_per_row, c.bytes_per_row);
    unsigned n = 0;
    for (unsigned k : {2u, 1u, 0u}) // green, red, blue
        for (int r = 0; r < c.rows; ++r)
            for (int b = 0; b < c.bytes_per_row; ++b, ++n)
                ASSERT_EQ(a.saved[n], background[k][a.address + 80 * r + b]) << "saved byte " << n;

    update_cursor(st, 0, 0, 0);
    EXPECT_EQ(st.cursor_visible, 0);
    expect_planes(background);
}

INSTANTIATE_TEST_SUITE_P(
    Edges, ArrowPlacement,
    ::testing::Values(Placement{16, 10, 15, 1},   // on a byte boundary
                      Placement{19, 10, 15, 2},   // shifted by 3
                      Placement{631, 0, 15, 2},   // s = 7: the right byte is the row's last
                      Placement{632, 0, 15, 1},   // the last column that takes the arrow
                      Placement{0, 384, 15, 1},   // rows 384 to 398 in full
                      Placement{5, 390, 9, 2},    // rows 390 to 398
                      Placement{300, 398, 1, 2}), // row 398 only
    [](const auto& i) {
        return "At" + std::to_string(i.param.sx) + "x" + std::to_string(i.param.sy);
    });

struct Refused {
    const char* what;
    int16_t ox, oy; // Origin
    int16_t x, y;   // logical position; the ClipWindow minimum is (100, 200)
};

class ArrowRefused : public ArrowTest, public ::testing::WithParamInterface<Refused> {};

// A position that fails a test leaves the cursor hidden and the screen alone, and still removes
// the arrow drawn before.
TEST_P(ArrowRefused, StaysHiddenAndRemovesTheOldArrow) {
    const Refused c = GetParam();
    show_at_screen(40, 40);
    ASSERT_EQ(st.cursor_visible, 1);
    st.Origin = {c.ox, c.oy};
    update_cursor(st, 1, c.x, c.y);
    EXPECT_EQ(st.cursor_visible, 0);
    expect_planes(background);
}

INSTANTIATE_TEST_SUITE_P(
    Edges, ArrowRefused,
    ::testing::Values(Refused{"sx 633", 0, 0, 733, 200}, Refused{"sy 399", 0, 0, 100, 599},
                      Refused{"left of xmin", 0, 0, 99, 300}, Refused{"above ymin", 0, 0, 150, 199},
                      // A negative Origin gives a negative column or row: the arrow is dropped.
                      Refused{"negative sx", -3, 0, 100, 200},
                      Refused{"negative sy", 0, -1, 100, 200},
                      // sx + 7 would wrap past 32767 in a 16-bit sum and pass the test.
                      Refused{"column near 32767", 32762, 0, 100, 200},
                      // x - xmin wraps negative.
                      Refused{"offset wraps", 0, 0, -32768 + 99, 200}),
    [](const auto& info) {
        std::string s = info.param.what;
        for (char& ch : s)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return s;
    });

TEST_F(ArrowTest, SecondShowRestoresTheFirstBeforeDrawing) {
    // Overlapping positions: the second save-under must hold the background, not the first arrow.
    show_at_screen(100, 100);
    show_at_screen(103, 105);
    expect_planes(with_arrow(103, 105, 15));
    update_cursor(st, 0, 5, 5);
    expect_planes(background);
}

TEST_F(ArrowTest, HideWithNothingDrawnChangesNothing) {
    const std::vector<uint8_t> before = memory;
    update_cursor(st, 0, 100, 200);
    EXPECT_EQ(st.cursor_visible, 0);
    EXPECT_EQ(changed_outside(before, {}), "");
}

TEST_F(ArrowTest, OriginAndClipWindowPlaceTheTip) {
    // Only xmin and ymin count: the arrow may stand outside the window's other edges.
    st.ClipWindow = {-50, -20, -40, -10};
    st.Origin = {7, 3};
    update_cursor(st, 1, 0, 0); // offset (50, 20) from the window's minimum
    expect_planes(with_arrow(57, 23, 15));
}

} // namespace
} // namespace pc98::testing
