// Plain reference versions of the raster writers for differential tests: one byte at a time,
// written straight from the description of each writer, with no fast paths. Pixels off the
// screen are dropped, as the driver's writers drop them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <random>
#include <string>
#include <utility>

#include "pc98gfx/platform.h"
#include "raster/writers.h"
#include "support/driver_fixture.h"
#include "support/first_difference.h"

namespace pc98::testing {

struct ReferenceRaster {
    uint8_t* memory; // a whole 1 MiB address space
    uint8_t select = 7;
    bool xor_mode = false;

    uint8_t* plane_base(unsigned k) const { return memory + (uint32_t(kPlaneSegment[k]) << 4); }
    static bool on_screen(long x, long y) { return x >= 0 && x <= 639 && y >= 0 && y <= 399; }

    void combine(unsigned k, unsigned offset, uint8_t m) const {
        uint8_t& b = plane_base(k)[offset];
        b = xor_mode ? uint8_t(b ^ m) : uint8_t(b | m);
    }
    void plot(long x, long y) const {
        if (!on_screen(x, y)) return;
        for (unsigned k = 0; k < 3; ++k)
            if (select >> k & 1) combine(k, unsigned(y * 80 + x / 8), uint8_t(0x80 >> (x % 8)));
    }

    // The span path: first partial byte, whole bytes combined with FF one by one, last byte.
    // kind: 0 by the mode, 1 clear (AND NOT, whole bytes stored 00), 2 invert (XOR).
    void span_plane(unsigned k, long x1, long x2, long y, int kind) const {
        static const uint8_t left[8] = {0xFF, 0x7F, 0x3F, 0x1F, 0x0F, 0x07, 0x03, 0x01};
        static const uint8_t right[8] = {0x80, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC, 0xFE, 0xFF};
        auto put = [&](unsigned off, uint8_t m) {
            uint8_t& b = plane_base(k)[off];
            if (kind == 0)
                combine(k, off, m);
            else if (kind == 1)
                b = uint8_t(b & ~m);
            else
                b = uint8_t(b ^ m);
        };
        unsigned off = unsigned(y * 80 + x1 / 8);
        long a = x1 & 7, n = x2 - x1;
        if (a != 0 && n + a <= 7) {
            put(off, uint8_t(left[a] & right[n + a]));
            return;
        }
        if (a != 0) {
            put(off++, left[a]);
            n = x2 - (x1 - a + 8);
        }
        for (long i = 0; i < n / 8; ++i)
            put(off++, 0xFF);
        put(off, right[n & 7]);
    }

    void line(long x1, long y1, long x2, long y2) const {
        if ((select & 7) == 0) return;
        if (y1 == y2) {
            if (x1 > x2) std::swap(x1, x2);
            if (y1 < 0 || y1 > 399) return;
            x1 = std::max(x1, 0L), x2 = std::min(x2, 639L);
            if (x1 > x2) return;
            for (unsigned k = 0; k < 3; ++k)
                if (select >> k & 1) span_plane(k, x1, x2, y1, 0);
            return;
        }
        if (x1 == x2) {
            if (y1 > y2) std::swap(y1, y2);
            for (long y = y1; y <= y2; ++y)
                plot(x1, y);
            return;
        }
        long dx = std::labs(x2 - x1), dy = std::labs(y2 - y1);
        if (dx == dy) {
            if (y2 < y1) std::swap(x1, x2), std::swap(y1, y2);
            long sx = x2 > x1 ? 1 : -1;
            for (long i = 0; i <= dy; ++i)
                plot(x1 + sx * i, y1 + i);
        } else if (dx > dy) {
            bresenham_x(x1, y1, x2, y2, [&](long x, long y) { plot(x, y); });
        } else {
            bresenham_y(x1, y1, x2, y2, [&](long x, long y) { plot(x, y); });
        }
    }

