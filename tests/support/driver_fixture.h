// A driver on a bare platform: 1 MiB of memory, services that do nothing. For tests of drawing
// code that needs no DOS or BIOS. Tests of the frame use the simulated machine instead.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pc98gfx/driver_state.h"
#include "pc98gfx/entries.h"

namespace pc98::testing {

class DriverFixture : public ::testing::Test {
  protected:
    std::vector<uint8_t> memory = std::vector<uint8_t>(kAddressSpaceSize);
    Platform platform;
    DriverState st{&platform};

    DriverFixture() {
        platform.memory = memory.data();
        platform.int21 = [](Platform&, Regs&) {};
        platform.int18 = [](Platform&, Regs&) {};
        platform.set_interrupts = [](Platform&, bool) {};
    }

    // A write guard for the bare platform, where the tests call the procedures directly: the
    // memory on either side of the plane windows (the text memory below them, the 32 KB above)
    // is where a writer that overruns its window lands. No drawing test writes there itself, and
    // no drawing procedure may, so it must still be 0 when the test ends.
    void TearDown() override {
        auto unchanged = [&](uint32_t begin, uint32_t end, const char* what) {
            for (uint32_t a = begin; a < end; ++a)
                if (memory[a] != 0) {
                    ADD_FAILURE() << "a driver write landed " << what << " (linear " << a << ")";
                    return;
                }
        };
        unchanged(uint32_t(kTextCharSegment) << 4, uint32_t(kPlaneSegment[0]) << 4,
                  "below the plane windows");
        unchanged((uint32_t(kPlaneSegment[2]) << 4) + kPlaneBytes,
                  (uint32_t(kPlaneSegment[2]) << 4) + 2 * kPlaneBytes, "above the plane windows");
    }

    // Gives the driver a WorkBuffer at the segment, as alloc_buffers would.
    void give_work_buffer(uint16_t seg = 0x5000) {
        st.WorkBuffer = {0, seg};
        st.WorkBufferUpper = {kWorkBufferUpperOffset, seg};
    }
    // A clip window of the whole screen at zoom 1, origin (0, 0).
    void whole_screen() { st.ClipWindow = {0, 0, ScreenMaxX, ScreenMaxY}; }

    uint8_t* plane_bytes(unsigned k) { return plane(platform, k); }
    bool pixel(unsigned k, int x, int y) {
        return (plane_bytes(k)[y * 80 + x / 8] >> (7 - x % 8)) & 1;
    }
    // Hardware colour 0..7 of a pixel.
    int colour_at(int x, int y) {
        return pixel(0, x, y) | pixel(1, x, y) << 1 | pixel(2, x, y) << 2;
    }

    // All set pixels of plane k as "(x,y)" pairs in row-major order, for small expectations.
    std::vector<std::pair<int, int>> set_pixels(unsigned k) {
        std::vector<std::pair<int, int>> out;
        const uint8_t* p = plane_bytes(k);
        for (int i = 0; i < 32000; ++i)
            if (p[i])
                for (int b = 0; b < 8; ++b)
                    if (p[i] >> (7 - b) & 1) out.push_back({(i % 80) * 8 + b, i / 80});
        return out;
    }
    // An ASCII picture of plane k: '#' set, '.' clear.
    std::string ascii(unsigned k, int x0, int y0, int w, int h) {
        std::string s;
        for (int y = y0; y < y0 + h; ++y) {
            for (int x = x0; x < x0 + w; ++x)
                s += pixel(k, x, y) ? '#' : '.';
            s += '\n';
        }
        return s;
    }
};

} // namespace pc98::testing
