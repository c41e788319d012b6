// draw_char_cell: one 8 x 8 cell of the bitmap font, written in whole plane bytes; and
// draw_char_run, draw_char_cell for a run of cells side by side.
#include "pc98gfx/arith.h"
#include "raster/span.h"
#include "raster/tables.h"
#include "raster/writers.h"
#include "text/bitmap_font.h"
#include "text/text.h"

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
            planes.put(uint32_t(base - kPlaneRowBytes * r), glyph[r]);
        if (overline) planes.put(uint32_t(base - 720), 0xFF);
        return;
    }
    // Unaligned: each glyph row split into the byte of sx and the byte to its right.
    for (unsigned r = 0; r < 8; ++r) {
        planes.put(uint32_t(base - kPlaneRowBytes * r), uint8_t(glyph[r] >> s));
        planes.put(uint32_t(base - kPlaneRowBytes * r + 1), uint8_t(glyph[r] << (8 - s)));
    }
    if (overline) {
        planes.put(uint32_t(base - 720), uint8_t(0xFFu >> s));
        planes.put(uint32_t(base - 719), uint8_t(0xFFu << (8 - s)));
    }
}

#if defined(PC98_HAVE_WORD64)
// The eight glyph rows of each code's low seven bits as one word, row r in byte r (bits 8r to
// 8r + 7); 0 for the codes below 0x20, which draw nothing. Made from BitmapFont8x8 when the
// driver is compiled.
struct GlyphWords {
    uint64_t word[128];
};
constexpr GlyphWords make_glyph_words() {
    GlyphWords t{};
    for (unsigned g = kFirstBitmapGlyph; g < 128; ++g)
        for (unsigned r = 0; r < 8; ++r)
            t.word[g] |= uint64_t(bitmap_glyph(g)[r]) << (8 * r);
    return t;
}
inline constexpr GlyphWords kGlyphWords = make_glyph_words();

// Turns the glyph words of eight cells side by side, x[7 - k] for cell k, into the eight rows of
// the group: x[r] becomes the bytes of row r with cell k in byte 7 - k, the leftmost cell in the
// high byte as the screen has it. An 8 x 8 byte transpose: blocks of four, two and one bytes
// trade places across the diagonal.
[[gnu::always_inline]] inline void transpose_bytes(uint64_t (&x)[8]) {
    constexpr uint64_t kMask4 = 0x00000000FFFFFFFFu, kMask2 = 0x0000FFFF0000FFFFu,
                       kMask1 = 0x00FF00FF00FF00FFu;
#pragma GCC unroll 4
    for (unsigned i = 0; i < 4; ++i) {
        const uint64_t t = ((x[i] >> 32) ^ x[i + 4]) & kMask4;
        x[i + 4] ^= t, x[i] ^= t << 32;
    }
#pragma GCC unroll 4
    for (unsigned k = 0; k < 4; ++k) {
        const unsigned i = (k & 1u) | (k & 2u) << 1; // 0, 1, 4, 5
        const uint64_t t = ((x[i] >> 16) ^ x[i + 2]) & kMask2;
        x[i + 2] ^= t, x[i] ^= t << 16;
    }
#pragma GCC unroll 4
    for (unsigned k = 0; k < 4; ++k) {
        const unsigned i = 2 * k;
        const uint64_t t = ((x[i] >> 8) ^ x[i + 1]) & kMask1;
        x[i + 1] ^= t, x[i] ^= t << 8;
    }
}

// The glyph words of the eight cells from c on into x[7] (the first cell) down to x[0], and
// their codes into marks. With kTail, only the first m cells (0 to 7) are in the run: the rest
// are blank, and no code past the run is read.
template <bool kTail>
[[gnu::always_inline]] inline void group_words(uint64_t (&x)[8], const uint8_t* c, uint32_t m,
                                               uint8_t& marks) {
#pragma GCC unroll 8
    for (unsigned k = 0; k < 8; ++k) {
        if (kTail && k >= m) {
            x[7 - k] = 0;
            continue;
        }
        marks = uint8_t(marks | c[k]);
        x[7 - k] = kGlyphWords.word[c[k] & 0x7Fu];
    }
}

