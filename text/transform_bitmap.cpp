// transform_bitmap: the rotated and mirrored copies of a bitmap that put_bitmap draws, built in the
// two 8 KB halves of the WorkBuffer.
#include "pc98gfx/entries.h"
#include "text/text.h"

namespace pc98::text {

namespace {

// The turn that follows the optional mirror: 1 a quarter turn anticlockwise, 3 clockwise, any
// other value a half turn; with bit 2 (the mirror) set, code 0 is the mirrored copy itself.
// Without bit 2 the low byte is compared as it is, so every value but 1 and 3 is a half turn.
unsigned turn_code(uint8_t orientation) {
    if (orientation & 4) return unsigned(orientation ^ 2) & 3u;
    return orientation;
}

} // namespace

ImageSize transformed_size(int16_t src_last_x, int16_t src_last_y, uint8_t orientation) {
    const int32_t W = src_last_x, H = src_last_y;
    const unsigned code = turn_code(orientation);
    if (code == 1 || code == 3) return {W + 1, (H >> 3) + 1};
    return {H + 1, (W >> 3) + 1};
}

// The mirror copies the source rows bottom row first to the WorkBuffer's upper half; that copy
// is the result of orientation 6 (whole bytes, so bits right of column W come along) and the
// source of the turn for the other mirrored orientations. The turn clears its result area in the
// lower half and then sets one result bit per set source pixel, so that every bit outside the
// W + 1 by H + 1 pixels is 0.
//
// Refused, with nothing written: no WorkBuffer; a negative W or H; a mirrored copy of more than
// 8192 bytes; a turn whose cleared area 2 * ((((P >> 3) + 1) >> 1) + 1) bytes, P = (W + 9) * (H +
// 9), would pass byte 8192 (P above 65527, P taken without the 16-bit wrap, which would otherwise
// make the cleared area smaller than the result).
bool transform_bitmap(DriverState& st, FarPtr bitmap, int16_t src_last_x, int16_t src_last_y,
                      uint8_t orientation, FarPtr& image) {
    if (st.WorkBuffer.seg == 0 || src_last_x < 0 || src_last_y < 0) return false;
    const Platform& pf = *st.platform;
    const uint16_t W = uint16_t(src_last_x), H = uint16_t(src_last_y);
    const uint32_t src_bpr = (W >> 3) + 1u;
    const bool mirror = (orientation & 4) != 0;
    const unsigned code = turn_code(orientation);
    const uint32_t p = (uint32_t(W) + 9) * (uint32_t(H) + 9);
    if (mirror && src_bpr * (H + 1u) > kWorkBufferUpperOffset) return false;
    if (!(mirror && code == 0) && p > 65527) return false;

    FarPtr src = bitmap;
    if (mirror) {
        for (uint32_t r = 0; r <= H; ++r) {
            const FarPtr from = far_add(bitmap, uint16_t((H - r) * src_bpr));
            const FarPtr to = far_add(st.WorkBufferUpper, uint16_t(r * src_bpr));
            for (uint32_t j = 0; j < src_bpr; ++j)
                far_write8(pf, far_add(to, uint16_t(j)), far_read8(pf, far_add(from, uint16_t(j))));
        }
        src = st.WorkBufferUpper;
        if (code == 0) {
            image = st.WorkBufferUpper;
            return true;
        }
    }

    const uint16_t cleared = uint16_t(2 * ((((p >> 3) + 1) >> 1) + 1));
    for (uint16_t i = 0; i < cleared; ++i)
        far_write8(pf, far_add(st.WorkBuffer, i), 0);

    const uint32_t res_bpr = (code == 1 || code == 3) ? (H >> 3) + 1u : src_bpr;
    for (uint32_t r = 0; r <= H; ++r) {
        const FarPtr row = far_add(src, uint16_t(r * src_bpr));
        uint8_t b = 0;
        for (uint32_t c = 0; c <= W; ++c, b = uint8_t(b << 1)) {
            if ((c & 7) == 0) b = far_read8(pf, far_add(row, uint16_t(c >> 3)));
            if (!(b & 0x80)) continue;
            uint32_t col, res_row;
            if (code == 1) {
                col = r, res_row = W - c;
            } else if (code == 3) {
                col = H - r, res_row = c;
            } else {
                col = W - c, res_row = H - r;
            }
            const FarPtr at = far_add(st.WorkBuffer, uint16_t(res_row * res_bpr + (col >> 3)));
            far_write8(pf, at, uint8_t(far_read8(pf, at) | (0x80u >> (col & 7))));
        }
    }
    image = st.WorkBuffer;
    return true;
}

} // namespace pc98::text
