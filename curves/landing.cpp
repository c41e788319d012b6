// What can land: the window values that reach the screen, the curve offsets that reach them, and
// the circle stepper's rows in closed form, so that large and far-off curves skip what cannot land.
#include "curves/curves.h"

namespace pc98::curves {

uint16_t isqrt_floor(uint32_t n, uint32_t above) {
    // From any g above the root the integer Newton step falls strictly and never below the root.
    uint32_t g = above;
    while (g * g > n)
        g = (g + n / g) / 2;
    return uint16_t(g);
}

uint16_t isqrt_floor(uint32_t n) {
    // 2^h, h half the bit length of n rounded up, lies above the root; its Newton step divides
    // by a shift and lands within a quarter of the root, a few steps from the end.
    const unsigned h = (32 - unsigned(__builtin_clz(n | 1)) + 1) / 2;
    return isqrt_floor(n, ((uint32_t(1) << h) + (n >> h)) / 2);
}

CircleRows circle_rows(int16_t r) {
    CircleRows c{};
    c.r = r;
    c.rr = mulu32(uint16_t(r), uint16_t(r));
    // 2a² - a < r² is (4a - 1)² <= 8r² - 7 (below 2^31).
    c.split = int16_t((isqrt_floor(8 * c.rr - 7) + 1) / 4);
    c.last_t = circle_half_width(c, c.split) == uint16_t(c.split) ? c.split : int16_t(c.split + 1);
    return c;
}

uint16_t circle_half_width(const CircleRows& c, int32_t t) {
    const uint32_t tt = uint32_t(t * t);
    if (t <= c.split) {
        // The largest b with b(b - 1) <= s is the largest with (2b - 1)² <= 4s + 1.
        const uint32_t s = c.rr - tt - 1;
        return uint16_t((isqrt_floor(4 * s + 1) + 1) / 2);
    }
    return circle_last_a(c, t);
}

uint16_t circle_last_a(const CircleRows& c, int32_t b) {
    // b(a) >= b exactly when b(b - 1) < r² - a², that is a² <= r² - b² + b - 1.
    const uint16_t a = isqrt_floor(c.rr - uint32_t(b * b) + uint32_t(b) - 1);
    return a < uint16_t(c.split) ? a : uint16_t(c.split);
}

Ranges landing_values(int16_t lo, int16_t hi, int16_t origin, int16_t last, bool zoom1) {
    Ranges out;
    if (lo > hi) return out;
    if (!zoom1) {
        out.add(lo, hi);
        return out;
    }
    // Offset k = v - lo (0..hi - lo) lands on k + origin modulo 65536: k runs from k0, the offset
    // of position 0, for last + 1 values, continued past 65535 from 0.
    const int32_t extent = int32_t(hi) - lo;
    const int32_t k0 = (65536 - int32_t(origin)) & 0xFFFF;
    const int32_t k1 = k0 + last;
    out.add(lo + k0, lo + (k1 < extent ? k1 : extent));
    if (k1 > 65535) out.add(lo, lo + (k1 - 65536 < extent ? k1 - 65536 : extent));
    return out;
}

Ranges landing_offsets(const Ranges& values, int16_t c, int sign, int32_t d, int32_t kmax) {
    Ranges out;
    // The coordinate's true value c + sign (k + d) lies within 98,304 of 0, so it is one of the
    // values shifted by -65536, 0 or 65536.
    for (uint8_t i = 0; i < values.n; ++i)
        for (int32_t shift = -65536; shift <= 65536; shift += 65536) {
            const int32_t lo = values.at[i].lo + shift, hi = values.at[i].hi + shift;
            int32_t k1 = sign > 0 ? lo - c - d : c - d - hi;
            int32_t k2 = sign > 0 ? hi - c - d : c - d - lo;
            if (k1 < 0) k1 = 0;
            if (k2 > kmax) k2 = kmax;
            out.add(k1, k2);
        }
    return out;
}

} // namespace pc98::curves
