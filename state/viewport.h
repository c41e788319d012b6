// The coordinate mapping rule and ScaleTable access.
//
// Every primitive clips in logical units first and then maps each clipped point with map_point.
// scale_entry reads one ScaleTable entry; it never reads outside the ScaleTable block.
#pragma once

#include <cstdint>

#include "pc98gfx/driver_state.h"

namespace pc98::state {

// map(x, y) for a point inside the ClipWindow: u = x - xmin, v = y - ymin, through the ScaleTable
// when ZoomFactor is not 1, plus the Origin, in 16-bit arithmetic. Gives screen pixels.
Point16 map_point(const DriverState& st, int16_t x, int16_t y);

// ScaleTable[u]: the logical offset u divided by the zoom factor of the table's last build.
uint16_t scale_entry(const DriverState& st, uint16_t u);

} // namespace pc98::state
