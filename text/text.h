// Text and images: the internal operations shared by the text, bitmap and identification entries.
//
// The entries themselves are declared in pc98gfx/entries.h; the two mode-following writers of this
// subsystem (draw_char_cell, blit_rows) in raster/writers.h. A text is read either from host
// memory through a far pointer or from the driver's own TextBuffer; TextSource names which.
#pragma once

#include <cstdint>

#include "pc98gfx/driver_state.h"
#include "pc98gfx/platform.h"

namespace pc98::text {

// Where a length-prefixed text lies: in host memory at `far`, or, when `local` is set, in the
// driver's own memory (the TextBuffer).
struct TextSource {
    FarPtr far{};
    const uint8_t* local = nullptr;
};

// Byte i of the text. Host text is read through the far pointer: the offset wraps within its
// segment and the address within the 1 MiB space, so a text near the end of either never reaches
// outside the address space.
inline uint8_t text_byte(const DriverState& st, TextSource t, uint16_t i) {
    if (t.local) return t.local[uint8_t(i)];
    return far_read8(*st.platform, far_add(t.far, i));
}

// Copies up to limit + 1 (at most 255) bytes of the C string at text, up to its first NUL, into
// TextBuffer as a length-prefixed text. A negative limit gives the empty text.
void convert_cstr(DriverState& st, int16_t limit, FarPtr text);

// The bitmap-font layout with CurrentPosition at the start point: draws nothing unless the zoom
// factor is 1, clips by whole characters.
void layout_bitmap_text(DriverState& st, TextSource t);

// put_bitmap's transform: builds the image of `orientation` (low byte, not 0) from the source
// bitmap of src_last_x + 1 pixels by src_last_y + 1 rows in the WorkBuffer. Returns false, having
// written nothing, when there is no WorkBuffer or the source or result would not fit its half.
bool transform_bitmap(DriverState& st, FarPtr bitmap, int16_t src_last_x, int16_t src_last_y,
                      uint8_t orientation, FarPtr& image);

// Rows and bytes per row of the image that transform_bitmap makes for orientation.
struct ImageSize {
    int32_t rows;
    int32_t bytes_per_row;
};
ImageSize transformed_size(int16_t src_last_x, int16_t src_last_y, uint8_t orientation);

#if defined(PC98_SMALL_CODE)
// The 16-bit image's text and bitmap writers: the planes of PlaneSelect (at least one), and a
// byte or little-endian word combined into each of them in place, (b AND keep) XOR m. Made
// where it is used, so that the compiler sees the planes' offsets of 0.
struct RunPlanes {
    uint8_t index[3] = {};
    unsigned np = 0;
    PlanePtr base[3];

    [[gnu::always_inline]] explicit RunPlanes(const DriverState& st) {
        for (uint8_t i = 0; i < 3; ++i)
            if (st.PlaneSelect >> i & 1) index[np++] = i;
        for (unsigned i = 0; i < 3; ++i)
            base[i] = plane(*st.platform, index[i]);
    }
    [[gnu::always_inline]] void and_xor(uint16_t at, uint8_t keep, uint8_t m) const {
        pc98::and_xor(base[0][at], keep, m);
        if (np > 1) {
            pc98::and_xor(base[1][at], keep, m);
            if (np > 2) pc98::and_xor(base[2][at], keep, m);
        }
    }
    [[gnu::always_inline]] void and_xor16(uint16_t at, uint16_t keep, uint16_t m) const {
        pc98::and_xor16(base[0], at, keep, m);
        if (np > 1) {
            pc98::and_xor16(base[1], at, keep, m);
            if (np > 2) pc98::and_xor16(base[2], at, keep, m);
        }
    }
};
#endif

} // namespace pc98::text
