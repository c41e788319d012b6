// Zoom factors for drawing tests on the bare platform: gives the driver a ScaleTable block
// (as alloc_buffers would) and builds the table with set_zoom.
#pragma once

#include <cstdint>

#include "pc98gfx/entries.h"
#include "state/viewport.h"
#include "support/driver_fixture.h"

namespace pc98::testing {

inline constexpr uint16_t kTestScaleTableSegment = 0x2000; // 64 KB, below the video memory

// Returns false when set_zoom or the mapping through the ScaleTable is not available.
inline bool use_zoom(DriverState& st, uint16_t zoom) {
    st.ScaleTable = kTestScaleTableSegment;
    st.ScaleTableZoom = 0xFFFF;
    st.unbuilt_entry = -1;
    set_zoom(st, zoom);
    if (st.unbuilt_entry != -1) return false;
    const Window16 saved = st.ClipWindow;
    const Point16 origin = st.Origin;
    st.ClipWindow = {0, 0, 1000, 1000};
    st.Origin = {0, 0};
    const Point16 p = state::map_point(st, int16_t(3 * zoom), 0);
    st.ClipWindow = saved;
    st.Origin = origin;
    return st.ZoomFactor == zoom && p.x == 3;
}

} // namespace pc98::testing
