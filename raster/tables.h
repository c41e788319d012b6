// Constant tables of plane addressing, and pixel_address.
#pragma once

#include <array>
#include <cstdint>

namespace pc98::raster {

// Entry y holds y * 80, for y = 0 to 479. Only 0 to 399 address visible rows.
inline constexpr std::array<uint16_t, 480> RowOffsetTable = [] {
    std::array<uint16_t, 480> t{};
    for (unsigned y = 0; y < t.size(); ++y)
        t[y] = uint16_t(y * kPlaneRowBytes);
    return t;
}();
static_assert(RowOffsetTable[399] == 31920 && RowOffsetTable[479] == 38320);

// Indexed by the bit column c = x mod 8 (c = 0 is the leftmost pixel of the byte).
inline constexpr std::array<uint8_t, 8> LeftPartialMask = {0xFF, 0x7F, 0x3F, 0x1F,
                                                           0x0F, 0x07, 0x03, 0x01}; // c to 7
inline constexpr std::array<uint8_t, 8> RightPartialMask = {0x80, 0xC0, 0xE0, 0xF0,
                                                            0xF8, 0xFC, 0xFE, 0xFF}; // 0 to c
inline constexpr std::array<uint8_t, 8> SingleBitMask = {0x80, 0x40, 0x20, 0x10,
                                                         0x08, 0x04, 0x02, 0x01}; // c alone

// Byte offset of screen pixel (x, y) within a plane: RowOffsetTable[y] + x / 8, x taken as an
// unsigned word. Requires 0 <= x <= 639 and 0 <= y <= 399; checks neither.
inline constexpr uint16_t pixel_address(int16_t x, int16_t y) {
    return uint16_t(RowOffsetTable[uint16_t(y)] + (uint16_t(x) >> 3));
}

} // namespace pc98::raster
