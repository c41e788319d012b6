// The viewport: set_clip_window, set_origin, set_zoom with the ScaleTable builds, and the
// coordinate mapping rule.
#include "state/viewport.h"
#include "pc98gfx/arith.h"
#include "pc98gfx/entries.h"

namespace pc98 {

void set_clip_window(DriverState& st, int16_t xmin, int16_t ymin, int16_t xmax, int16_t ymax) {
    st.ClipWindow = {xmin, ymin, xmax, ymax}; // stored as given, in any order
}

void set_origin(DriverState& st, int16_t x, int16_t y) {
    st.Origin = {x, y};
}

void set_zoom(DriverState& st, uint16_t zoom) {
    if (zoom == 1) {
        st.ZoomFactor = 1;
        return;
    }
    // Zoom 0 is ignored: several primitives divide by the zoom factor. Any other factor without a
    // ScaleTable is ignored too: the mapping has no table to read. ZoomFactor keeps its value.
    if (zoom == 0 || st.ScaleTable == 0) return;
    if (zoom == st.ScaleTableZoom) {
        st.ZoomFactor = zoom;
        return;
    }
    // A build longer than the block writes the entries the block has and no more; the offsets
    // beyond the block map by division (state::scale_entry).
    uint32_t length = state::scale_build_length(zoom);
    if (length > st.scale_table_entries) length = st.scale_table_entries;
    uint16_t value = 0, run = 0;
    for (uint32_t i = 0; i < length; ++i) {
        far_write16(*st.platform, state::scale_table_address(st.ScaleTable, uint16_t(i)), value);
        if (++run == zoom) {
            run = 0;
            ++value;
        }
    }
    st.ScaleTableZoom = zoom;
    st.ZoomFactor = zoom;
}

namespace state {

uint16_t scale_entry(const DriverState& st, uint16_t u) {
    if (st.ScaleTable != 0 && u < st.scale_table_entries)
        return far_read16(*st.platform, scale_table_address(st.ScaleTable, u));
    // No entry for u: the quotient a build for ZoomFactor holds (a zero factor counts as 1).
    const uint16_t z = st.ZoomFactor == 0 ? 1 : st.ZoomFactor;
    return uint16_t(u / z);
}

Point16 map_point(const DriverState& st, int16_t x, int16_t y) {
    // Inside the window both offsets are at least 0; as unsigned words they also cover windows
    // wider than 32767 units.
    uint16_t u = uint16_t(sub16(x, st.ClipWindow.xmin));
    uint16_t v = uint16_t(sub16(y, st.ClipWindow.ymin));
    if (st.ZoomFactor != 1) {
        u = scale_entry(st, u);
        v = scale_entry(st, v);
    }
    return {wrap16(int32_t(u) + st.Origin.x), wrap16(int32_t(v) + st.Origin.y)};
}

} // namespace state

} // namespace pc98