// A run of n cells that all lie wholly on the screen (sx >= 0, sx + 8 (n - 1) <= 632,
// 7 <= sy <= 399), drawn eight cells at a time: the glyph words of a group of eight are turned
// into its eight rows (transpose_bytes), each row shifted right by sx & 7 as one bit stream
// with the cell to its left, and combined into each plane as one word. Each plane byte the run
// touches is combined once per row instead of once per cell, and OR and XOR leave the same bytes
// whichever cell's bits come first, so the planes end as draw_char_cell leaves them cell by
// cell. Cells past the end of the run are blank; a word whose eight bytes would pass the end of
// the screen row is combined byte by byte; bytes with no bits keep their value
// (combine_bits64). The overlines follow, cell by cell.
template <class Planes>
inline void char_rows(Planes planes, const uint8_t* codes, uint16_t n, int16_t sx, int16_t sy) {
    const unsigned s = unsigned(sx) & 7u;
    const uint32_t first_byte = uint32_t(sx) >> 3;
    const uint16_t base = raster::pixel_address(sx, sy);
    const uint32_t bytes = n + (s != 0); // plane bytes of a row the run touches
    uint8_t marks = 0;                   // the codes' bits 7 together: any overline?
    uint64_t left = 0;                   // the glyph word of the cell left of the group
    for (uint32_t j = 0; 8 * j < bytes; ++j) {
        uint64_t x[8];
        if (8 * j + 8 <= n)
            group_words<false>(x, codes + 8 * j, 8, marks);
        else
            group_words<true>(x, codes + 8 * j, n - 8 * j, marks);
        const uint64_t last = x[0];
        transpose_bytes(x);
        // Row r shifted, with the s bits that the cell to the left pushes in (none for s = 0:
        // two shifts, as one shift by 64 would be undefined).
#pragma GCC unroll 8
        for (unsigned r = 0; r < 8; ++r)
            x[r] = (x[r] >> s) | (((left >> (8 * r)) << (63 - s)) << 1);
        left = last;
        const uint32_t at = base + 8 * j;
        if (first_byte + 8 * j + 8 <= kPlaneRowBytes) {
#pragma GCC unroll 8
            for (unsigned r = 0; r < 8; ++r)
                planes.put_bits64(at - kPlaneRowBytes * r, x[r]);
        } else {
            for (unsigned r = 0; r < 8; ++r)
                for (uint32_t k = 0; 8 * j + k < bytes; ++k)
                    planes.put(at - kPlaneRowBytes * r + k, uint8_t(x[r] >> (56 - 8 * k)));
        }
    }
    if (!(marks & 0x80u) || sy < 9) return;
    for (uint16_t i = 0; i < n; ++i) {
        if (!(codes[i] & 0x80u) || (codes[i] & 0x7Fu) < kFirstBitmapGlyph) continue;
        const uint32_t at = uint32_t(base + i - 720);
        if (s == 0) {
            planes.put(at, 0xFF);
        } else {
            planes.put(at, uint8_t(0xFFu >> s));
            planes.put(at + 1, uint8_t(0xFFu << (8 - s)));
        }
    }
}
#endif

// Whether runs of cells are drawn row by row (char_rows); without wide words they are drawn cell
// by cell. (The 16-bit image's code choices have a form of their own, below.)
#if defined(PC98_HAVE_WORD64)
inline constexpr bool kTextRows = true;
#elif !defined(PC98_SMALL_CODE)
inline constexpr bool kTextRows = false;
#endif
} // namespace

