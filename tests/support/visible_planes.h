// The visible bytes of the three planes of a session (32000 per plane, blue, red, green), for
// comparing what two call paths drew.
#pragma once

#include <cstdint>
#include <vector>

#include "harness/session.h"

namespace pc98::testing {

inline std::vector<uint8_t> visible_planes(const sim::Session& s) {
    std::vector<uint8_t> v;
    for (unsigned k = 0; k < 3; ++k)
        v.insert(v.end(), s.plane(k), s.plane(k) + 32000);
    return v;
}

} // namespace pc98::testing
