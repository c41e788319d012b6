// What can land: the window values that reach the screen, the curve offsets that reach them, and
// the circle stepper's rows in closed form, so that large and far-off curves skip what cannot land.
#include "curves/curves.h"
#include "state/viewport.h"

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

OffsetScale offset_scale(const DriverState& st) {
    if (st.ZoomFactor == 1) return kUnitScale;
    // scale_entry: the block's entries, then division by the zoom factor (0 counting as 1).
    const uint32_t entries = st.ScaleTable != 0 ? st.scale_table_entries : 0;
    OffsetScale s{0, entries, 1, st.ZoomFactor == 0 ? uint16_t(1) : st.ZoomFactor};
    if (st.ScaleTable != 0 && st.ScaleTableZoom == st.ZoomFactor) {
        // The build for the zoom factor: entry i holds i / zoom.
        const uint32_t built = state::scale_build_length(st.ZoomFactor);
        s.known = built < entries ? built : entries;
        s.div = st.ZoomFactor;
    }
    return s;
}

Ranges landing_values(int16_t lo, int16_t hi, int16_t origin, int16_t last,
                      const OffsetScale& scale) {
    Ranges out;
    if (lo > hi) return out;
    // Offset k = v - lo (0..hi - lo) lands when its pixel offset p gives p + origin on 0..last
    // modulo 65536: p from p0, the pixel offset of position 0, for last + 1 values, continued
    // past 65535 from 0 (the second range, below 0 by 65536).
    const int64_t extent = int32_t(hi) - lo;
    const int64_t p0 = (65536 - int32_t(origin)) & 0xFFFF, p1 = p0 + last;
    // The offsets a..b that divide by q.
    auto divided = [&](int64_t a, int64_t b, int64_t q) {
        if (b > extent) b = extent;
        for (int64_t shift = 0; shift <= 65536; shift += 65536) {
            int64_t k1 = (p0 - shift) * q, k2 = (p1 - shift) * q + q - 1;
            if (k1 < a) k1 = a;
            if (k2 > b) k2 = b;
            out.add(int32_t(lo + k1), int32_t(lo + k2));
        }
    };
    divided(0, int64_t(scale.known) - 1, scale.div);
    const int64_t unknown_end = int64_t(scale.beyond) - 1 < extent ? scale.beyond - 1 : extent;
    out.add(int32_t(lo + int64_t(scale.known)), int32_t(lo + unknown_end));
    divided(scale.beyond, 65535, scale.beyond_div);
    return out;
}

int64_t first_multiple_in(uint32_t a, uint32_t m, uint32_t l, uint32_t r) {
    if (l == 0) return 0;
    if (a == 0) return -1;
    // The multiples below m first: the least that reaches l, if it is at most r.
    const uint32_t k = (l + a - 1) / a;
    if (uint64_t(a) * k <= r) return k;
    // Else l..r lies between two multiples of a, and x is the least with a x in l + m y .. r + m y
    // for some y: the least y with a multiple of a there, that is with (m y) mod a in
    // (-r) mod a .. (-l) mod a (neither 0, and in that order, as r mod a >= l mod a > 0).
    const int64_t y = first_multiple_in(m % a, a, a - r % a, a - l % a);
    if (y < 0) return -1;
    return (int64_t(m) * y + l + a - 1) / a;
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
