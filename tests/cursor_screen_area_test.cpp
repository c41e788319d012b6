// save_screen_area and restore_screen_area: whole bytes, the WorkBuffer layout, one slot that is
// restored once, and the calls outside the documented limits.
#include <vector>

#include "cursor_support.h"

namespace pc98::testing {
namespace {

class ScreenAreaTest : public ScreenFixture {
  protected:
    void SetUp() override {
        give_work_buffer(kWorkSeg);
        fill_work_buffer(0xA5);
        random_screen(11);
    }
    std::vector<uint8_t> planes() const {
        std::vector<uint8_t> v;
        for (unsigned k = 0; k < 3; ++k) {
            const uint8_t* p = plane(platform, k);
            v.insert(v.end(), p, p + kPlaneBytes);
        }
        return v;
    }
    void set_planes(const std::vector<uint8_t>& v) {
        for (unsigned k = 0; k < 3; ++k)
            for (unsigned i = 0; i < kPlaneBytes; ++i)
                plane_bytes(k)[i] = v[k * kPlaneBytes + i];
    }
    // `after` with the bytes of columns bx0..bx1 (byte indices), rows y0..y1 taken from `at_save`.
    static std::vector<uint8_t> restored(std::vector<uint8_t> after,
                                         const std::vector<uint8_t>& at_save, int bx0, int bx1,
                                         int y0, int y1) {
        for (unsigned k = 0; k < 3; ++k)
            for (int y = y0; y <= y1; ++y)
                for (int b = bx0; b <= bx1; ++b) {
                    const unsigned i = k * kPlaneBytes + y * 80 + b;
                    after[i] = at_save[i];
                }
        return after;
    }
};

struct Area {
    int16_t x1, y1, x2, y2;
    // What is saved: byte columns and rows.
    int bx0, bx1, y0, y1_saved;
};

class ScreenAreaCase : public ScreenAreaTest, public ::testing::WithParamInterface<Area> {};

// Save, draw over the whole screen, restore: the saved bytes come back exactly and nothing else
// does; the copy lies in the WorkBuffer green plane first, and nothing beyond it is written.
TEST_P(ScreenAreaCase, SavesWholeBytesAndRestoresThemOnce) {
    const Area c = GetParam();
    const std::vector<uint8_t> at_save = planes();
    const std::vector<uint8_t> before = memory;
    save_screen_area(st, c.x1, c.y1, c.x2, c.y2);

    const int bpr = c.bx1 - c.bx0 + 1, rows = c.y1_saved - c.y0 + 1;
    const unsigned used = 3u * bpr * rows;
    const ScreenAreaSave& s = st.ScreenSave;
    EXPECT_EQ(s.saved, 0xFF);
    EXPECT_EQ(s.address, c.y0 * 80 + c.bx0);
    EXPECT_EQ(s.bytes_per_row, bpr);
    EXPECT_EQ(s.rows, rows);
    EXPECT_EQ(changed_outside(before, {work_range(used)}), "");
    unsigned n = 0;
    for (unsigned k : {2u, 1u, 0u})
        for (int y = c.y0; y <= c.y1_saved; ++y)
            for (int b = c.bx0; b <= c.bx1; ++b, ++n)
                ASSERT_EQ(work(n), at_save[k * kPlaneBytes + y * 80 + b]) << "WorkBuffer " << n;

    // Draw over everything, with a plane selection and write mode that must not matter.
    random_screen(12);
    st.PlaneSelect = 0x04;
    select_writers(st, WriteModeId::Xor);
    const std::vector<uint8_t> drawn = planes();
    restore_screen_area(st);
    EXPECT_EQ(s.saved, 0);
    EXPECT_TRUE(planes() == restored(drawn, at_save, c.bx0, c.bx1, c.y0, c.y1_saved));

    // Restored once: a second restore leaves a changed screen alone.
    random_screen(13);
    const std::vector<uint8_t> again = planes();
    restore_screen_area(st);
    EXPECT_TRUE(planes() == again);
}

INSTANTIATE_TEST_SUITE_P(
    Areas, ScreenAreaCase,
    ::testing::Values(Area{5, 0, 9, 0, 0, 1, 0, 0}, // columns 0 to 15
                      Area{7, 3, 7, 3, 0, 0, 3, 3}, // one byte per plane
                      Area{100, 200, 300, 250, 12, 37, 200, 250},
                      Area{633, 399, 639, 399, 79, 79, 399, 399}, // the last byte
                      Area{0, 0, 639, 67, 0, 79, 0, 67}, // full width, 68 rows: 16320 bytes
                      // Outside the limits. Off the screen: cut to the screen.
                      Area{-10, -5, 20, 3, 0, 2, 0, 3}, Area{600, 390, 700, 500, 75, 79, 390, 399},
                      // Larger than the WorkBuffer: the top rows that fit.
                      Area{0, 0, 639, 399, 0, 79, 0, 67},
                      Area{0, 100, 63, 399, 0, 7, 100, 399}, // 7200 bytes: fits in full
                      Area{-32768, 10, 32767, 200, 0, 79, 10, 77}));

TEST_F(ScreenAreaTest, SecondSaveReplacesTheFirst) {
    save_screen_area(st, 0, 0, 15, 3); // A
    random_screen(21);
    const std::vector<uint8_t> at_b = planes();
    save_screen_area(st, 320, 100, 335, 103); // B
    random_screen(22);
    const std::vector<uint8_t> drawn = planes();
    restore_screen_area(st);
    EXPECT_TRUE(planes() == restored(drawn, at_b, 40, 41, 100, 103)); // A's bytes stay drawn
    restore_screen_area(st);
    EXPECT_TRUE(planes() == restored(drawn, at_b, 40, 41, 100, 103));
}

TEST_F(ScreenAreaTest, RestoreWithNothingSavedChangesNothing) {
    const std::vector<uint8_t> before = memory;
    restore_screen_area(st);
    EXPECT_EQ(changed_outside(before, {}), "");
}

struct RefusedSave {
    const char* what;
    int16_t x1, y1, x2, y2;
    bool work_buffer;
};

class ScreenAreaRefused : public ScreenAreaTest,
                          public ::testing::WithParamInterface<RefusedSave> {};

// A refused save writes nothing anywhere and empties the slot: an earlier save is not restored
// over a screen that has changed since.
TEST_P(ScreenAreaRefused, SavesNothingAndEmptiesTheSlot) {
    const RefusedSave c = GetParam();
    save_screen_area(st, 8, 8, 23, 9);
    if (!c.work_buffer) give_work_buffer(0);
    const std::vector<uint8_t> before = memory;
    save_screen_area(st, c.x1, c.y1, c.x2, c.y2);
    EXPECT_EQ(st.ScreenSave.saved, 0);
    restore_screen_area(st);
    EXPECT_EQ(changed_outside(before, {}), "");
}

INSTANTIATE_TEST_SUITE_P(Limits, ScreenAreaRefused,
                         ::testing::Values(RefusedSave{"NoWorkBuffer", 0, 0, 15, 3, false},
                                           RefusedSave{"XOutOfOrder", 20, 0, 10, 3, true},
                                           RefusedSave{"YOutOfOrder", 0, 5, 15, 4, true},
                                           RefusedSave{"RightOfScreen", 640, 0, 700, 3, true},
                                           RefusedSave{"BelowScreen", 0, 400, 15, 410, true},
                                           RefusedSave{"LeftOfScreen", -20, 0, -1, 3, true}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST_F(ScreenAreaTest, RestoreAfterTheWorkBufferWentAwayWritesNothing) {
    save_screen_area(st, 0, 0, 15, 3);
    give_work_buffer(0);
    const std::vector<uint8_t> before = memory;
    restore_screen_area(st);
    EXPECT_EQ(st.ScreenSave.saved, 0);
    EXPECT_EQ(changed_outside(before, {}), "");
}

} // namespace
} // namespace pc98::testing
