// A text form of the DriverState fields that entries set, for comparing two states in tests with a
// readable difference on failure: EXPECT_EQ(state_text(before), state_text(after)).
#pragma once

#include <sstream>
#include <string>

#include "pc98gfx/driver_state.h"

namespace pc98::testing {

inline std::string state_text(const DriverState& st) {
    std::ostringstream o;
    auto p = [&](Point16 v) { o << "(" << v.x << "," << v.y << ")"; };
    auto w = [&](Window16 v) {
        o << "(" << v.xmin << "," << v.ymin << "," << v.xmax << "," << v.ymax << ")";
    };
    o << "CurrentColor " << int(st.CurrentColor) << "\nZoomFactor " << st.ZoomFactor
      << "\nScaleTableZoom " << st.ScaleTableZoom << "\nCurrentPosition ";
    p(st.CurrentPosition);
    o << "\nClipWindow ";
    w(st.ClipWindow);
    o << "\nOrigin ";
    p(st.Origin);
    o << "\nSnapshot " << int(st.Snapshot.colour) << " " << st.Snapshot.zoom << " ";
    p(st.Snapshot.position);
    w(st.Snapshot.window);
    p(st.Snapshot.origin);
    o << "\nScaleTable " << st.ScaleTable << "\nDisplayOpen " << int(st.DisplayOpen)
      << "\nWorkBuffer " << st.WorkBuffer.seg << ":" << st.WorkBuffer.off << "\nWorkBufferUpper "
      << st.WorkBufferUpper.seg << ":" << st.WorkBufferUpper.off << "\nPlaneSelect "
      << int(st.PlaneSelect) << "\nColorMap";
    for (uint8_t c : st.ColorMap)
        o << " " << int(c);
    o << "\nWriteMode " << (st.WriteMode == WriteModeId::Or ? "OR" : "XOR") << "\nwriters "
      << static_cast<const void*>(st.writers) << "\ncursor " << st.cursor_x << " " << st.cursor_y
      << " " << int(st.cursor_visible) << " " << int(st.cursor_style) << " " << st.cursor_size
      << "\nScreenSave " << st.ScreenSave.address << " " << st.ScreenSave.bytes_per_row << " "
      << st.ScreenSave.rows << " " << int(st.ScreenSave.saved) << "\nalt_symbol_pending "
      << int(st.alt_symbol_pending) << "\n";
    return o.str();
}

} // namespace pc98::testing
