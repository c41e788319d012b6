// draw_char_cell: one 8 x 8 cell of the bitmap font, written in whole plane bytes; and
// draw_char_run, draw_char_cell for a run of cells side by side.
#include "pc98gfx/arith.h"
#include "raster/span.h"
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
namespace {
// The body of draw_char_cell for planes chosen once (raster/span.h): the glyph rows are shifted
// once for all planes, and each byte goes to every plane in turn.
template <class Planes> inline void char_cell(Planes planes, uint8_t code, int16_t sx, int16_t sy) {
    const unsigned g = code & 0x7Fu;
    if (g < kFirstBitmapGlyph) return;
    if (sx < 0 || sx > ScreenMaxX - 7 || sy < 7 || sy > ScreenMaxY) return;

    const uint8_t* glyph = bitmap_glyph(g);
    const unsigned s = unsigned(sx) & 7u;
    const uint16_t base = raster::pixel_address(sx, sy);
    const bool overline = (code & 0x80u) && sy >= 9;

    if (s == 0) {
        for (unsigned r = 0; r < 8; ++r)
            planes.put(uint32_t(base - 80 * r), glyph[r]);
        if (overline) planes.put(uint32_t(base - 720), 0xFF);
        return;
    }
    // Unaligned: each glyph row split into the byte of sx and the byte to its right.
    for (unsigned r = 0; r < 8; ++r) {
        planes.put(uint32_t(base - 80 * r), uint8_t(glyph[r] >> s));
        planes.put(uint32_t(base - 80 * r + 1), uint8_t(glyph[r] << (8 - s)));
    }
    if (overline) {
        planes.put(uint32_t(base - 720), uint8_t(0xFFu >> s));
        planes.put(uint32_t(base - 719), uint8_t(0xFFu << (8 - s)));
    }
}
} // namespace

template <class Op>
void draw_char_run_t(DriverState& st, const uint8_t* codes, uint16_t n, int16_t sx, int16_t sy) {
    const uint8_t select = uint8_t(st.PlaneSelect & 7);
    if (select == 0) return;
    // draw_char_cell for each cell in turn, the planes chosen once for the run.
    // The plane bases and the arguments are taken by value: plane bytes may alias anything,
    // so values reached by reference would be loaded again after every byte written.
    raster::detail::with_planes<Op>(st, select, [codes, n, sx, sy](auto planes) {
        int16_t x = sx;
        for (uint16_t i = 0; i < n; ++i, x = add16(x, 8))
            char_cell(planes, codes[i], x, sy);
    });
}

template <class Op> void draw_char_cell_t(DriverState& st, uint8_t code, int16_t sx, int16_t sy) {
    draw_char_run_t<Op>(st, &code, 1, sx, sy);
}

template void draw_char_cell_t<OrOp>(DriverState&, uint8_t, int16_t, int16_t);
template void draw_char_cell_t<XorOp>(DriverState&, uint8_t, int16_t, int16_t);
template void draw_char_run_t<OrOp>(DriverState&, const uint8_t*, uint16_t, int16_t, int16_t);
template void draw_char_run_t<XorOp>(DriverState&, const uint8_t*, uint16_t, int16_t, int16_t);

} // namespace pc98::text
