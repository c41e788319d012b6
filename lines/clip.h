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

// True when (x, y) lies in w: its region code is 0.
inline bool contains(const Window16& w, int16_t x, int16_t y) {
    return x >= w.xmin && x <= w.xmax && y >= w.ymin && y <= w.ymax;
}

// Clips s into w. Returns false when the line is rejected; otherwise both ends of s are inside
// w, end 1 first clipped when both were outside. An inverted window rejects every line.
bool clip_segment(const Window16& w, Segment& s);

// Puts the run a..b of one axis in order and limits it to amin..amax (amin <= amax). Returns
// false when nothing of it is left.
inline bool clip_ends(int16_t& a, int16_t& b, int16_t amin, int16_t amax) {
    if (a > b) {
        const int16_t t = a;
        a = b, b = t;
    }
    if (a > amax || b < amin) return false;
    if (a < amin) a = amin;
    if (b > amax) b = amax;
    return true;
}

// Clips an axis-parallel run: the fixed coordinate c must lie in cmin..cmax; the run a..b is put
// in order and limited to amin..amax (amin <= amax). Returns false when nothing of it is left.
inline bool clip_run(int16_t c, int16_t cmin, int16_t cmax, int16_t& a, int16_t& b, int16_t amin,
                     int16_t amax) {
    return c >= cmin && c <= cmax && clip_ends(a, b, amin, amax);
}

} // namespace pc98::lines::detail
