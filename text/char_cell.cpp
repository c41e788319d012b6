// draw_char_cell: one 8 x 8 cell of the bitmap font, written in whole plane bytes.
#include "raster/tables.h"
#include "raster/writers.h"
#include "text/bitmap_font.h"

namespace pc98::text {

// Draws the glyph of code at screen column sx (left edge) and baseline row sy into the planes of
// PlaneSelect, combining by Op: one byte per glyph row and plane when sx is a multiple of 8, two
// otherwise. Codes whose low seven bits are below 0x20 draw nothing; bit 7 adds the overline on
// row sy - 9.
//
// The callers keep the cell on the screen. Two guards keep a careless caller inside plane memory
// all the same: a cell that does not lie wholly on the screen (columns 0 to 639, rows 0 to 399)
// is not drawn, and an overline whose row would lie above row 0 is dropped (it is one row high,
// so there is nothing to cut), while the glyph itself is still drawn.
template <class Op> void draw_char_cell_t(DriverState& st, uint8_t code, int16_t sx, int16_t sy) {
    const unsigned g = code & 0x7Fu;
    if (g < kFirstBitmapGlyph) return;
    if (sx < 0 || sx > ScreenMaxX - 7 || sy < 7 || sy > ScreenMaxY) return;

    const uint8_t* glyph = bitmap_glyph(g);
    const unsigned s = unsigned(sx) & 7u;
    const uint16_t base = raster::pixel_address(sx, sy);
    const bool overline = (code & 0x80u) && sy >= 9;

    if (s == 0) {
        for (unsigned k = 0; k < 3; ++k) {
            if (!(st.PlaneSelect & (1u << k))) continue;
            uint8_t* p = plane(*st.platform, k);
            for (unsigned r = 0; r < 8; ++r)
                Op::apply(p[base - 80 * r], glyph[r]);
            if (overline) Op::apply(p[base - 720], 0xFF);
        }
        return;
    }
    // Unaligned: each glyph row split into the byte of sx and the byte to its right, shifted once
    // for all planes.
    uint8_t left[8], right[8];
    for (unsigned r = 0; r < 8; ++r) {
        left[r] = uint8_t(glyph[r] >> s);
        right[r] = uint8_t(glyph[r] << (8 - s));
    }
    for (unsigned k = 0; k < 3; ++k) {
        if (!(st.PlaneSelect & (1u << k))) continue;
        uint8_t* p = plane(*st.platform, k);
        for (unsigned r = 0; r < 8; ++r) {
            uint8_t* row = p + (base - 80 * r);
            Op::apply(row[0], left[r]);
            Op::apply(row[1], right[r]);
        }
        if (overline) {
            Op::apply(p[base - 720], uint8_t(0xFFu >> s));
            Op::apply(p[base - 719], uint8_t(0xFFu << (8 - s)));
        }
    }
}

template void draw_char_cell_t<OrOp>(DriverState&, uint8_t, int16_t, int16_t);
template void draw_char_cell_t<XorOp>(DriverState&, uint8_t, int16_t, int16_t);

} // namespace pc98::text
