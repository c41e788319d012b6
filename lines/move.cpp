// move_abs and move_rel: the current position alone.
#include "pc98gfx/arith.h"
#include "pc98gfx/entries.h"

namespace pc98 {

void move_abs(DriverState& st, int16_t x, int16_t y) {
    st.CurrentPosition = {x, y};
}

void move_rel(DriverState& st, int16_t dx, int16_t dy) {
    st.CurrentPosition = {add16(st.CurrentPosition.x, dx), add16(st.CurrentPosition.y, dy)};
}

} // namespace pc98
