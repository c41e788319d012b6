// Bounded work: lines whose mapped ends lie far off the screen. The solid and dashed walks start
// at the first screen column (row, for steep lines) and stop after the last, instead of stepping
// through up to 65536 positions off the screen; the fuzz targets found one sized text call taking
// 270 million steps that way. What they draw must not change: every pixel and every dash equals
// the plain reference walk that steps through every position.
#include <random>

#include <gtest/gtest.h>

#include "raster_reference.h"

namespace pc98::testing {
namespace {

class SafetyWalk : public RasterFixture {};

int16_t far_coordinate(std::mt19937& rng) {
    switch (rng() % 4) {
    case 0:
        return int16_t(int(rng() % 65536) - 32768); // anywhere
    case 1:
        return int16_t(-int(rng() % 40000)); // far before the screen
    case 2:
        return int16_t(int(rng() % 2000) - 1000); // near the screen
    default:
        return int16_t(rng() % 700);
    }
}

TEST_F(SafetyWalk, FarOffScreenLinesDrawTheirReferencePixelsAndDashes) {
    std::mt19937 rng(1993);
    randomize_planes(rng);
    for (int i = 0; i < 4000; ++i) {
        set_mode(rng() & 1);
        set_planes(uint8_t(1 + rng() % 7));
        const int16_t x1 = far_coordinate(rng), y1 = far_coordinate(rng);
        int16_t x2 = far_coordinate(rng), y2 = far_coordinate(rng);
        if (rng() % 8 == 0) x2 = int16_t(x1 + 1); // steep lines
        const bool dashed = rng() & 1;
        if (dashed) {
            raster_dashed_line(st, x1, y1, x2, y2);
            ref.dashed(x1, y1, x2, y2);
        } else {
            raster_line(st, x1, y1, x2, y2);
            ref.line(x1, y1, x2, y2);
        }
        ASSERT_EQ(difference(), "")
            << (dashed ? "dashed " : "line ") << x1 << "," << y1 << " " << x2 << "," << y2;
    }
}

// The closed form at the first column, checked where it is easiest to get wrong: the ties (an
// error term of exactly 0), slopes of one half, and entries one step before and after a minor
// step.
TEST_F(SafetyWalk, EntryStateAtTiesAndHalfSlopes) {
    struct Line {
        int16_t x1, y1, x2, y2;
    };
    const Line lines[] = {
        {-1, 0, 1, 1},
        {-2, 0, 2, 1},
        {-3, 0, 3, 1},
        {-1000, 0, 1000, 1},
        {-1001, 5, 999, 4},
        {-32768, 200, 32767, 201},
        {-32768, -16384, 32767, 16383},
        {-7, 3, 9, 11},
        {3, -7, 11, 9},
        {0, -1, 1, 1},
        {5, -32768, 6, 32767},
        {600, -32768, -600, 32767},
        {-32768, 399, 32767, -1},
        {32767, 0, -32768, 399},
    };
    for (const Line& l : lines) {
        for (bool dashed : {false, true}) {
            clear_planes();
            if (dashed) {
                raster_dashed_line(st, l.x1, l.y1, l.x2, l.y2);
                ref.dashed(l.x1, l.y1, l.x2, l.y2);
            } else {
                raster_line(st, l.x1, l.y1, l.x2, l.y2);
                ref.line(l.x1, l.y1, l.x2, l.y2);
            }
            ASSERT_EQ(difference(), "")
                << l.x1 << "," << l.y1 << " " << l.x2 << "," << l.y2 << (dashed ? " dashed" : "");
        }
    }
}

} // namespace
} // namespace pc98::testing
