// set_color and get_color.
#include "state/colour.h"
#include "pc98gfx/entries.h"

namespace pc98 {

void set_color(DriverState& st, uint8_t colour) {
    if (colour > 15) return; // not a host colour: ignored
    st.CurrentColor = st.ColorMap[colour];
    // ColorMap holds host colours 0 to 15 only.
    st.PlaneSelect = state::kPlaneMaskTable[st.CurrentColor & 0x0F];
}

uint8_t get_color(DriverState& st) {
    return st.CurrentColor;
}

} // namespace pc98
