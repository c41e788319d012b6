// Raster engine: the writers with a fixed combining operation, and band capture helpers.
//
// The mode-following writers are in raster/writers.h; the constant tables and pixel_address in
// raster/tables.h. All coordinates are screen pixels with x1 <= x2 and y1 <= y2, clipped by the
// caller.
#pragma once

#include <cstdint>

#include "pc98gfx/driver_state.h"

namespace pc98::raster {

// All three planes, whatever PlaneSelect holds: byte AND NOT mask (whole bytes stored as 00).
void raster_clear_rect(DriverState& st, int16_t x1, int16_t y1, int16_t x2, int16_t y2);
// All three planes, whatever PlaneSelect holds: byte XOR mask.
void raster_invert_rect(DriverState& st, int16_t x1, int16_t y1, int16_t x2, int16_t y2);

} // namespace pc98::raster
