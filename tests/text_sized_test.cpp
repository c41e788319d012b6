// Sized text: the choice between the bitmap font and the stroke font, the stroke layout (advance,
// the comma's 9 units, stacked columns, overlines, symbols that end elsewhere), the alternate-
// symbol marker and its clearing, and sizes at the ends of the 16-bit range.
#include <array>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pc98gfx/entries.h"
#include "text/stroke_font.h"
#include "text_support.h"

namespace pc98 {
namespace {

using testing::Picture;
using testing::picture_diff;

class SizedTextTest : public testing::TextFixture {
  protected:
    SizedTextTest() { whole_screen(); }

    // The planes that `draw` leaves on a clear screen; the screen is cleared again afterwards and
    // CurrentPosition put back.
    Picture drawn_by(const std::function<void()>& draw) {
        const Point16 cp = st.CurrentPosition;
        clear_planes();
        draw();
        Picture p = screen();
        clear_planes();
        st.CurrentPosition = cp;
        return p;
    }
    // One stroke glyph of `table` (StrokeGlyphTable or AltSymbolTable) drawn step by step through
    // line_rel at scale s from (x, y).
    void glyph(uint16_t first_word, int16_t x, int16_t y, int16_t s) {
        st.CurrentPosition = {x, y};
        for (uint16_t w = first_word; text::StrokeGlyphData[w] != 0; ++w) {
            const text::StrokeStep step = text::decode_stroke_word(text::StrokeGlyphData[w]);
            if (step.pen_down)
                line_rel(st, int16_t(step.dx * s), int16_t(step.dy * s));
            else
                st.CurrentPosition = {int16_t(st.CurrentPosition.x + step.dx * s),
                                      int16_t(st.CurrentPosition.y + step.dy * s)};
        }
    }
    void sized(const std::string& s, int16_t x, int16_t y, int16_t size) {
        sized_text_pstr_abs(st, pstr(s), x, y, size);
    }
    void arm_marker() { sized_text_pstr_abs(st, host({0x00, 0xFF}), 0, 0, 1); }
};

TEST_F(SizedTextTest, Size1AtZoom1IsTheBitmapTextForAllFourEntries) {
    const std::string s = "Hi\x05\xC1 there";
    const Picture bitmap = drawn_by([&] { text_pstr_abs(st, pstr(s), 30, 40); });
    EXPECT_EQ(picture_diff(bitmap, drawn_by([&] { sized(s, 30, 40, 1); })), "");
    st.CurrentPosition = {10, 50};
    EXPECT_EQ(picture_diff(bitmap, drawn_by([&] { sized_text_pstr_rel(st, pstr(s), 20, -10, 1); })),
              "");
    EXPECT_EQ(
        picture_diff(bitmap, drawn_by([&] { sized_text_cstr_abs(st, 99, cstr(s), 30, 40, 1); })),
        "");
    EXPECT_EQ(
        picture_diff(bitmap, drawn_by([&] { sized_text_cstr_rel(st, 99, cstr(s), 20, -10, 1); })),
        "");
    sized_text_cstr_rel(st, 99, cstr(s), 20, -10, 1);
    EXPECT_EQ(st.CurrentPosition, (Point16{30, 40}));
}

// Which font a text of one character takes at size 1.
struct SingleCase {
    const char* name;
    uint8_t code;
    uint16_t zoom;
    bool stroke; // else the bitmap font
};
class SingleCharacterTest : public SizedTextTest,
                            public ::testing::WithParamInterface<SingleCase> {};

TEST_P(SingleCharacterTest, TakesTheFontOfTheFallbackRule) {
    const SingleCase& c = GetParam();
    if (c.zoom != 1) {
        zoom_to(c.zoom);
        st.ClipWindow = {0, 0, 1279, 799};
    }
    const Picture expected = drawn_by([&] {
        if (c.stroke)
            glyph(text::StrokeGlyphTable[c.code & 0x7F], 100, 100, 1);
        else
            text_pstr_abs(st, pstr(std::string(1, char(c.code))), 100, 100);
    });
    EXPECT_EQ(
        picture_diff(expected, drawn_by([&] { sized(std::string(1, char(c.code)), 100, 100, 1); })),
        "");
    sized(std::string(1, char(c.code)), 100, 100, 1);
    EXPECT_EQ(st.CurrentPosition, (Point16{100, 100}));
}

INSTANTIATE_TEST_SUITE_P(Cases, SingleCharacterTest,
                         ::testing::Values(SingleCase{"Symbol05Stroke", 0x05, 1, true},
                                           SingleCase{"Symbol00Stroke", 0x00, 1, true},
                                           SingleCase{"BlankStroke", 0x20, 1, true},
                                           // 0x85 is above 0x20 unsigned: bitmap font, no glyph.
                                           SingleCase{"HighSymbolBitmap", 0x85, 1, false},
                                           SingleCase{"LetterBitmap", 'A', 1, false},
                                           SingleCase{"LetterAtZoom2Stroke", 'A', 2, true}),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(SizedTextTest, Size0DrawsNothingButMovesAndClearsTheMarker) {
    st.CurrentPosition = {5, 5};
    arm_marker();
    sized("AB", 100, 100, 0);
    EXPECT_EQ(st.CurrentPosition, (Point16{100, 100}));
    EXPECT_EQ(st.alt_symbol_pending, 0);
    arm_marker();
    sized_text_cstr_rel(st, 10, cstr("AB"), 3, 4, 0);
    EXPECT_EQ(st.CurrentPosition, (Point16{103, 104}));
    EXPECT_EQ(st.alt_symbol_pending, 0);
    EXPECT_EQ(count_set(), 0);
}

// Layouts that equal a composition of single characters.
struct ComposeCase {
    const char* name;
    std::string text;
    int16_t size;
    uint16_t zoom;
    std::vector<std::pair<std::string, std::array<int16_t, 2>>> parts; // text and offset
};
class ComposeTest : public SizedTextTest, public ::testing::WithParamInterface<ComposeCase> {};

TEST_P(ComposeTest, EqualsItsCharactersAtTheirStartPoints) {
    const ComposeCase& c = GetParam();
    if (c.zoom != 1) {
        zoom_to(c.zoom);
        st.ClipWindow = {0, 0, 1279, 799};
    }
    const int16_t size = c.size < 0 ? int16_t(-c.size) : c.size;
    const Picture expected = drawn_by([&] {
        for (const auto& [t, d] : c.parts)
            sized(t, int16_t(100 + d[0]), int16_t(100 + d[1]), size);
    });
    EXPECT_EQ(picture_diff(expected, drawn_by([&] { sized(c.text, 100, 100, c.size); })), "");
    sized(c.text, 100, 100, c.size);
    EXPECT_EQ(st.CurrentPosition, (Point16{100, 100}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ComposeTest,
    ::testing::Values(
        ComposeCase{"RowAtSize2", "AB", 2, 1, {{"A", {0, 0}}, {"B", {16, 0}}}},
        ComposeCase{"ColumnAtSizeMinus2", "AB", -2, 1, {{"A", {0, 0}}, {"B", {0, 20}}}},
        ComposeCase{
            "ColumnAtSizeMinus3", "xyz", -3, 1, {{"x", {0, 0}}, {"y", {0, 30}}, {"z", {0, 60}}}},
        // The comma and the semicolon advance 9 units.
        ComposeCase{"CommaAt1Zoom2", ",A", 1, 2, {{",", {0, 0}}, {"A", {9, 0}}}},
        ComposeCase{"SemicolonAt2", ";A", 2, 1, {{";", {0, 0}}, {"A", {18, 0}}}},
        // Symbols end where their steps leave the pen: 0x13 18 units right, 0x00 at its start.
        ComposeCase{"AfterSymbol13",
                    "\x13"
                    "A",
                    2,
                    1,
                    {{"\x13", {0, 0}}, {"A", {36, 0}}}},
        ComposeCase{"AfterSymbol00",
                    std::string("\x00"
                                "A",
                                2),
                    2,
                    1,
                    {{std::string(1, '\0'), {0, 0}}, {"A", {0, 0}}}}),
    [](const auto& i) { return std::string(i.param.name); });

TEST_F(SizedTextTest, OverlineIsAStrokeEightUnitsAboveDrawnBeforeTheGlyph) {
    const Picture expected = drawn_by([&] {
        line_abs(st, 100, 84, 116, 84);
        sized("A", 100, 100, 2);
    });
    EXPECT_EQ(picture_diff(expected, drawn_by([&] { sized("\xC1", 100, 100, 2); })), "");
    // In a column the overline moves with its character.
    const Picture column = drawn_by([&] {
        sized("A", 100, 100, 2);
        line_abs(st, 100, 104, 116, 104);
        sized("B", 100, 120, 2);
    });
    EXPECT_EQ(picture_diff(column, drawn_by([&] { sized("A\xC2", 100, 100, -2); })), "");
}

TEST_F(SizedTextTest, MarkerSelectsTheAlternateGlyphOfTheNextCharacterOnly) {
    // Alternate symbol 0x03 at size 2 from (100, 100), as its steps give it.
    const Picture alt = drawn_by([&] {
        line_abs(st, 124, 100, 100, 92);
        line_abs(st, 100, 92, 124, 84);
        line_abs(st, 124, 92, 100, 92);
    });
    const Picture plain = drawn_by([&] { glyph(text::StrokeGlyphTable[3], 100, 100, 2); });
    ASSERT_NE(picture_diff(alt, plain), "");

    st.CurrentPosition = {7, 8};
    arm_marker();
    EXPECT_EQ(st.CurrentPosition, (Point16{7, 8})); // the marker call does not move
    EXPECT_EQ(st.alt_symbol_pending, 1);
    EXPECT_EQ(picture_diff(alt, drawn_by([&] { sized("\x03", 100, 100, 2); })), "");
    EXPECT_EQ(st.alt_symbol_pending, 0);
    EXPECT_EQ(picture_diff(plain, drawn_by([&] { sized("\x03", 100, 100, 2); })), "");

    // The first character uses the marker up, whatever its code.
    const Picture a3 = drawn_by([&] { sized("A\x03", 100, 100, 2); });
    arm_marker();
    EXPECT_EQ(picture_diff(a3, drawn_by([&] { sized("A\x03", 100, 100, 2); })), "");

    // A second marker arms it again; the bitmap entries leave it alone.
    arm_marker();
    arm_marker();
    text_pstr_abs(st, pstr("xy"), 10, 10);
    text_cstr_abs(st, 9, cstr("xy"), 10, 10);
    EXPECT_EQ(st.alt_symbol_pending, 1);
    EXPECT_EQ(picture_diff(alt, drawn_by([&] { sized("\x03", 100, 100, 2); })), "");
}

TEST_F(SizedTextTest, MarkerIsClearedWithoutEffectByFallbackAndEmptyTexts) {
    const Picture plain = drawn_by([&] { glyph(text::StrokeGlyphTable[3], 100, 100, 2); });
    arm_marker();
    sized("Hi", 10, 20, 1); // bitmap-font fallback
    EXPECT_EQ(st.alt_symbol_pending, 0);
    EXPECT_EQ(picture_diff(plain, drawn_by([&] { sized("\x03", 100, 100, 2); })), "");

    // 00 FF to the relative entry is an empty text: it moves, draws nothing, clears the flag.
    arm_marker();
    clear_planes();
    st.CurrentPosition = {50, 60};
    sized_text_pstr_rel(st, host({0x00, 0xFF}), 5, -5, 3);
    EXPECT_EQ(st.CurrentPosition, (Point16{55, 55}));
    EXPECT_EQ(st.alt_symbol_pending, 0);
    EXPECT_EQ(count_set(), 0);

    // A converted C string never counts as the marker, even when TextBuffer holds 00 FF.
    sized_text_cstr_abs(st, 9, cstr("\xFF"), 0, 0, 0);
    sized_text_cstr_abs(st, 9, cstr(""), 10, 20, 2);
    EXPECT_EQ(st.TextBuffer[0], 0);
    EXPECT_EQ(st.TextBuffer[1], 0xFF);
    EXPECT_EQ(st.alt_symbol_pending, 0);
    EXPECT_EQ(st.CurrentPosition, (Point16{10, 20}));
}

TEST_F(SizedTextTest, StrokesAreCutAtTheWindowEdge) {
    // H has only axis-parallel strokes, so the cut drawing is the whole drawing inside the window.
    Picture whole = drawn_by([&] { sized("H", 100, 100, 4); });
    st.ClipWindow = {0, 0, 108, 90};
    const Picture cut = drawn_by([&] { sized("H", 100, 100, 4); });
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 640; ++x)
            if (x > 108 || y > 90) whole.at(0, x, y) = whole.at(1, x, y) = whole.at(2, x, y) = 0;
    EXPECT_EQ(picture_diff(whole, cut), "");
    int n = 0;
    for (int y = 0; y < 400; ++y)
        n += cut.at(0, 100, y);
    EXPECT_GT(n, 0);
}

TEST_F(SizedTextTest, ExtremeSizesWrapTheirStepsAndStayInPlaneMemory) {
    st.ClipWindow = {-32768, -32768, 32767, 32767};
    const std::vector<uint8_t> before(memory);
    for (int16_t size : {int16_t(-32768), int16_t(32767), int16_t(-32767), int16_t(4096)}) {
        sized("\xC1"
              "W,\x13",
              0, 0, size);
        EXPECT_EQ(st.CurrentPosition, (Point16{0, 0}));
    }
    EXPECT_EQ(
        changed_outside(
            before,
            {plane_range(0), plane_range(1), plane_range(2), {linear(kHost), linear(kHost) + 16}}),
        "");
}

} // namespace
} // namespace pc98
