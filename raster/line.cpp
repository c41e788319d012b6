// raster_line and raster_dashed_line: straight runs of pixels between two screen pixels, both
// ends included, in the planes of PlaneSelect, combined by the write mode.
//
// raster_line has one path per kind of line: a span written a byte (or wide word) at a time, a
// column run stepping 80 bytes per row, a 45-degree run without an error term, and x-major and
// y-major Bresenham. At an exact midpoint (error term 0) the minor coordinate does not step, so
// the line keeps to the row or column of the end it starts from (the left end of an x-major
// line, the top end of a y-major one).
//
// The ends may lie anywhere in the 16-bit range (the host can set a ClipWindow and Origin that
// map off the screen): pixels off the screen are dropped, the ones on it are exactly those of
// the whole line. Differences are taken in 32 bits, so ends up to 65535 apart are stepped
// without overflow.
#include <array>

#include "raster/span.h"
#include "raster/writers.h"

namespace pc98::raster {

namespace {

using detail::FollowMode;
using detail::kRowBytes;
using detail::kScreenColumns;
using detail::kScreenRows;
using detail::on_screen;

// One byte per pixel position: FF lets the pixel through, 00 suppresses it.
constexpr std::array<uint8_t, 4> DashPattern = {0xFF, 0xFF, 0x00, 0x00};
static_assert(DashPattern.size() == 4);

inline int32_t abs32(int32_t v) {
    return v < 0 ? -v : v;
}
template <class T> inline void swap_values(T& a, T& b) {
    T t = a;
    a = b;
    b = t;
}

// The x-major walk (dx > dy, or dx >= dy for dashed lines), x1 <= x2: calls plot(x, y) at each
// of the dx + 1 positions in stepping order.
template <class Plot>
void walk_x_major(int32_t x1, int32_t y1, int32_t x2, int32_t y2, Plot&& plot) {
    const int32_t dx = x2 - x1, dy = abs32(y2 - y1), sy = y1 <= y2 ? 1 : -1;
    int32_t e = 2 * dy - dx, y = y1;
    plot(x1, y);
    for (int32_t x = x1 + 1; x <= x2; ++x) {
        if (e > 0) {
            y += sy;
            e += 2 * dy - 2 * dx;
        } else {
            e += 2 * dy;
        }
        plot(x, y);
    }
}

// The y-major walk, y1 <= y2: the same with the axes exchanged.
template <class Plot>
void walk_y_major(int32_t x1, int32_t y1, int32_t x2, int32_t y2, Plot&& plot) {
    const int32_t dy = y2 - y1, dx = abs32(x2 - x1), sx = x1 <= x2 ? 1 : -1;
    int32_t e = 2 * dx - dy, x = x1;
    plot(x, y1);
    for (int32_t y = y1 + 1; y <= y2; ++y) {
        if (e > 0) {
            x += sx;
            e += 2 * dx - 2 * dy;
        } else {
            e += 2 * dx;
        }
        plot(x, y);
    }
}

// x-major Bresenham in one plane, both ends on the screen, x1 < x2. The pixels that fall into
// one byte of one row are gathered into one mask and combined at once; they are distinct
// pixels, so this is the same as combining them one by one, in both modes.
template <class Op>
void x_major_plane(uint8_t* base, int32_t x1, int32_t y1, int32_t dx, int32_t dy, int32_t sy) {
    const int32_t straight = 2 * dy, diagonal = 2 * dy - 2 * dx, row_step = sy * kRowBytes;
    int32_t e = 2 * dy - dx;
    int32_t offset = pixel_address(int16_t(x1), int16_t(y1));
    uint8_t bit = SingleBitMask[x1 & 7];
    uint8_t gathered = bit;
    for (int32_t n = dx; n != 0; --n) {
        bit = uint8_t(bit >> 1);
        if (bit == 0) {
            Op::apply(base[offset], gathered);
            gathered = 0;
            bit = 0x80;
            ++offset;
        }
        if (e > 0) {
            Op::apply(base[offset], gathered);
            gathered = 0;
            offset += row_step;
            e += diagonal;
        } else {
            e += straight;
        }
        gathered = uint8_t(gathered | bit);
    }
    Op::apply(base[offset], gathered);
}

// y-major Bresenham in one plane, both ends on the screen, y1 < y2.
template <class Op>
void y_major_plane(uint8_t* base, int32_t x1, int32_t y1, int32_t dx, int32_t dy, int32_t sx) {
    const int32_t straight = 2 * dx, diagonal = 2 * dx - 2 * dy;
    int32_t e = 2 * dx - dy;
    int32_t offset = pixel_address(int16_t(x1), int16_t(y1));
    uint8_t bit = SingleBitMask[x1 & 7];
    Op::apply(base[offset], bit);
    for (int32_t n = dy; n != 0; --n) {
        offset += kRowBytes;
        if (e > 0) {
            if (sx > 0) {
                bit = uint8_t(bit >> 1);
                if (bit == 0) bit = 0x80, ++offset;
            } else {
                bit = uint8_t(bit << 1);
                if (bit == 0) bit = 0x01, --offset;
            }
            e += diagonal;
        } else {
            e += straight;
        }
        Op::apply(base[offset], bit);
    }
}

// n pixels from (x, y), each one row down and sx columns beside the last, in one plane; all on
// the screen.
template <class Op>
void diagonal_plane(uint8_t* base, int32_t x, int32_t y, int32_t sx, int32_t n) {
    int32_t offset = pixel_address(int16_t(x), int16_t(y));
    uint8_t bit = SingleBitMask[x & 7];
    for (; n != 0; --n) {
        Op::apply(base[offset], bit);
        offset += kRowBytes;
        if (sx > 0) {
            bit = uint8_t(bit >> 1);
            if (bit == 0) bit = 0x80, ++offset;
        } else {
            bit = uint8_t(bit << 1);
            if (bit == 0) bit = 0x01, --offset;
        }
    }
}

// Plots one pixel in every selected plane if it is on the screen: the path of lines that reach
// off the screen.
template <class Op> struct CheckedPlot {
    DriverState& st;
    uint8_t select;
    void operator()(int32_t x, int32_t y) const {
        if (!on_screen(x, y)) return;
        const uint16_t offset = pixel_address(int16_t(x), int16_t(y));
        const uint8_t mask = SingleBitMask[x & 7];
        detail::for_each_plane(st, select, [&](uint8_t* base) { Op::apply(base[offset], mask); });
    }
};

} // namespace

template <class Op>
void raster_line_t(DriverState& st, int16_t x1_in, int16_t y1_in, int16_t x2_in, int16_t y2_in) {
    const uint8_t select = uint8_t(st.PlaneSelect & 7);
    if (select == 0) return;
    int32_t x1 = x1_in, y1 = y1_in, x2 = x2_in, y2 = y2_in;

    if (y1 == y2) { // span (also a single pixel)
        // No caller passes a reversed span; ordering it here costs nothing and keeps it safe.
        if (x1 > x2) swap_values(x1, x2);
        if (y1 < 0 || y1 >= kScreenRows) return;
        if (x1 < 0) x1 = 0;
        if (x2 > kScreenColumns - 1) x2 = kScreenColumns - 1;
        if (x1 > x2) return;
        const uint16_t row = RowOffsetTable[y1];
        detail::for_each_plane(st, select, [&](uint8_t* base) {
            detail::span_bytes<FollowMode<Op>>(base + row, uint32_t(x1), uint32_t(x2));
        });
        return;
    }
    if (x1 == x2) { // vertical run; a reversed pair is ordered here likewise
        if (y1 > y2) swap_values(y1, y2);
        if (x1 < 0 || x1 >= kScreenColumns) return;
        if (y1 < 0) y1 = 0;
        if (y2 > kScreenRows - 1) y2 = kScreenRows - 1;
        if (y1 > y2) return;
        const uint16_t offset = pixel_address(int16_t(x1), int16_t(y1));
        const uint8_t mask = SingleBitMask[x1 & 7];
        detail::for_each_plane(st, select, [&](uint8_t* base) {
            detail::column_run<FollowMode<Op>>(base, offset, mask, uint32_t(y2 - y1 + 1));
        });
        return;
    }

    const int32_t dx = abs32(x2 - x1), dy = abs32(y2 - y1);
    if (dx == dy) { // 45-degree run
        if (y2 < y1) swap_values(x1, x2), swap_values(y1, y2);
        const int32_t sx = x2 > x1 ? 1 : -1;
        // The steps t = 0..dy whose pixel (x1 + sx t, y1 + t) is on the screen.
        int32_t first = 0, last = dy;
        if (first < -y1) first = -y1;
        if (last > kScreenRows - 1 - y1) last = kScreenRows - 1 - y1;
        const int32_t xa = sx > 0 ? -x1 : x1 - (kScreenColumns - 1);
        const int32_t xb = sx > 0 ? kScreenColumns - 1 - x1 : x1;
        if (first < xa) first = xa;
        if (last > xb) last = xb;
        if (first > last) return;
        const int32_t x = x1 + sx * first, y = y1 + first;
        detail::for_each_plane(st, select, [&](uint8_t* base) {
            diagonal_plane<Op>(base, x, y, sx, last - first + 1);
        });
        return;
    }

    const bool inside = on_screen(x1, y1) && on_screen(x2, y2);
    if (dx > dy) { // x-major Bresenham
        if (x1 > x2) swap_values(x1, x2), swap_values(y1, y2);
        if (inside) {
            const int32_t sy = y1 <= y2 ? 1 : -1;
            detail::for_each_plane(
                st, select, [&](uint8_t* base) { x_major_plane<Op>(base, x1, y1, dx, dy, sy); });
        } else {
            walk_x_major(x1, y1, x2, y2, CheckedPlot<Op>{st, select});
        }
    } else { // y-major Bresenham
        if (y1 > y2) swap_values(x1, x2), swap_values(y1, y2);
        if (inside) {
            const int32_t sx = x1 <= x2 ? 1 : -1;
            detail::for_each_plane(
                st, select, [&](uint8_t* base) { y_major_plane<Op>(base, x1, y1, dx, dy, sx); });
        } else {
            walk_y_major(x1, y1, x2, y2, CheckedPlot<Op>{st, select});
        }
    }
}

template <class Op>
void raster_dashed_line_t(DriverState& st, int16_t x1_in, int16_t y1_in, int16_t x2_in,
                          int16_t y2_in) {
    const uint8_t select = uint8_t(st.PlaneSelect & 7);
    if (select == 0) return;
    int32_t x1 = x1_in, y1 = y1_in, x2 = x2_in, y2 = y2_in;
    // DashPhase: the pattern index of the next pixel position, afresh for every line.
    uint32_t dash_phase = 0;
    const CheckedPlot<Op> plot{st, select};
    auto dashed = [&](int32_t x, int32_t y) {
        const bool drawn = DashPattern[dash_phase] != 0;
        dash_phase = (dash_phase + 1) & 3;
        if (drawn) plot(x, y);
    };
    if (abs32(x2 - x1) >= abs32(y2 - y1)) {
        if (x1 > x2) swap_values(x1, x2), swap_values(y1, y2);
        walk_x_major(x1, y1, x2, y2, dashed);
    } else {
        if (y1 > y2) swap_values(x1, x2), swap_values(y1, y2);
        walk_y_major(x1, y1, x2, y2, dashed);
    }
}

template void raster_line_t<OrOp>(DriverState&, int16_t, int16_t, int16_t, int16_t);
template void raster_line_t<XorOp>(DriverState&, int16_t, int16_t, int16_t, int16_t);
template void raster_dashed_line_t<OrOp>(DriverState&, int16_t, int16_t, int16_t, int16_t);
template void raster_dashed_line_t<XorOp>(DriverState&, int16_t, int16_t, int16_t, int16_t);

} // namespace pc98::raster
