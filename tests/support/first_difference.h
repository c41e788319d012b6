// The first difference between two outputs, for a readable failure: two 1 MiB memories (with
// the pixel row of a plane byte drawn), or two texts (the line where they part).
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "pc98gfx/platform.h"

namespace pc98::testing {

// Describes the first difference between two 1 MiB memories: where, and for a plane byte the
// pixel row around it as text ('#' set, '.' clear; driver / reference).
inline std::string first_difference(const uint8_t* got, const uint8_t* want) {
    if (std::memcmp(got, want, kAddressSpaceSize) == 0) return "";
    for (uint32_t i = 0; i < kAddressSpaceSize; ++i) {
        if (got[i] == want[i]) continue;
        std::string s = "first difference at linear address " + std::to_string(i);
        for (unsigned k = 0; k < 3; ++k) {
            uint32_t base = uint32_t(kPlaneSegment[k]) << 4;
            if (i < base || i >= base + kPlaneBytes) continue;
            uint32_t off = i - base;
            s += " (plane " + std::to_string(k) + ", row " + std::to_string(off / 80) + ", byte " +
                 std::to_string(off % 80) + ")\n";
            uint32_t row = base + off / 80 * 80;
            for (const uint8_t* m : {got, want}) {
                for (unsigned b = 0; b < 80; ++b)
                    for (int bit = 7; bit >= 0; --bit)
                        s += (m[row + b] >> bit & 1) ? '#' : '.';
                s += '\n';
            }
        }
        return s;
    }
    return "";
}

// The first line where two outputs part, for a readable failure.
inline std::string first_difference(const std::string& a, const std::string& b,
                                    const char* a_name = "got", const char* b_name = "want") {
    size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i])
        ++i;
    const size_t from = a.rfind('\n', i) == std::string::npos ? 0 : a.rfind('\n', i) + 1;
    return "at byte " + std::to_string(i) + ": " + a_name + " \"" + a.substr(from, 80) + "\" " +
           b_name + " \"" + b.substr(from, 80) + "\"";
}

} // namespace pc98::testing
