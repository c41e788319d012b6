// Lines and markers: the current position, clipped solid and dashed lines, bold lines, dot grids
// and point lists, in logical units.
//
// Entries (declared in pc98gfx/entries.h):
//   move_abs, move_rel                 lines/move.cpp         CurrentPosition only
//   line_abs, line_rel                 lines/line.cpp         the driver's line primitive
//   dashed_line_abs, dashed_line_rel   lines/dashed_line.cpp
//   bold_line_abs, bold_line_rel       lines/bold_line.cpp    three lines, BoldOffsetTable
//   draw_grid, draw_grid_offset        lines/grid.cpp
//   plot_points                        lines/plot_points.cpp
// Line-like entries leave CurrentPosition at the unclipped end, also when nothing is drawn;
// grids and point lists leave it as it was. Clipping (Cohen-Sutherland) is in lines/clip.h.
#pragma once

#include <cstdint>

#include "pc98gfx/driver_state.h"

namespace pc98::lines {

// Plots one point at CurrentPosition + (dx, dy) in logical units (16-bit sums that wrap), if it
// lies inside the ClipWindow, edges included, through put_pixel. CurrentPosition is not changed.
void plot_cp_offset(DriverState& st, int16_t dx, int16_t dy);

// plot_points for every call but a one-dot call on the native build's short path (which takes
// this for the cases it leaves: zoom above 1, a point not in one run of memory, fast paths off).
void plot_point_list(DriverState& st, uint16_t count_word, FarPtr points);

} // namespace pc98::lines
