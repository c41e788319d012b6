// Raster engine: the writers with a fixed combining operation, and band capture helpers.
//
// The ten mode-following writers (put_point, put_pixel, put_offset_dots, raster_line,
// raster_span_pairs, raster_dashed_line, raster_fill_rect, draw_char_cell, draw_char_run,
// blit_rows) are in raster/writers.h, implemented in raster/pixel.cpp, raster/line.cpp,
// raster/span_pairs.cpp, raster/rect.cpp and text/;
// the constant tables and pixel_address in raster/tables.h. The rectangle entries clear_rect,
// fill_rect and invert_rect are in raster/rect.cpp.
//
// All coordinates are screen pixels with x1 <= x2 and y1 <= y2, clipped by the caller. A
// rectangle that reaches off the screen is cut to it; one with corners out of order draws
// nothing.
#pragma once

#include <cstdint>

#include "pc98gfx/driver_state.h"

namespace pc98::raster {

// All three planes, whatever PlaneSelect holds: byte AND NOT mask (whole bytes stored as 00).
void raster_clear_rect(DriverState& st, int16_t x1, int16_t y1, int16_t x2, int16_t y2);
// All three planes, whatever PlaneSelect holds: byte XOR mask.
void raster_invert_rect(DriverState& st, int16_t x1, int16_t y1, int16_t x2, int16_t y2);

} // namespace pc98::raster
