// A driver on a bare platform for the benchmarks: 1 MiB of memory, no services, a WorkBuffer at
// 5000:0000 and the whole screen as the clip window at zoom 1.
#pragma once

#include <cstdint>
#include <vector>

#include "pc98gfx/driver_state.h"

namespace pc98::bench {

struct BareDriver {
    std::vector<uint8_t> memory = std::vector<uint8_t>(kAddressSpaceSize);
    Platform platform;
    DriverState st{&platform};
    BareDriver() {
        platform.memory = memory.data();
        st.WorkBuffer = {0, 0x5000};
        st.WorkBufferUpper = {kWorkBufferUpperOffset, 0x5000};
        st.ClipWindow = {0, 0, ScreenMaxX, ScreenMaxY};
    }
};

} // namespace pc98::bench
