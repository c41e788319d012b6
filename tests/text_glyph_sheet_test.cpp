// The glyph sheet: every glyph of the bitmap font (plain and with its overline), of the stroke
// font and of its alternate symbols, drawn through the entries and laid out in docs/glyphs.png.
// The test draws the sheet and compares it, pixel by pixel, with the checked-in PNG. Set
// PC98_WRITE_GLYPH_SHEET=1 to write the PNG from the current drawing instead (only on request,
// after looking at the result).
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <png.h>

#include "pc98gfx/entries.h"
#include "text_support.h"

namespace pc98 {
namespace {

constexpr int kSheetWidth = 768;
constexpr uint8_t kInk = 0, kPaper = 255, kGrid = 200;

struct Sheet {
    int height = 0;
    std::vector<uint8_t> px; // grey levels, kSheetWidth per row
    void grow(int h) {
        height += h;
        px.resize(size_t(height) * kSheetWidth, kPaper);
    }
    uint8_t& at(int x, int y) { return px[size_t(y) * kSheetWidth + size_t(x)]; }
};

class GlyphSheetTest : public testing::TextFixture {
  protected:
    static constexpr int16_t kAtX = 200, kAtY = 200; // where each glyph is drawn on the screen

    // Copies the screen area of w x h pixels whose corner lies (dx, dy) up and left of the
    // drawing point into the sheet cell at (cx, cy), magnified by `mag`, with a grid line around.
    void copy_cell(Sheet& s, int cx, int cy, int w, int h, int dx, int dy, int mag) {
        for (int y = 0; y < h * mag; ++y)
            for (int x = 0; x < w * mag; ++x) {
                const bool on = pixel(0, kAtX - dx + x / mag, kAtY - dy + y / mag);
                const bool edge = x == 0 || y == 0;
                s.at(cx + x, cy + y) = on ? kInk : edge ? kGrid : kPaper;
            }
        clear_planes();
    }

    Sheet draw_sheet() {
        whole_screen();
        Sheet s;
        // The bitmap font at three times its size: codes 0x20 to 0x7F, then 0xA0 to 0xFF.
        constexpr int kMag = 3, kCell = 16;
        s.grow(12 * kCell * kMag + 8);
        for (int i = 0; i < 192; ++i) {
            const uint8_t code = uint8_t(i < 96 ? 0x20 + i : 0xA0 + i - 96);
            text_pstr_abs(st, pstr(std::string(1, char(code))), kAtX, kAtY);
            copy_cell(s, (i % 16) * kCell * kMag, (i / 16) * kCell * kMag, kCell, kCell, 4, 12,
                      kMag);
        }
        // The stroke font at size 3 (single characters go to the stroke font, also at size 1
        // for codes up to 0x20; size 3 takes every code there), codes 0x00 to 0x7F.
        constexpr int kW = 64, kH = 44, kDx = 6, kDy = 32;
        int top = s.height;
        s.grow(11 * kH + 8);
        for (int c = 0; c < 128; ++c) {
            sized_text_pstr_abs(st, pstr(std::string(1, char(c))), kAtX, kAtY, 3);
            copy_cell(s, (c % 12) * kW, top + (c / 12) * kH, kW, kH, kDx, kDy, 1);
        }
        // The alternate symbols 0x00 to 0x1F at size 3, each armed by the marker.
        constexpr int kAltW = 96;
        top = s.height;
        s.grow(4 * kH);
        for (int c = 0; c < 32; ++c) {
            sized_text_pstr_abs(st, host({0x00, 0xFF}), 0, 0, 1);
            sized_text_pstr_abs(st, pstr(std::string(1, char(c))), kAtX, kAtY, 3);
            copy_cell(s, (c % 8) * kAltW, top + (c / 8) * kH, kAltW, kH, kDx, kDy, 1);
        }
        return s;
    }
};

std::string sheet_path() {
    return std::string(PC98_SOURCE_DIR) + "/docs/glyphs.png";
}

TEST_F(GlyphSheetTest, MatchesTheCheckedInSheet) {
    const Sheet s = draw_sheet();
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    if (const char* w = std::getenv("PC98_WRITE_GLYPH_SHEET"); w && std::string(w) == "1") {
        img.width = kSheetWidth;
        img.height = uint32_t(s.height);
        img.format = PNG_FORMAT_GRAY;
        ASSERT_TRUE(
            png_image_write_to_file(&img, sheet_path().c_str(), 0, s.px.data(), 0, nullptr));
        GTEST_SKIP() << "wrote " << sheet_path();
    }
    ASSERT_TRUE(png_image_begin_read_from_file(&img, sheet_path().c_str())) << img.message;
    img.format = PNG_FORMAT_GRAY;
    std::vector<uint8_t> golden(PNG_IMAGE_SIZE(img));
    ASSERT_TRUE(png_image_finish_read(&img, nullptr, golden.data(), 0, nullptr)) << img.message;
    ASSERT_EQ(int(img.width), kSheetWidth);
    ASSERT_EQ(int(img.height), s.height);
    for (size_t i = 0; i < golden.size(); ++i)
        ASSERT_EQ(golden[i], s.px[i]) << "first difference at sheet pixel (" << i % kSheetWidth
                                      << ", " << i / kSheetWidth << ")";
}

} // namespace
} // namespace pc98
