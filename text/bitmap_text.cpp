// Bitmap-font text: text_pstr_abs, text_pstr_rel, text_cstr_abs, text_cstr_rel, and the C-string
// conversion into TextBuffer that the sized-text entries share.
#include "pc98gfx/arith.h"
#include "pc98gfx/entries.h"
#include "raster/writers.h"
#include "text/text.h"

namespace pc98 {

namespace text {

void convert_cstr(DriverState& st, int16_t limit, FarPtr text) {
    // m = limit + 1 without the 16-bit wrap: every limit of 254 and above gives 255 characters,
    // and a negative limit (m <= 0) gives the empty text.
    int32_t m = int32_t(limit) + 1;
    if (m > 255) m = 255;
    if (m < 0) m = 0;
    uint16_t n = 0;
    while (n < uint16_t(m)) {
        const uint8_t c = far_read8(*st.platform, far_add(text, n));
        if (c == 0) break;
        st.TextBuffer[1 + n] = c;
        ++n;
    }
    st.TextBuffer[0] = uint8_t(n);
}

void layout_bitmap_text(DriverState& st, TextSource t) {
    if (st.ZoomFactor != 1) return;
    const uint8_t n = text_byte(st, t, 0);
    if (n == 0) return;

    // The whole-text test, in signed 16-bit words; x + 8n wraps like every text extent.
    const Window16& w = st.ClipWindow;
    const int16_t x = st.CurrentPosition.x;
    const int16_t y = st.CurrentPosition.y;
    if (add16(x, int16_t(8 * n)) < w.xmin || x > w.xmax || y > w.ymax || sub16(y, 7) < w.ymin)
        return;

    // Zoom factor 1: the mapping is a plain offset, the ScaleTable is not read.
    int16_t sx = add16(sub16(x, w.xmin), st.Origin.x);
    const int16_t sy = add16(sub16(y, w.ymin), st.Origin.y);
    // The cells drawn side by side go to draw_char_run together: runs of text bytes 1 + i ...
    // read in place from TextBuffer or from host memory when they lie in one run there, else
    // copied into a buffer here a part at a time (the 16-bit image reads no run in place). The
    // plain form draws them cell by cell.
    uint16_t first = 0, count = 0; // the run of cells waiting to be drawn
    int16_t first_sx = 0;
    auto flush = [&] {
        if (count == 0) return;
        if (!fast_paths()) {
            for (uint16_t k = 0; k < count; ++k)
                draw_char_cell(st, text_byte(st, t, uint16_t(first + k)),
                               add16(first_sx, int16_t(8 * k)), sy);
            count = 0;
            return;
        }
        const uint8_t* codes =
            t.local ? t.local + first : far_span(*st.platform, far_add(t.far, first), count);
        if (codes != nullptr) {
            draw_char_run(st, codes, count, first_sx, sy);
        } else {
            constexpr uint16_t kPart = ScreenWidth / 8; // a screen row of cells
            uint8_t part[kPart];
            for (uint16_t done = 0; done < count; done = uint16_t(done + kPart)) {
                const uint16_t m = uint16_t(count - done < kPart ? count - done : kPart);
                for (uint16_t k = 0; k < m; ++k)
                    part[k] = text_byte(st, t, uint16_t(first + done + k));
                draw_char_run(st, part, m, add16(first_sx, int16_t(8 * done)), sy);
            }
        }
        count = 0;
    };
    // When x + 8n does not pass 32767, the cells' columns rise without wrapping: those left of
    // the window are a run at the start and those drawn the run that follows, up to the last
    // cell whose last column lies left of xmax. Both ends come from a division.
    if (fast_paths() && int32_t(x) + 8 * int32_t(n) <= INT16_MAX) {
        const int32_t skip = w.xmin > x ? (int32_t(w.xmin) - x + 7) / 8 : 0;
        int32_t end = (int32_t(w.xmax) - x) / 8; // x <= xmax: cells 1 .. end end left of xmax
        if (end > n) end = n;
        if (end > skip) {
            first = uint16_t(1 + skip), count = uint16_t(end - skip);
            first_sx = add16(sx, int16_t(8 * skip));
            flush();
        }
        return;
    }
    int16_t cx = x;
    for (uint16_t i = 1; i <= n; ++i, cx = add16(cx, 8), sx = add16(sx, 8)) {
        if (cx < w.xmin) { // left of the window: skipped, not shifted
            flush();
            continue;
        }
        if (add16(cx, 8) > w.xmax) break; // last column would reach xmax: this and the rest go
        if (count == 0) first = i, first_sx = sx;
        ++count;
    }
    flush();
}

} // namespace text

void text_pstr_abs(DriverState& st, FarPtr text, int16_t x, int16_t y) {
    st.CurrentPosition = {x, y};
    text::layout_bitmap_text(st, {text});
}

void text_pstr_rel(DriverState& st, FarPtr text, int16_t dx, int16_t dy) {
    st.CurrentPosition = {add16(st.CurrentPosition.x, dx), add16(st.CurrentPosition.y, dy)};
    text::layout_bitmap_text(st, {text});
}

namespace {
// After the position step: convert and draw from TextBuffer at CurrentPosition.
void bitmap_cstr(DriverState& st, int16_t limit, FarPtr text) {
    if (st.ZoomFactor != 1) return;
    text::convert_cstr(st, limit, text);
    text::layout_bitmap_text(st, {FarPtr{}, st.TextBuffer});
}
} // namespace

void text_cstr_abs(DriverState& st, int16_t limit, FarPtr text, int16_t x, int16_t y) {
    st.CurrentPosition = {x, y};
    bitmap_cstr(st, limit, text);
}

void text_cstr_rel(DriverState& st, int16_t limit, FarPtr text, int16_t dx, int16_t dy) {
    st.CurrentPosition = {add16(st.CurrentPosition.x, dx), add16(st.CurrentPosition.y, dy)};
    bitmap_cstr(st, limit, text);
}

} // namespace pc98
