// The coordinate mapping rule and ScaleTable access.
//
// The drawing-state entries (declared in pc98gfx/entries.h): set_color and get_color
// (colour.cpp, constants in state/colour.h), set_or_mode, set_xor_mode and set_xor_highlight
// (write_mode.cpp, which also holds the two writer tables), set_clip_window, set_origin and
// set_zoom (viewport.cpp), save_draw_state, restore_draw_state, get_screen_extent and get_zoom
// (snapshot.cpp).
//
// Every primitive clips in logical units first and then maps each clipped point with map_point.
// scale_entry reads one ScaleTable entry; it never reads outside the ScaleTable block.
#pragma once

#include <cstdint>

#include "pc98gfx/arith.h"
#include "pc98gfx/driver_state.h"

namespace pc98::state {

// The entries a ScaleTable build for zoom factor `zoom` (2 or more) fills, before the block's own
// size limits it: zoom x 640 up to zoom 51, (32767 / zoom) x zoom beyond.
inline uint32_t scale_build_length(uint16_t zoom) {
    const uint16_t rows = mulu32(zoom, ScreenWidth) <= 32767 ? ScreenWidth : uint16_t(32767 / zoom);
    return mulu32(rows, zoom);
}

// map(x, y) for a point inside the ClipWindow: u = x - xmin, v = y - ymin, through the ScaleTable
// when ZoomFactor is not 1, plus the Origin, in 16-bit arithmetic. Gives screen pixels.
Point16 map_point(const DriverState& st, int16_t x, int16_t y);

// ScaleTable[u]: the logical offset u divided by the zoom factor of the table's last build.
// An offset the block has no entry for (u at or beyond scale_table_entries, or no block at all)
// reads nothing: it gives u / ZoomFactor, the value a build for ZoomFactor would hold there.
uint16_t scale_entry(const DriverState& st, uint16_t u);

// The address of entry i of a ScaleTable block at `segment`. The block can exceed 64 KiB, so the
// address is formed from the linear position (segment advanced, offset below 16).
inline FarPtr scale_table_address(uint16_t segment, uint16_t i) {
    const uint32_t byte = uint32_t(i) * 2;
    return {uint16_t(byte & 15), uint16_t(segment + (byte >> 4))};
}

} // namespace pc98::state
