// Zoom factors for drawing tests on the bare platform: gives the driver a ScaleTable block of
// 32768 entries (as alloc_buffers would) and builds the table with set_zoom. The table lies in
// the test's memory: clear only the planes afterwards (RasterFixture::clear_planes).
#pragma once

#include <cstdint>

#include "pc98gfx/entries.h"
#include "state/viewport.h"

namespace pc98::testing {

inline constexpr uint16_t kTestScaleTableSegment = 0x2000; // 64 KB, below the video memory

// True when the zoom factor is in effect and maps through the table.
inline bool use_zoom(DriverState& st, uint16_t zoom) {
    st.ScaleTable = kTestScaleTableSegment;
    st.scale_table_entries = 32768;
    st.ScaleTableZoom = 0xFFFF;
    set_zoom(st, zoom);
    const Window16 saved = st.ClipWindow;
    const Point16 origin = st.Origin;
    st.ClipWindow = {0, 0, 1000, 1000};
    st.Origin = {0, 0};
    const Point16 p = state::map_point(st, int16_t(3 * zoom), 0);
    st.ClipWindow = saved;
    st.Origin = origin;
    return st.ZoomFactor == zoom && st.ScaleTableZoom == zoom && p.x == 3;
}

} // namespace pc98::testing
