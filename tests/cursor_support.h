// Helpers for the cursor, screen-area and band tests: a seeded random screen, and a check that
// nothing changed in the 1 MiB outside the ranges a call may write.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "support/driver_fixture.h"

namespace pc98::testing {

struct Range {
    uint32_t begin; // linear address
    uint32_t end;   // one past the last byte
};

class ScreenFixture : public DriverFixture {
  protected:
    static constexpr uint16_t kWorkSeg = 0x5000;

    // Fills the visible rows of all three planes with seeded random bytes.
    void random_screen(uint32_t seed) {
        std::mt19937 gen(seed);
        for (unsigned k = 0; k < 3; ++k)
            for (unsigned i = 0; i < 32000; ++i)
                plane_bytes(k)[i] = uint8_t(gen());
    }
    void fill_work_buffer(uint8_t v) {
        for (uint32_t i = 0; i < kWorkBufferBytes; ++i)
            memory[uint32_t(kWorkSeg) * 16 + i] = v;
    }
    uint8_t work(uint32_t i) const { return memory[uint32_t(kWorkSeg) * 16 + i]; }
    Range work_range(uint32_t bytes = kWorkBufferBytes) const {
        return {uint32_t(kWorkSeg) * 16, uint32_t(kWorkSeg) * 16 + bytes};
    }
    static Range plane_range(unsigned k) {
        const uint32_t b = uint32_t(kPlaneSegment[k]) * 16;
        return {b, b + kPlaneBytes};
    }

    // The first address outside `allowed` where memory differs from `before`, as text; empty if
    // there is none.
    std::string changed_outside(const std::vector<uint8_t>& before,
                                std::initializer_list<Range> allowed) const {
        for (uint32_t a = 0; a < kAddressSpaceSize; ++a) {
            if (before[a] == memory[a]) continue;
            bool ok = false;
            for (const Range& r : allowed)
                ok = ok || (a >= r.begin && a < r.end);
            if (!ok) return "byte at linear " + std::to_string(a) + " changed";
        }
        return {};
    }
};

} // namespace pc98::testing
