// update_cursor and set_cursor_shape: the cursor's lifecycle, the arrow's placement and the
// crosshair.
#include "cursor/cursor.h"
#include "pc98gfx/arith.h"
#include "pc98gfx/entries.h"
#include "state/viewport.h"

namespace pc98 {

namespace cursor::detail {

// Both bars contain (x, y), so the centre is toggled twice and shows the screen as it was. The
// bar ends wrap as 16-bit words; a wrapped end puts the corners out of order and invert_rect
// draws nothing for that bar, the same both times the crosshair is drawn.
void draw_crosshair(DriverState& st, int16_t x, int16_t y, int16_t size) {
    if (size == 0) return;
    invert_rect(st, x, sub16(y, size), x, add16(y, size));
    invert_rect(st, sub16(x, size), y, add16(x, size), y);
}

} // namespace cursor::detail

// The drawn cursor is always removed first, in the style and size it was drawn with. The arrow is
// placed by the mapping rule tested only against xmin and ymin; the screen bounds it on the right
// and below, and it never covers the last screen row.
void update_cursor(DriverState& st, uint8_t show, int16_t x, int16_t y) {
    using namespace cursor::detail;
    if (st.cursor_style != 0) {
        if (st.cursor_visible == 1) {
            draw_crosshair(st, st.cursor_x, st.cursor_y, st.cursor_size);
            st.cursor_visible = 0;
        }
        if (show != 0) {
            st.cursor_x = x;
            st.cursor_y = y;
            draw_crosshair(st, x, y, st.cursor_size);
            st.cursor_visible = 1;
        }
        return;
    }

    if (st.cursor_visible == 1) {
        erase_arrow_cursor(st);
        st.cursor_visible = 0;
    }
    if (show == 0) return;

    const int16_t rx = sub16(x, st.ClipWindow.xmin);
    if (rx < 0) return;
    const int16_t ry = sub16(y, st.ClipWindow.ymin);
    if (ry < 0) return;
    uint16_t u = uint16_t(rx);
    uint16_t v = uint16_t(ry);
    if (st.ZoomFactor != 1) {
        u = state::scale_entry(st, u);
        v = state::scale_entry(st, v);
    }
    const int16_t sx = wrap16(int32_t(u) + st.Origin.x);
    const int16_t sy = wrap16(int32_t(v) + st.Origin.y);
    // The screen tests are made on true sums, so a column near 32767 cannot pass by wrapping.
    // A negative column or row (a negative Origin) drops the arrow: it is not drawn cut, and the
    // cursor stays hidden as for any other position that fails a test.
    if (sx < 0 || int32_t(sx) + 7 > ScreenMaxX) return;
    if (sy < 0 || sy >= ScreenMaxY) return;
    const uint8_t rows = uint8_t(int32_t(sy) + 15 <= ScreenMaxY ? 15 : ScreenMaxY - sy);

    draw_arrow_cursor(st, rows, sx, sy);
    st.cursor_visible = 1;
}

// The new style and size take effect with the next update_cursor that shows the cursor.
void set_cursor_shape(DriverState& st, uint8_t style, int16_t size) {
    update_cursor(st, 0, 0, 0);
    st.cursor_style = style;
    st.cursor_size = size;
}

} // namespace pc98
