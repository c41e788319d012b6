// Bitmap-font text: the character cell writer against a pixel-by-pixel reference, whole-character
// clipping, the C-string conversion, host text at the ends of a segment and of the address space,
// and the identification display.
#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "pc98gfx/arith.h"
#include "pc98gfx/entries.h"
#include "raster/writers.h"
#include "support/plain_paths.h"
#include "text/text.h"
#include "text_support.h"

namespace pc98 {
namespace {

using testing::Picture;
using testing::picture_diff;
using testing::Range;

class BitmapTextTest : public testing::TextFixture {
  protected:
    BitmapTextTest() { whole_screen(); }
    std::vector<Range> visible_planes() {
        std::vector<Range> r;
        for (unsigned k = 0; k < 3; ++k)
            r.push_back({plane_range(k).begin, plane_range(k).begin + 32000});
        return r;
    }
};

// Every code at every bit offset, into every plane selection, over a random screen, in both
// modes; then the same cells again in XOR mode give back the random screen.
struct CellCase {
    const char* name;
    uint8_t planes;
    bool xor_mode;
};
class CharCellTest : public BitmapTextTest, public ::testing::WithParamInterface<CellCase> {};

TEST_P(CharCellTest, MatchesThePixelReferenceAtEveryBitOffset) {
    const CellCase& c = GetParam();
    st.PlaneSelect = c.planes;
    select_writers(st, c.xor_mode ? WriteModeId::Xor : WriteModeId::Or);
    for (int s = 0; s < 8; ++s) {
        random_screen(uint32_t(100 + s));
        const std::vector<uint8_t> before = planes_copy();
        Picture expected = screen();
        for (int code = 0; code < 256; ++code) {
            const int sx = (code % 32) * 16 + 8 + s, sy = 20 + (code / 32) * 12;
            draw_char_cell(st, uint8_t(code), int16_t(sx), int16_t(sy));
            reference_cell(expected, c.planes, uint8_t(code), sx, sy, c.xor_mode);
        }
        ASSERT_EQ(picture_diff(expected, screen()), "") << "bit offset " << s;
        if (!c.xor_mode) continue;
        for (int code = 0; code < 256; ++code)
            draw_char_cell(st, uint8_t(code), int16_t((code % 32) * 16 + 8 + s),
                           int16_t(20 + (code / 32) * 12));
        ASSERT_EQ(planes_copy(), before) << "bit offset " << s;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Modes, CharCellTest,
    ::testing::Values(CellCase{"OrAll", 0xFF, false}, CellCase{"OrBlue", 1, false},
                      CellCase{"OrRedGreen", 6, false}, CellCase{"OrNone", 0, false},
                      CellCase{"XorAll", 7, true}, CellCase{"XorRed", 2, true}),
    [](const auto& i) { return std::string(i.param.name); });

// The layout: which cells of a text are drawn, and where.
struct LayoutCase {
    const char* name;
    Window16 window;
    Point16 origin;
    int16_t x, y;
    const char* text;
    const char* drawn; // '#' for each cell drawn at its own place, '.' for a cell left out
};
class LayoutTest : public BitmapTextTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(LayoutTest, DrawsWholeCharactersInsideTheWindow) {
    const LayoutCase& c = GetParam();
    st.ClipWindow = c.window;
    st.Origin = c.origin;
    const std::vector<uint8_t> before(memory);
    text_pstr_abs(st, pstr(c.text), c.x, c.y);
    EXPECT_EQ(st.CurrentPosition, (Point16{c.x, c.y}));

    Picture expected;
    const int sx = int16_t(c.x - c.window.xmin + c.origin.x),
              sy = int16_t(c.y - c.window.ymin + c.origin.y);
    for (int i = 0; c.text[i]; ++i)
        if (c.drawn[i] == '#') reference_cell(expected, 7, uint8_t(c.text[i]), sx + 8 * i, sy);
    EXPECT_EQ(picture_diff(expected, screen()), "");
    const std::vector<Range> r = visible_planes();
    EXPECT_EQ(changed_outside(before, {r[0], r[1], r[2], {linear(kHost), linear(kHost) + 300}}),
              "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LayoutTest,
    ::testing::Values(
        LayoutCase{"Inside", {0, 0, 639, 399}, {0, 0}, 16, 20, "Hello", "#####"},
        LayoutCase{"Unaligned", {0, 0, 639, 399}, {0, 0}, 19, 20, "Hello", "#####"},
        LayoutCase{"OriginOffset", {100, 50, 729, 429}, {10, 20}, 100, 57, "Ag", "##"},
        // Cells whose left edge lies left of xmin are skipped; the rest stay at their places.
        LayoutCase{"StartsLeftOfWindow", {40, 0, 639, 399}, {0, 0}, 20, 20, "ABCDEF", "...###"},
        // The cell at 40 would end on column 47 = xmax: neither it nor any later cell is drawn.
        LayoutCase{"LastColumnOnXmax", {0, 0, 47, 399}, {0, 0}, 0, 20, "ABCDEFG", "#####.."},
        LayoutCase{"LastColumnBeforeXmax", {0, 0, 48, 399}, {0, 0}, 0, 20, "ABCDEFG", "######."},
        LayoutCase{"BaselineOnYmaxTopOnYmin", {0, 10, 639, 17}, {0, 0}, 8, 17, "Ty", "##"},
        LayoutCase{"TopAboveYmin", {0, 10, 639, 399}, {0, 0}, 8, 16, "Ty", ".."},
        LayoutCase{"BelowYmax", {0, 0, 639, 100}, {0, 0}, 8, 101, "Ty", ".."},
        LayoutCase{"RightOfXmax", {0, 0, 100, 399}, {0, 0}, 101, 20, "Ty", ".."},
        LayoutCase{"EndsLeftOfXmin", {100, 0, 639, 399}, {0, 0}, 59, 20, "Hello", "....."},
        LayoutCase{"InvertedWindow", {300, 0, 200, 399}, {0, 0}, 250, 20, "Hello", "....."},
        // The last cell's end column wraps past 32767 to -32768, left of xmax: it is drawn.
        LayoutCase{
            "LastEndWrapsPast32767", {-32768, 0, 32767, 399}, {100, 0}, 32752, 20, "AB", "##"},
        // Codes without a glyph take a cell; 0xA0 and above draw code - 0x80 with an overline.
        LayoutCase{"ControlAndHighCodes",
                   {0, 0, 639, 399},
                   {0, 0},
                   8,
                   30,
                   "\x01"
                   "A\x1F\x80\x9F"
                   "B\xC1\xE7\xFF",
                   "#########"},
        // The overline is not clipped: its row 9 above the baseline lies above ymin here.
        LayoutCase{"OverlineAboveYmin", {0, 20, 639, 399}, {0, 20}, 8, 27, "\xC1\xC2", "##"},
        // Outside the limits: the window mapped past the screen. Cells off the screen are dropped.
        LayoutCase{"OriginPastRightEdge", {0, 0, 639, 399}, {600, 0}, 0, 20, "ABCDEFG", "#####.."},
        LayoutCase{"OriginLeftOfScreen", {0, 0, 639, 399}, {-20, 0}, 0, 20, "ABCDE", "...##"},
        LayoutCase{"OriginBelowScreen", {0, 0, 639, 399}, {0, 390}, 0, 20, "AB", ".."},
        // Overline row above screen row 0: the glyph is drawn, the overline dropped.
        LayoutCase{"OverlineAboveRow0", {0, 0, 639, 399}, {0, 0}, 0, 7, "\xC1\xC2", "##"},
        LayoutCase{"OverlineOnRow1Dropped", {0, 0, 639, 399}, {0, 0}, 0, 8, "\xC1", "#"}),
    [](const auto& i) { return std::string(i.param.name); });

TEST_F(BitmapTextTest, OverlineAboveRow0IsDroppedButRow0Works) {
    text_pstr_abs(st, pstr("\xC1"), 0, 8); // overline row -1: dropped
    EXPECT_EQ(ascii(0, 0, 0, 8, 1), "........\n");
    text_pstr_abs(st, pstr("\xC1"), 16, 9); // overline row 0: drawn
    EXPECT_EQ(ascii(0, 16, 0, 8, 1), "########\n");
}

TEST_F(BitmapTextTest, RelativeFormsMoveFromTheCurrentPositionAndStayThere) {
    st.CurrentPosition = {100, 50};
    text_pstr_rel(st, pstr("AB"), 20, -10);
    EXPECT_EQ(st.CurrentPosition, (Point16{120, 40}));
    text_cstr_rel(st, 5, cstr("CD"), -40, 30);
    EXPECT_EQ(st.CurrentPosition, (Point16{80, 70}));
    Picture expected;
    reference_text(expected, 7, "AB", 120, 40);
    reference_text(expected, 7, "CD", 80, 70);
    EXPECT_EQ(picture_diff(expected, screen()), "");
}

TEST_F(BitmapTextTest, NothingAtZoom2OrForEmptyTextButThePositionStepHappens) {
    st.ZoomFactor = 2;
    text_pstr_abs(st, pstr("AB"), 10, 20);
    EXPECT_EQ(st.CurrentPosition, (Point16{10, 20}));
    text_pstr_rel(st, pstr("AB"), 1, 2);
    text_cstr_abs(st, 10, cstr("AB"), 30, 40);
    EXPECT_EQ(st.CurrentPosition, (Point16{30, 40}));
    text_cstr_rel(st, 10, cstr("AB"), 1, 2);
    EXPECT_EQ(st.CurrentPosition, (Point16{31, 42}));
    st.ZoomFactor = 1;
    text_pstr_abs(st, pstr(""), 50, 60);
    text_cstr_abs(st, 10, cstr(""), 70, 80);
    EXPECT_EQ(st.CurrentPosition, (Point16{70, 80}));
    EXPECT_EQ(count_set(), 0);
}

// The C-string conversion: m = limit + 1 characters at most, never more than 255, none for a
// negative limit; the text ends at its first NUL.
struct CstrCase {
    const char* name;
    int16_t limit;
    size_t string_length; // of a string "ABC...", repeating the alphabet
    size_t converted;
};
class CstrTest : public BitmapTextTest, public ::testing::WithParamInterface<CstrCase> {};

TEST_P(CstrTest, ConvertsIntoTextBufferAndDrawsLikeTheLengthPrefixedText) {
    const CstrCase& c = GetParam();
    std::string s;
    for (size_t i = 0; i < c.string_length; ++i)
        s += char('A' + i % 26);
    for (auto& b : st.TextBuffer)
        b = 0xEE;
    text_cstr_abs(st, c.limit, cstr(s), 0, 20);
    ASSERT_EQ(st.TextBuffer[0], c.converted);
    EXPECT_EQ(std::string(st.TextBuffer + 1, st.TextBuffer + 1 + c.converted),
              s.substr(0, c.converted));
    const Picture drawn = screen();
    clear_planes();
    text_pstr_abs(st, pstr(s.substr(0, c.converted), {0, 0x3000}), 0, 20);
    EXPECT_EQ(picture_diff(screen(), drawn), "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CstrTest,
    ::testing::Values(CstrCase{"LimitZeroFirstCharacter", 0, 3, 1}, CstrCase{"LimitCuts", 2, 5, 3},
                      CstrCase{"NulFirst", 10, 2, 2}, CstrCase{"Empty", 10, 0, 0},
                      CstrCase{"LimitMinus1", -1, 5, 0},
                      CstrCase{"LimitMostNegative", -32768, 5, 0},
                      CstrCase{"Limit253", 253, 300, 254}, CstrCase{"Limit254", 254, 300, 255},
                      CstrCase{"LimitLargest", 32767, 300, 255}),
    [](const auto& i) { return std::string(i.param.name); });

// Host text is read through its far pointer: the offset wraps within the segment, the address
// within the 1 MiB space.
struct WrapCase {
    const char* name;
    FarPtr at;
};
class HostTextWrapTest : public BitmapTextTest, public ::testing::WithParamInterface<WrapCase> {};

TEST_P(HostTextWrapTest, ReadsWrappedLikeARealModeFarPointer) {
    const FarPtr at = GetParam().at;
    Picture expected;
    reference_text(expected, 7, "ABC", 8, 20);
    text_pstr_abs(st, pstr("ABC", at), 8, 20);
    EXPECT_EQ(picture_diff(expected, screen()), "");
    clear_planes();
    text_cstr_abs(st, 99, cstr("ABC", at), 8, 20);
    EXPECT_EQ(picture_diff(expected, screen()), "");
}

INSTANTIATE_TEST_SUITE_P(Cases, HostTextWrapTest,
                         ::testing::Values(WrapCase{"EndOfSegment", {0xFFFE, 0x2000}},
                                           WrapCase{"EndOfAddressSpace", {0x000E, 0xFFFF}}),
                         [](const auto& i) { return std::string(i.param.name); });

// The text entries, which hand the cells drawn side by side to the writer as one run, against
// the plain layout on random texts: every code, positions that start left of the window, stop
// at its right edge or wrap past 32767, windows and origins that put cells off the screen, an
// inverted window, host text in one run and across the end of its segment, C strings through
// TextBuffer, one to three planes, both modes, over a random screen.
TEST_F(BitmapTextTest, RunsMatchThePlainLayoutOnRandomTexts) {
    std::mt19937 rng(1813);
    // The plain layout of a length-prefixed text, written from its description, cell by cell
    // into a picture: the whole-text test, then each cell skipped, stopped at or drawn (when it
    // lies on the screen, as the cell writer's guard has it) at its own place.
    auto plain_text = [&](Picture& p, const std::vector<uint8_t>& codes, int16_t x, int16_t y,
                          bool xor_mode) {
        const Window16& w = st.ClipWindow;
        const int n = int(codes.size());
        if (st.ZoomFactor != 1 || n == 0) return;
        if (add16(x, int16_t(8 * n)) < w.xmin || x > w.xmax || y > w.ymax || sub16(y, 7) < w.ymin)
            return;
        int16_t sx = add16(sub16(x, w.xmin), st.Origin.x), cx = x;
        const int16_t sy = add16(sub16(y, w.ymin), st.Origin.y);
        for (int i = 0; i < n; ++i, cx = add16(cx, 8), sx = add16(sx, 8)) {
            if (cx < w.xmin) continue;
            if (add16(cx, 8) > w.xmax) return;
            if (sx >= 0 && sx <= 632 && sy >= 7 && sy <= 399)
                reference_cell(p, st.PlaneSelect, codes[size_t(i)], sx, sy, xor_mode);
        }
    };
    for (int i = 0; i < 120; ++i) {
        random_screen(uint32_t(i));
        const bool xor_mode = rng() & 1;
        select_writers(st, xor_mode ? WriteModeId::Xor : WriteModeId::Or);
        st.PlaneSelect = uint8_t(1 + rng() % 7);
        const int16_t xmin = int16_t(int(rng() % 200) - 100), ymin = int16_t(int(rng() % 100) - 50);
        st.ClipWindow = {xmin, ymin, int16_t(xmin + 50 + int(rng() % 700)),
                         int16_t(ymin + 20 + int(rng() % 450))};
        if (rng() % 12 == 0) st.ClipWindow = {32767 - 300, 0, 32767, 399};
        if (rng() % 20 == 0) std::swap(st.ClipWindow.xmin, st.ClipWindow.xmax);
        st.Origin = {int16_t(int(rng() % 100) - 50), int16_t(int(rng() % 60) - 30)};
        std::vector<uint8_t> codes(rng() % 100); // runs of several 32-cell chunks too
        for (uint8_t& c : codes)
            c = uint8_t(rng() % 4 == 0 ? rng() : 0x20 + rng() % 0x60);
        const int16_t x = st.ClipWindow.xmin == 32767 - 300 ? int16_t(32767 - int(rng() % 400))
                                                            : int16_t(xmin + int(rng() % 760) - 80);
        const int16_t y = int16_t(ymin + int(rng() % 480) - 20);
        Picture expected = screen();
        plain_text(expected, codes, x, y, xor_mode);
        const bool cstring =
            rng() % 4 == 0 && std::find(codes.begin(), codes.end(), 0) == codes.end();
        const FarPtr at = rng() % 4 == 0 ? FarPtr{uint16_t(0xFFF0 + rng() % 16), 0x2000} : kHost;
        auto draw = [&] {
            if (cstring) {
                text_cstr_abs(st, 254, cstr(std::string(codes.begin(), codes.end()), at), x, y);
            } else {
                std::vector<uint8_t> bytes{uint8_t(codes.size())};
                bytes.insert(bytes.end(), codes.begin(), codes.end());
                text_pstr_abs(st, host(bytes, at), x, y);
            }
        };
        // The plain path (cell by cell) and the fast one (runs drawn row by row) both match.
        const std::vector<uint8_t> before = memory;
        {
            PlainPaths plain;
            draw();
        }
        ASSERT_EQ(picture_diff(expected, screen()), "") << "plain path, text " << i;
        memory = before;
        draw();
        ASSERT_EQ(picture_diff(expected, screen()), "") << "text " << i;
        ASSERT_EQ(st.CurrentPosition, (Point16{x, y}));
    }
}

// The run writer, which draws the cells that lie on the screen eight at a time row by row,
// against its cell-by-cell form: every bit offset; runs that end inside, on and one past a group
// of eight; runs from left of the screen, from its left edge, to its right edge and across it;
// baselines on which the overline is dropped (7, 8), kept (9) or the cell is not drawn (6, 400);
// codes below 0x20 and overlines mixed in; both modes; one, two and three planes. The whole plane
// windows are compared, the parts past the visible rows too.
TEST_F(BitmapTextTest, RunWriterMatchesTheCellByCellForm) {
    std::mt19937 rng(4242);
    auto windows = [&] {
        std::vector<uint8_t> v;
        for (unsigned k = 0; k < 3; ++k)
            v.insert(v.end(), plane_bytes(k), plane_bytes(k) + kPlaneBytes);
        return v;
    };
    auto restore = [&](const std::vector<uint8_t>& v) {
        for (unsigned k = 0; k < 3; ++k)
            std::copy(v.begin() + k * kPlaneBytes, v.begin() + (k + 1) * kPlaneBytes,
                      plane_bytes(k));
    };
    const int16_t rows[] = {6, 7, 8, 9, 10, 203, 399, 400};
    const int lengths[] = {1, 7, 8, 9, 15, 16, 17, 33, 80, 90};
    unsigned row = 0;
    for (const bool xor_mode : {false, true})
        for (const uint8_t planes : {1, 6, 7}) {
            select_writers(st, xor_mode ? WriteModeId::Xor : WriteModeId::Or);
            st.PlaneSelect = planes;
            random_screen(planes);
            for (int s = 0; s < 8; ++s)
                for (const int n : lengths)
                    for (const int first : {-3, 0, 1, 37, 79 - n, 80 - n, 80 - n / 2}) {
                        std::vector<uint8_t> codes(static_cast<size_t>(n));
                        for (uint8_t& c : codes)
                            c = uint8_t(rng() % 4 == 0 ? rng() : 0x20 + rng() % 0x60);
                        const int16_t sx = int16_t(8 * first + s), sy = rows[row++ % 8];
                        const std::vector<uint8_t> before = windows();
                        {
                            PlainPaths plain;
                            draw_char_run(st, codes.data(), uint16_t(n), sx, sy);
                        }
                        const std::vector<uint8_t> expected = windows();
                        restore(before);
                        draw_char_run(st, codes.data(), uint16_t(n), sx, sy);
                        ASSERT_TRUE(windows() == expected)
                            << (xor_mode ? "XOR" : "OR") << " planes " << int(planes) << " at ("
                            << sx << ", " << sy << "), " << n << " cells";
                    }
        }
}

// The identification display: both texts on baseline row 28 from column 0, whatever the window,
// origin or zoom factor; three blank cells between "Color" and "V4.02".
TEST_F(BitmapTextTest, DriverIdLandsOnTheSameCellsWhateverTheViewport) {
    Picture expected;
    reference_text(expected, 7, "NEC 9801 Graphics  640x400  16 Color   V4.02   12-FEB-91", 0, 28);
    show_driver_id(st);
    EXPECT_EQ(picture_diff(expected, screen()), "");
    EXPECT_TRUE(pixel(0, 440 + 1, 28 - 1)); // the final '1' of the date, in the cell at 440
    clear_planes();
    st.ClipWindow = {500, 500, 400, 400};
    st.Origin = {33, 77};
    st.ZoomFactor = 3;
    st.CurrentPosition = {-5, 9};
    show_driver_id(st);
    EXPECT_EQ(picture_diff(expected, screen()), "");
    EXPECT_EQ(st.CurrentPosition, (Point16{-5, 9}));
}

TEST_F(BitmapTextTest, DriverIdTwiceInXorModeLeavesTheScreenAsItWas) {
    random_screen(7);
    const std::vector<uint8_t> before = planes_copy();
    select_writers(st, WriteModeId::Xor);
    st.PlaneSelect = 5;
    show_driver_id(st);
    EXPECT_NE(planes_copy(), before);
    show_driver_id(st);
    EXPECT_EQ(planes_copy(), before);
}

} // namespace
} // namespace pc98
