// save_screen_area and restore_screen_area: one rectangle of whole plane bytes kept in the
// WorkBuffer, green plane rows first, then red, then blue, each top row first.
#include "cursor/cursor.h"
#include "pc98gfx/entries.h"
#include "raster/tables.h"

namespace pc98 {

// Screen pixels, corners inclusive; no clip window, zoom or origin. Outside the documented limits
// the call never writes beyond the WorkBuffer or reads beyond the visible rows:
//   - no WorkBuffer, or corners out of order (x1 > x2 or y1 > y2): nothing is saved;
//   - corners off the screen: the rectangle is cut to the screen (nothing saved if nothing is
//   left);
//   - an area larger than the WorkBuffer: only its top rows that fit are saved.
// A call that saves nothing still replaces the single slot, so a later restore does nothing
// rather than writing back an older area over a screen that has changed since.
void save_screen_area(DriverState& st, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    ScreenAreaSave& a = st.ScreenSave;
    a.saved = 0;
    if (st.WorkBuffer.seg == 0 || x1 > x2 || y1 > y2) return;
    if (x1 < 0) x1 = 0;
    if (y1 < 0) y1 = 0;
    if (x2 > ScreenMaxX) x2 = ScreenMaxX;
    if (y2 > ScreenMaxY) y2 = ScreenMaxY;
    if (x1 > x2 || y1 > y2) return;

    x1 = int16_t(x1 & 0xFFF8); // the start of its byte
    const uint16_t bytes_per_row = uint16_t((uint16_t(x2 - x1) >> 3) + 1);
    uint16_t rows = uint16_t(y2 - y1 + 1);
    const uint16_t fitting_rows = uint16_t(kWorkBufferBytes / (3u * bytes_per_row));
    if (rows > fitting_rows) rows = fitting_rows;

    a.address = raster::pixel_address(x1, y1);
    a.bytes_per_row = bytes_per_row;
    a.rows = rows;
    a.saved = 0xFF;

    const Platform& p = *st.platform;
    uint16_t next = 0;
    for (uint8_t k : cursor::SavePlaneOrder) {
        PlanePtr src = plane(p, k) + a.address;
        for (unsigned r = 0; r < rows; ++r, src += kPlaneRowBytes)
            for (unsigned b = 0; b < bytes_per_row; ++b)
                far_write8(p, far_add(st.WorkBuffer, next++), src[b]);
    }
}

// Writes the saved bytes back once. Whatever the WorkBuffer holds now is written: other users of
// the buffer may have overwritten the copy. With no WorkBuffer left (freed since the save) there
// is nothing to copy from: the slot is used up and the screen is left alone.
void restore_screen_area(DriverState& st) {
    ScreenAreaSave& a = st.ScreenSave;
    if (a.saved == 0) return;
    a.saved = 0;
    if (st.WorkBuffer.seg == 0) return;

    const Platform& p = *st.platform;
    uint16_t next = 0;
    for (uint8_t k : cursor::SavePlaneOrder) {
        PlanePtr dst = plane(p, k) + a.address;
        for (unsigned r = 0; r < a.rows; ++r, dst += kPlaneRowBytes)
            for (unsigned b = 0; b < a.bytes_per_row; ++b)
                dst[b] = far_read8(p, far_add(st.WorkBuffer, next++));
    }
}

} // namespace pc98