#if defined(PC98_SMALL_CODE)
// The 16-bit image's form of draw_char_run: each glyph row shifted once and combined in place
// into every plane with one AND and one XOR on the plane memory, as the byte of sx or,
// unaligned, as the little-endian word of the two bytes it straddles. The write mode is the
// value k of the image's one body: a row m becomes (b AND NOT (m AND k)) XOR m, which is OR for
// k all ones and XOR for k = 0.
namespace {
// count rows of glyph bytes from row on, from plane offset at upward, shifted right by s.
[[gnu::always_inline]] inline void combine_rows(const RunPlanes& p, uint16_t at, const uint8_t* row,
                                                unsigned count, unsigned s, uint16_t k) {
    if (s == 0) {
        for (; count != 0; --count, ++row, at = uint16_t(at - kPlaneRowBytes)) {
            p.and_xor(at, uint8_t(~(*row & k)), *row);
        }
    } else {
        for (; count != 0; --count, ++row, at = uint16_t(at - kPlaneRowBytes)) {
            const uint16_t m = __builtin_bswap16(uint16_t(*row << (8 - s)));
            p.and_xor16(at, uint16_t(~(m & k)), m);
        }
    }
}

void char_run(const DriverState& st, const uint8_t* codes, uint16_t n, int16_t sx, int16_t sy,
              uint16_t k) {
    const RunPlanes p(st);
    static constexpr uint8_t kOverline = 0xFF;
    for (int16_t x = sx; n != 0; --n, ++codes, x = add16(x, 8)) {
        const uint8_t code = *codes;
        const unsigned g = code & 0x7Fu;
        if (g < kFirstBitmapGlyph || x < 0 || x > ScreenMaxX - 7) continue;
        const unsigned s = unsigned(x) & 7u;
        const uint16_t at = raster::pixel_address(x, sy);
        combine_rows(p, at, bitmap_glyph(g), 8, s, k);
        if ((code & 0x80u) && sy >= 9)
            combine_rows(p, uint16_t(at - 9 * kPlaneRowBytes), &kOverline, 1, s, k);
    }
}
} // namespace

template <class Op>
void draw_char_run_t(DriverState& st, const uint8_t* codes, uint16_t n, int16_t sx, int16_t sy) {
    if (sy < 7 || sy > ScreenMaxY) return;
    if (st.PlaneSelect & 7) char_run(st, codes, n, sx, sy, uint16_t(Op::or_bits() * 0x0101u));
}
#else
template <class Op>
void draw_char_run_t(DriverState& st, const uint8_t* codes, uint16_t n, int16_t sx, int16_t sy) {
    const uint8_t select = uint8_t(st.PlaneSelect & 7);
    if (select == 0) return;
    // draw_char_cell for each cell in turn, the planes chosen once for the run; the cells that
    // lie side by side wholly on the screen go to char_rows together.
    // The plane bases and the arguments are taken by value: plane bytes may alias anything,
    // so values reached by reference would be loaded again after every byte written.
    raster::detail::with_planes<Op>(st, select, [codes, n, sx, sy](auto planes) {
        int16_t x = sx;
        for (uint16_t i = 0; i < n;) {
            if constexpr (kTextRows) {
                if (fast_paths() && x >= 0 && x <= ScreenMaxX - 7 && sy >= 7 && sy <= ScreenMaxY) {
                    // Cells i .. i + k - 1 on the screen: x rises by 8 up to column 632.
                    uint16_t k = uint16_t((ScreenMaxX - 7 - x) / 8 + 1);
                    if (k > n - i) k = uint16_t(n - i);
                    char_rows(planes, codes + i, k, x, sy);
                    i = uint16_t(i + k), x = add16(x, int16_t(8 * k));
                    continue;
                }
            }
            char_cell(planes, codes[i], x, sy);
            ++i, x = add16(x, 8);
        }
    });
}
#endif

template <class Op> void draw_char_cell_t(DriverState& st, uint8_t code, int16_t sx, int16_t sy) {
    draw_char_run_t<Op>(st, &code, 1, sx, sy);
}

template void draw_char_cell_t<OrOp>(DriverState&, uint8_t, int16_t, int16_t);
template void draw_char_cell_t<XorOp>(DriverState&, uint8_t, int16_t, int16_t);
template void draw_char_run_t<OrOp>(DriverState&, const uint8_t*, uint16_t, int16_t, int16_t);
template void draw_char_run_t<XorOp>(DriverState&, const uint8_t*, uint16_t, int16_t, int16_t);

} // namespace pc98::text
