// Cohen-Sutherland clipping of a line against the ClipWindow, in logical units, with the
// driver's rounding: the clipped coordinate is end 1 plus a 32-bit product divided by a 16-bit
// difference, truncated toward zero, in 16-bit words that wrap.
#pragma once

#include <cstdint>

#include "pc98gfx/driver_state.h"

namespace pc98::lines::detail {

struct Segment {
    int16_t x1, y1, x2, y2;
};

// Region code of a point: 8 below ymax (y > ymax), 4 above ymin, 2 right of xmax, 1 left of xmin.
uint8_t outcode(const Window16& w, int16_t x, int16_t y);

// Clips s into w. Returns false when the line is rejected; otherwise both ends of s are inside
// w, end 1 first clipped when both were outside. An inverted window rejects every line.
bool clip_segment(const Window16& w, Segment& s);

} // namespace pc98::lines::detail
