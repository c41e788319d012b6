// The arrow cursor: drawing it over the screen with a save-under, and erasing it again.
#include "cursor/cursor.h"
#include "raster/tables.h"

namespace pc98::cursor::detail {

void draw_arrow_cursor(DriverState& st, uint8_t rows, int16_t sx, int16_t sy) {
    ArrowSaveUnder& a = st.ArrowSave;
    a.address = raster::pixel_address(sx, sy);
    a.rows = rows;
    const unsigned s = uint16_t(sx) & 7u;
    uint8_t* saved = a.saved;

    if (s == 0) {
        a.bytes_per_row = 1;
        for (uint8_t k : SavePlaneOrder) {
            PlanePtr p = plane(*st.platform, k) + a.address;
            for (unsigned r = 0; r < rows; ++r, p += kPlaneRowBytes) {
                const uint8_t b = *p;
                *saved++ = b;
                *p = uint8_t((b & ArrowCursor[r].and_mask) | ArrowCursor[r].or_image);
            }
        }
        return;
    }

    // Shift the shape once for all three planes. As a word, the left byte of the strip is the
    // high byte: the mask strip is s ones, the 8 mask bits, 8 - s ones; the image strip the same
    // with zeros.
    a.bytes_per_row = 2;
    for (unsigned r = 0; r < rows; ++r) {
        const unsigned mask = (unsigned(ArrowCursor[r].and_mask) << 8) | 0xFFu;
        a.and_rows[r] = uint16_t((mask >> s) | (0xFFFFu << (16 - s)));
        a.or_rows[r] = uint16_t((unsigned(ArrowCursor[r].or_image) << 8) >> s);
    }
    for (uint8_t k : SavePlaneOrder) {
        PlanePtr p = plane(*st.platform, k) + a.address;
        for (unsigned r = 0; r < rows; ++r, p += kPlaneRowBytes) {
            const uint8_t left = p[0];
            const uint8_t right = p[1];
            *saved++ = left;
            *saved++ = right;
            p[0] = uint8_t((left & (a.and_rows[r] >> 8)) | (a.or_rows[r] >> 8));
            p[1] = uint8_t((right & a.and_rows[r]) | a.or_rows[r]);
        }
    }
}

void erase_arrow_cursor(DriverState& st) {
    const ArrowSaveUnder& a = st.ArrowSave;
    const uint8_t* saved = a.saved;
    for (uint8_t k : SavePlaneOrder) {
        PlanePtr p = plane(*st.platform, k) + a.address;
        for (unsigned r = 0; r < a.rows; ++r, p += kPlaneRowBytes)
            for (unsigned b = 0; b < a.bytes_per_row; ++b)
                p[b] = *saved++;
    }
}

} // namespace pc98::cursor::detail
