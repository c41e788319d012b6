// While a PlainPaths lives, every primitive takes its plain path (raster/writers.h: fast_paths),
// so that a test can draw the same input both ways and compare:
//
//   { PlainPaths plain; plot_points(st, count, list); }   // the plain form, the oracle
//   plot_points(st, count, list);                          // the fast path
#pragma once

#include "raster/writers.h"

namespace pc98 {

struct PlainPaths {
    PlainPaths() { g_fast_paths = false; }
    ~PlainPaths() { g_fast_paths = true; }
    PlainPaths(const PlainPaths&) = delete;
    PlainPaths& operator=(const PlainPaths&) = delete;
};

} // namespace pc98
