// show_driver_id: the description and version texts in the bitmap font, in screen pixels, at the
// top of the screen.
#include "frame/image.h"
#include "pc98gfx/entries.h"
#include "raster/writers.h"

namespace pc98 {

// Baseline row 28 (glyph rows 21 to 28), cells from column 0 on, the version text directly after
// the description. Bit 7 of each byte is removed (no overline); bytes below 0x20 take a cell
// without drawing. No clip window, zoom factor or origin applies; CurrentPosition is untouched.
void show_driver_id(DriverState& st) {
    constexpr int16_t kBaseline = 28;
    const char* const texts[2] = {frame::kDescriptionText, frame::kVersionText};
    int16_t x = 0;
    for (const char* t : texts) {
        for (; *t; ++t, x = int16_t(x + 8)) {
            const uint8_t c = uint8_t(*t) & 0x7F;
            if (c == 0) break;
            if (c >= 0x20) draw_char_cell(st, c, x, kBaseline);
        }
    }
}

} // namespace pc98
