// The one Bresenham stepper of the driver's straight lines, and the walk built on it.
//
// A line is walked along its major axis (the axis of the larger difference, its ends ordered
// along it), one position per step; the minor coordinate steps by one when the error term is
// above 0. At an exact midpoint (error term 0) it does not step, so the line keeps to the row or
// column of the end it starts from. The raster walkers (raster/line.cpp: dashed lines and the
// lines that reach off the screen, and the 16-bit image's steep lines) and the SpanBuffer's edge
// walk (curves/span_buffer.cpp) step by it; the fast line paths of raster/line.cpp compute the
// same positions in closed form.
//
// Differences are taken in 32 bits: ends up to 65535 apart are stepped without overflow.
#pragma once

#include <cstdint>

namespace pc98::raster {

// The error term of a line with differences `major` >= `minor` >= 0 along its two axes.
struct LineStepper {
    int32_t major, minor, e;

    LineStepper(int32_t major_in, int32_t minor_in)
        : major(major_in), minor(minor_in), e(2 * minor_in - major_in) {}

    // One step along the major axis: true when the minor coordinate steps as well.
    [[gnu::always_inline]] bool step() {
        if (e > 0) {
            e += 2 * minor - 2 * major;
            return true;
        }
        e += 2 * minor;
        return false;
    }

    // The step at which the minor coordinate has stepped m times (1 <= m <= minor): the first
    // step of the m-th row (x-major) or column, floor(major (2m - 1) / (2 minor)) + 1.
    int32_t first_step(int32_t m) const {
        return int32_t(int64_t(major) * (2 * m - 1) / (2 * int64_t(minor))) + 1;
    }

    // k steps at once (k <= 65535, major >= 1), computed rather than stepped: with q = k minor
    // (below 2^32), the minor coordinate steps q / major times, once more when 2 (q mod major)
    // > major. Returns how often it stepped.
    int32_t skip(uint32_t k) {
        const uint32_t q = k * uint32_t(minor), r = q % uint32_t(major);
        const bool once_more = 2 * r > uint32_t(major);
        e = 2 * minor - major + 2 * int32_t(r) - (once_more ? 2 * major : 0);
        return int32_t(q / uint32_t(major)) + (once_more ? 1 : 0);
    }
};

// Walks the line from (a1, b1) to (a2, b2) along its major axis a (a1 <= a2, |b2 - b1| <=
// a2 - a1, the ends at most 65535 apart): calls plot(a, b) at each of its positions with
// lo <= a <= hi, in stepping order. skipped(k) hears how many positions before lo were passed
// over (the dash pattern counts them). So a line whose ends lie far outside lo..hi costs at
// most hi - lo + 1 steps.
template <class Plot, class Skipped>
void walk_line(int32_t a1, int32_t b1, int32_t a2, int32_t b2, int32_t lo, int32_t hi, Plot&& plot,
               Skipped&& skipped) {
    if (a2 < lo || a1 > hi) return;
    const int32_t sb = b1 <= b2 ? 1 : -1;
    LineStepper s(a2 - a1, sb * (b2 - b1));
    int32_t a = a1, b = b1;
    if (a1 < lo) { // then a2 > a1
        const uint32_t k = uint32_t(lo - a1);
        b += sb * s.skip(k);
        a = lo;
        skipped(k);
    }
    const int32_t last = a2 < hi ? a2 : hi;
    plot(a, b);
    for (++a; a <= last; ++a) {
        if (s.step()) b += sb;
        plot(a, b);
    }
}

} // namespace pc98::raster
