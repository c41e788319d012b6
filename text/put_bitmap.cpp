// put_bitmap and its writer blit_rows: a monochrome bitmap, one bitmap pixel per screen pixel,
// clipped in whole rows and whole bytes.
#include "pc98gfx/arith.h"
#include "pc98gfx/entries.h"
#include "raster/tables.h"
#include "raster/writers.h"
#include "state/viewport.h"
#include "text/text.h"

namespace pc98 {

namespace text {

// Writes rows x width bytes of the image (rows width bytes apart) with its top-left pixel at
// screen (sx, sy) into the planes of PlaneSelect, combining by Op. An unaligned row touches
// width + 1 screen bytes, each source byte shifted right by sx mod 8 with the previous one carried
// in. Clips nothing: the caller keeps the area on the screen. The image is read through its far
// pointer, the offset wrapping within the segment.
#if defined(PC98_SMALL_CODE)
// The 16-bit image's form: each source byte read once and combined in place into every selected
// plane with one AND and one XOR, unaligned as the little-endian word of the two screen bytes it
// straddles (the bits of neighbouring source bytes are disjoint, so combining them one after the
// other leaves what combining their union does). The mode is the value k of the image's one
// body, as in the text writer.
template <class Op>
void blit_rows_t(DriverState& st, FarPtr image, int16_t rows, int16_t width, int16_t sx,
                 int16_t sy) {
    if (rows <= 0 || width <= 0 || (st.PlaneSelect & 7) == 0) return;
    const RunPlanes p(st);
    const uint16_t k = uint16_t(Op::or_bits() * 0x0101u);
    const Platform& pf = *st.platform;
    const unsigned s = unsigned(sx) & 7u;
    uint16_t row = raster::pixel_address(sx, sy), from = 0;
    for (int16_t r = 0; r < rows; ++r, row = uint16_t(row + kPlaneRowBytes)) {
        uint16_t at = row;
        const uint16_t end = uint16_t(row + uint16_t(width));
        if (s == 0) {
            for (; at != end; ++at, ++from) {
                const uint8_t m = far_read8(pf, far_add(image, from));
                p.and_xor(at, uint8_t(~(m & k)), m);
            }
        } else {
            for (; at != end; ++at, ++from) {
                const uint16_t m =
                    __builtin_bswap16(uint16_t(far_read8(pf, far_add(image, from)) << (8 - s)));
                p.and_xor16(at, uint16_t(~(m & k)), m);
            }
        }
    }
}
#else
template <class Op>
void blit_rows_t(DriverState& st, FarPtr image, int16_t rows, int16_t width, int16_t sx,
                 int16_t sy) {
    if (rows <= 0 || width <= 0) return;
    PlanePtr planes[3];
    unsigned np = 0;
    for (unsigned k = 0; k < 3; ++k)
        if (st.PlaneSelect & (1u << k)) planes[np++] = plane(*st.platform, k);
    if (np == 0) return;

    const Platform& pf = *st.platform;
    const unsigned s = unsigned(sx) & 7u;
    uint16_t dst = raster::pixel_address(sx, sy);
    FarPtr src = image;
    for (int16_t r = 0; r < rows;
         ++r, dst = uint16_t(dst + kPlaneRowBytes), src = far_add(src, uint16_t(width))) {
        if (s == 0) {
            for (int16_t j = 0; j < width; ++j) {
                const uint8_t b = far_read8(pf, far_add(src, uint16_t(j)));
                for (unsigned k = 0; k < np; ++k)
                    Op::apply(planes[k][dst + j], b);
            }
        } else {
            uint8_t carry = 0;
            for (int16_t j = 0; j < width; ++j) {
                const uint8_t b = far_read8(pf, far_add(src, uint16_t(j)));
                const uint8_t out = uint8_t((b >> s) | uint8_t(carry << (8 - s)));
                for (unsigned k = 0; k < np; ++k)
                    Op::apply(planes[k][dst + j], out);
                carry = b;
            }
            const uint8_t last = uint8_t(carry << (8 - s));
            for (unsigned k = 0; k < np; ++k)
                Op::apply(planes[k][dst + width], last);
        }
    }
}
#endif

template void blit_rows_t<OrOp>(DriverState&, FarPtr, int16_t, int16_t, int16_t, int16_t);
template void blit_rows_t<XorOp>(DriverState&, FarPtr, int16_t, int16_t, int16_t, int16_t);

} // namespace text

namespace {

// ceil(v / z) for a non-negative 16-bit logical distance v: v itself at zoom factor 1, else the
// ScaleTable entry v + z - 1 (index in 16 bits).
uint16_t cut_pixels(const DriverState& st, uint16_t v) {
    const uint16_t z = st.ZoomFactor;
    if (z == 1) return v;
    return state::scale_entry(st, uint16_t(v + z - 1));
}

// A signed logical offset from the window's corner in screen pixels, the division truncating
// toward zero: the entry of its magnitude, negated for a negative offset.
int16_t map_offset(const DriverState& st, int16_t v) {
    if (st.ZoomFactor == 1) return v;
    if (v >= 0) return int16_t(state::scale_entry(st, uint16_t(v)));
    return neg16(int16_t(state::scale_entry(st, abs16u(v))));
}

int32_t ceil8(int32_t v) {
    return (v + 7) / 8;
}

} // namespace

// The counts of rows and bytes are formed in 32 bits, so that a cut that exceeds the bitmap can
// never wrap into a large positive count; the logical ends xe and ye wrap as 16-bit words.
//
// Beyond the written rules, the visible block is also cut to the screen in whole rows and bytes.
// While the host keeps its mapped window on the screen this cuts nothing; a window mapped past the
// screen's edges, or ends that wrapped, can then not reach outside plane memory.
//
// An orientation other than 0 draws nothing when there is no WorkBuffer, when the source or the
// result does not fit its 8 KB half, or when rows and bytes_per_row do not describe the result
// (the blit would read past it): the WorkBuffer is then left untouched.
void put_bitmap(DriverState& st, FarPtr bitmap, int16_t rows, int16_t bytes_per_row, int16_t dx,
                int16_t dy, int16_t src_last_x, int16_t src_last_y, uint8_t orientation) {
    st.CurrentPosition = {add16(st.CurrentPosition.x, dx), add16(st.CurrentPosition.y, dy)};
    const int16_t x = st.CurrentPosition.x;
    const int16_t y = st.CurrentPosition.y;
    const Window16& w = st.ClipWindow;
    const uint16_t z = st.ZoomFactor;

    // Logical ends, exclusive: unsigned products, so the low 16 bits are the machine's.
    const int16_t xe = add16(x, int16_t(uint16_t(uint32_t(uint16_t(bytes_per_row)) * 8u * z)));
    const int16_t ye = add16(y, int16_t(uint16_t(uint32_t(uint16_t(rows)) * z)));
    if (x > w.xmax || y > w.ymax || xe < w.xmin || ye < w.ymin) return;

    // Cuts in screen pixels (rows); each side's overhang is a positive distance below 65536.
    const int16_t xl = sub16(xe, 1);
    const int16_t yl = sub16(ye, 1);
    const int32_t bottom = yl > w.ymax ? cut_pixels(st, uint16_t(yl - w.ymax)) : 0;
    const int32_t top = y < w.ymin ? cut_pixels(st, uint16_t(w.ymin - y)) : 0;
    const int32_t right = xl > w.xmax ? cut_pixels(st, uint16_t(xl - w.xmax)) : 0;
    const int32_t left = x < w.xmin ? cut_pixels(st, uint16_t(w.xmin - x)) : 0;

    const int16_t sx0 = add16(map_offset(st, sub16(x, w.xmin)), st.Origin.x);
    const int16_t sy0 = add16(map_offset(st, sub16(y, w.ymin)), st.Origin.y);

    // The visible block: image rows first_row .. first_row + n_rows - 1, bytes lb .. lb + visible
    // - 1 of each, landing at screen column sx0 + 8 lb and row sy0 + first_row.
    int32_t lb = ceil8(left);
    int32_t visible = int32_t(bytes_per_row) - lb - ceil8(right);
    int32_t first_row = top;
    int32_t n_rows = int32_t(rows) - top - bottom;
    if (visible <= 0 || n_rows <= 0) return;

    int32_t sx = int32_t(sx0) + 8 * lb;
    int32_t sy = int32_t(sy0) + top;
    if (sx < 0) { // whole bytes left of column 0
        const int32_t d = ceil8(-sx);
        lb += d, visible -= d, sx += 8 * d;
    }
    if (sx + 8 * visible > ScreenMaxX + 1) visible = (ScreenMaxX + 1 - sx) / 8;
    if (sy < 0) first_row -= sy, n_rows += sy, sy = 0;
    if (sy + n_rows > ScreenMaxY + 1) n_rows = ScreenMaxY + 1 - sy;
    if (visible <= 0 || n_rows <= 0) return;

    FarPtr image = bitmap;
    if (orientation != 0) {
        const text::ImageSize size = text::transformed_size(src_last_x, src_last_y, orientation);
        if (size.rows != rows || size.bytes_per_row != bytes_per_row) return;
        if (!text::transform_bitmap(st, bitmap, src_last_x, src_last_y, orientation, image)) return;
    }

    const FarPtr block =
        far_add(image, uint16_t(uint32_t(first_row) * uint16_t(bytes_per_row) + uint32_t(lb)));
    if (visible == bytes_per_row) { // no horizontal cut: the whole block in one call
        blit_rows(st, block, int16_t(n_rows), bytes_per_row, int16_t(sx), int16_t(sy));
        return;
    }
    // The visible part of a row is narrower than the row stride: one row per call.
    for (int32_t i = 0; i < n_rows; ++i)
        blit_rows(st, far_add(block, uint16_t(uint32_t(i) * uint16_t(bytes_per_row))), 1,
                  int16_t(visible), int16_t(sx), int16_t(sy + i));
}

} // namespace pc98
