// Colour constants: the host colour to plane mapping and the default ColorMap.
//
// set_color(c) stores ColorMap[c] as CurrentColor and PlaneMaskTable[CurrentColor] as PlaneSelect;
// the mode entries copy kDefaultColorMap over ColorMap (write_mode.cpp).
#pragma once

#include <array>
#include <cstdint>

namespace pc98::state {

// Host colour (bit 0 blue, bit 1 green, bit 2 red, bit 3 bright) to hardware colour (bit 0 blue
// plane, bit 1 red plane, bit 2 green plane). Brightness is dropped, except that 8 draws white.
inline constexpr std::array<uint8_t, 16> kPlaneMaskTable = {
    0, 1, 4, 5, 2, 3, 6, 7, // 0 black .. 7 white
    7, 1, 4, 5, 2, 3, 6, 7, // 8 draws in all three planes; 9 .. 15 like 1 .. 7
};
static_assert(kPlaneMaskTable.size() == 16);

inline constexpr std::array<uint8_t, 16> kDefaultColorMap = {0, 1, 2,  3,  4,  5,  6,  7,
                                                             8, 9, 10, 11, 12, 13, 14, 15};
static_assert(kDefaultColorMap.size() == 16);

} // namespace pc98::state