    template <class F> static void bresenham_x(long x1, long y1, long x2, long y2, F f) {
        if (x1 > x2) std::swap(x1, x2), std::swap(y1, y2);
        long dx = x2 - x1, dy = std::labs(y2 - y1), sy = y1 <= y2 ? 1 : -1;
        long e = 2 * dy - dx, x = x1, y = y1;
        f(x, y);
        while (x < x2) {
            ++x;
            if (e > 0)
                y += sy, e += 2 * dy - 2 * dx;
            else
                e += 2 * dy;
            f(x, y);
        }
    }
    template <class F> static void bresenham_y(long x1, long y1, long x2, long y2, F f) {
        if (y1 > y2) std::swap(x1, x2), std::swap(y1, y2);
        long dy = y2 - y1, dx = std::labs(x2 - x1), sx = x1 <= x2 ? 1 : -1;
        long e = 2 * dx - dy, x = x1, y = y1;
        f(x, y);
        while (y < y2) {
            ++y;
            if (e > 0)
                x += sx, e += 2 * dx - 2 * dy;
            else
                e += 2 * dx;
            f(x, y);
        }
    }

    void dashed(long x1, long y1, long x2, long y2) const {
        static const uint8_t pattern[4] = {0xFF, 0xFF, 0x00, 0x00};
        int phase = 0;
        auto f = [&](long x, long y) {
            if (pattern[phase]) plot(x, y);
            phase = (phase + 1) % 4;
        };
        if (std::labs(x2 - x1) >= std::labs(y2 - y1))
            bresenham_x(x1, y1, x2, y2, f);
        else
            bresenham_y(x1, y1, x2, y2, f);
    }

    // kind as in span_plane; planes: kind 0 the selected ones, else all three.
    void rect(long x1, long y1, long x2, long y2, int kind) const {
        if (x1 > x2 || y1 > y2) return;
        x1 = std::max(x1, 0L), y1 = std::max(y1, 0L);
        x2 = std::min(x2, 639L), y2 = std::min(y2, 399L);
        if (x1 > x2 || y1 > y2) return;
        for (unsigned k = 0; k < 3; ++k) {
            if (kind == 0 && !(select >> k & 1)) continue;
            for (long y = y1; y <= y2; ++y)
                span_plane(k, x1, x2, y, kind);
        }
    }
};

// Coordinates for random tests: mostly on the screen, some beyond its edges, some at the ends of
// the 16-bit range.
inline int16_t random_coordinate(std::mt19937& rng, int limit) {
    static const int16_t extremes[] = {-32768, -32767, -1, 0, 639, 640, 399, 400, 32767};
    switch (rng() % 8) {
    case 0:
        return extremes[rng() % std::size(extremes)];
    case 1:
        return int16_t(int(rng() % 2000) - 700);
    default:
        return int16_t(rng() % unsigned(limit));
    }
}

// A bare-platform driver beside a reference memory of the same size.
class RasterFixture : public DriverFixture {
  protected:
    std::vector<uint8_t> ref_memory = std::vector<uint8_t>(kAddressSpaceSize);
    ReferenceRaster ref{ref_memory.data()};

    void set_mode(bool xor_mode) {
        select_writers(st, xor_mode ? WriteModeId::Xor : WriteModeId::Or);
        ref.xor_mode = xor_mode;
    }
    void set_planes(uint8_t select) { st.PlaneSelect = ref.select = select; }
    // Clears the three plane windows; the reference memory becomes a copy of the driver's.
    void clear_planes() {
        for (unsigned k = 0; k < 3; ++k)
            std::fill(plane_bytes(k), plane_bytes(k) + kPlaneBytes, 0);
        ref_memory = memory;
    }
    // Random bytes in the three plane windows, the same in both memories.
    void randomize_planes(std::mt19937& rng) {
        for (unsigned k = 0; k < 3; ++k) {
            uint32_t base = uint32_t(kPlaneSegment[k]) << 4;
            for (uint32_t i = 0; i < kPlaneBytes; ++i)
                memory[base + i] = uint8_t(rng());
        }
        ref_memory = memory;
    }
    // Empty string when the driver's memory equals the reference memory.
    std::string difference() { return first_difference(memory.data(), ref_memory.data()); }
};

} // namespace pc98::testing
