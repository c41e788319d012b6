// Sized text: sized_text_pstr_abs, sized_text_pstr_rel, sized_text_cstr_abs, sized_text_cstr_rel.
//
// Every character is drawn from the StrokeFont, each pen-down step as one clipped line through
// line_rel; at size 1 and zoom factor 1 ordinary text goes to the bitmap font instead.
#include "pc98gfx/arith.h"
#include "pc98gfx/entries.h"
#include "text/stroke_font.h"
#include "text/text.h"

namespace pc98 {

namespace {

// A font distance of `units` at scale s: the signed product, wrapped to 16 bits. s is |size|, up to
// 32768, so the product is formed in 32 bits first.
int16_t scaled(int32_t units, uint16_t s) {
    return wrap16(units * int32_t(s));
}

void move_by(DriverState& st, int16_t dx, int16_t dy) {
    st.CurrentPosition = {add16(st.CurrentPosition.x, dx), add16(st.CurrentPosition.y, dy)};
}

// The stroke layout, with CurrentPosition at the start point of the text. Leaves CurrentPosition
// at the start point and alt_symbol_pending clear.
void stroke_layout(DriverState& st, text::TextSource t, int16_t size) {
    const Point16 start = st.CurrentPosition;
    const uint8_t n = text::text_byte(st, t, 0);
    if (n != 0 && size != 0) {
        const uint16_t s = abs16u(size);
        // A negative size stacks a column: the advance cancels the 8-unit step of a printable
        // glyph and goes 10 units down; the first character still begins at the start point.
        Point16 advance{0, 0};
        if (size < 0) {
            advance = {scaled(-8, s), scaled(10, s)};
            move_by(st, scaled(8, s), scaled(-10, s));
        }
        for (uint16_t i = 1; i <= n; ++i) {
            move_by(st, advance.x, advance.y);
            const uint8_t c = text::text_byte(st, t, i);
            if (c & 0x80) { // the overline, 8 units above the start point, drawn first
                const Point16 at = st.CurrentPosition;
                move_by(st, 0, scaled(-8, s));
                line_rel(st, scaled(8, s), 0);
                st.CurrentPosition = at;
            }
            const unsigned g = c & 0x7Fu;
            uint16_t word = text::StrokeGlyphTable[g];
            if (st.alt_symbol_pending) {
                st.alt_symbol_pending = 0;
                if (g < 0x20) word = text::AltSymbolTable[g];
            }
            for (; text::StrokeGlyphData[word] != text::kStrokeEnd; ++word) {
                const text::StrokeStep step = text::decode_stroke_word(text::StrokeGlyphData[word]);
                const int16_t dx = scaled(step.dx, s);
                const int16_t dy = scaled(step.dy, s);
                if (step.pen_down)
                    line_rel(st, dx, dy);
                else
                    move_by(st, dx, dy);
            }
        }
    }
    st.CurrentPosition = start;
    st.alt_symbol_pending = 0;
}

// The bitmap-font fallback applies at size 1 and zoom factor 1, except to a text of one character
// whose code is 0x20 or below (compared unsigned), which the stroke font draws.
bool takes_bitmap_font(const DriverState& st, text::TextSource t, int16_t size) {
    if (size != 1 || st.ZoomFactor != 1) return false;
    return !(text::text_byte(st, t, 0) == 1 && text::text_byte(st, t, 1) <= 0x20);
}

// sized_text_pstr_abs, for host text and for TextBuffer. A converted C string never counts as the
// alternate-symbol marker (check_marker false).
void sized_abs(DriverState& st, text::TextSource t, int16_t x, int16_t y, int16_t size,
               bool check_marker) {
    if (check_marker && text::text_byte(st, t, 0) == 0x00 && text::text_byte(st, t, 1) == 0xFF) {
        st.alt_symbol_pending = 1;
        return;
    }
    st.CurrentPosition = {x, y};
    if (takes_bitmap_font(st, t, size)) {
        text::layout_bitmap_text(st, t);
        st.alt_symbol_pending = 0;
        return;
    }
    stroke_layout(st, t, size);
}

} // namespace

void sized_text_pstr_abs(DriverState& st, FarPtr text, int16_t x, int16_t y, int16_t size) {
    sized_abs(st, {text}, x, y, size, true);
}

// No marker test here: the bytes 00 FF are an empty text.
void sized_text_pstr_rel(DriverState& st, FarPtr text, int16_t dx, int16_t dy, int16_t size) {
    move_by(st, dx, dy);
    if (takes_bitmap_font(st, {text}, size)) {
        text::layout_bitmap_text(st, {text});
        st.alt_symbol_pending = 0;
        return;
    }
    stroke_layout(st, {text}, size);
}

void sized_text_cstr_abs(DriverState& st, int16_t limit, FarPtr text, int16_t x, int16_t y,
                         int16_t size) {
    st.CurrentPosition = {x, y};
    text::convert_cstr(st, limit, text);
    sized_abs(st, {FarPtr{}, st.TextBuffer}, x, y, size, false);
}

void sized_text_cstr_rel(DriverState& st, int16_t limit, FarPtr text, int16_t dx, int16_t dy,
                         int16_t size) {
    move_by(st, dx, dy);
    text::convert_cstr(st, limit, text);
    sized_abs(st, {FarPtr{}, st.TextBuffer}, st.CurrentPosition.x, st.CurrentPosition.y, size,
              false);
}

} // namespace pc98
