// Lines and markers: internal operations shared with other subsystems.
#pragma once

#include <cstdint>

#include "pc98gfx/driver_state.h"

namespace pc98::lines {

// Plots one point at CurrentPosition + (dx, dy) in logical units, if it lies inside the
// ClipWindow, through put_pixel. CurrentPosition is not changed.
void plot_cp_offset(DriverState& st, int16_t dx, int16_t dy);

} // namespace pc98::lines
