// Cursor and screen save: the arrow and crosshair cursor, and the one saved screen area.
//
// Entries (declared in include/pc98gfx/entries.h):
//   update_cursor(show, x, y)      hides the drawn cursor, then draws it at logical (x, y) if show
//   set_cursor_shape(style, size)  hides the drawn cursor, then stores style (0 arrow) and size
//   save_screen_area(x1, y1, x2, y2)  copies whole plane bytes of a screen rectangle into the
//                                     WorkBuffer (screen pixels, corners inclusive)
//   restore_screen_area()          writes the saved bytes back, once
//
// The internals below are what the entries are made of; tests call them to check the shape and
// the save-under layout directly. Every write of this folder is a fixed byte store, AND or OR on
// all three planes: none of them follows WriteMode or PlaneSelect.
#pragma once

#include <array>
#include <cstdint>

#include "pc98gfx/driver_state.h"

namespace pc98::cursor {

// The arrow: 15 rows of one byte, bit 7 the leftmost pixel. A covered plane byte becomes
// (screen AND mask) OR image, so an image bit gives colour 7, a clear mask and image bit colour 0,
// and a set mask bit leaves the pixel unchanged. The tip is the top-left pixel.
struct ArrowRow {
    uint8_t and_mask;
    uint8_t or_image;
};
inline constexpr std::array<ArrowRow, 15> ArrowCursor = {{
    {0x3F, 0x80}, //  0  Xo......
    {0x1F, 0xC0}, //  1  XXo.....
    {0x0F, 0xE0}, //  2  XXXo....
    {0x07, 0xF0}, //  3  XXXXo...
    {0x03, 0xF8}, //  4  XXXXXo..
    {0x01, 0xFC}, //  5  XXXXXXo.
    {0x00, 0xFE}, //  6  XXXXXXXo
    {0x00, 0xF0}, //  7  XXXXoooo
    {0x03, 0xD8}, //  8  XXoXXo..
    {0x03, 0x98}, //  9  XooXXo..
    {0x61, 0x0C}, // 10  o..oXXo.
    {0xE1, 0x0C}, // 11  ...oXXo.
    {0xF0, 0x06}, // 12  ....oXXo
    {0xF0, 0x06}, // 13  ....oXXo
    {0xF0, 0x00}, // 14  ....oooo
}};
static_assert(ArrowCursor.size() == 15);

// Plane order of every save-under and saved area: green, red, blue.
inline constexpr std::array<uint8_t, 3> SavePlaneOrder = {2, 1, 0};

namespace detail {

// Draws the arrow with its top-left pixel at screen (sx, sy), covering `rows` rows (1 to 15), and
// keeps the covered bytes in ArrowSaveUnder. Requires 0 <= sx <= 632 and 0 <= sy, sy + rows <= 399;
// update_cursor makes sure of that.
void draw_arrow_cursor(DriverState& st, uint8_t rows, int16_t sx, int16_t sy);
// Writes the ArrowSaveUnder bytes back where draw_arrow_cursor took them.
void erase_arrow_cursor(DriverState& st);
// Two inverted bars through logical (x, y), half-length size; the centre is toggled twice.
void draw_crosshair(DriverState& st, int16_t x, int16_t y, int16_t size);

} // namespace detail

} // namespace pc98::cursor
