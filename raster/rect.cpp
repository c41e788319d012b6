// The rectangle entries clear_rect, fill_rect and invert_rect, their shared clip-and-map body,
// and the three rectangle writers.
#include "pc98gfx/entries.h"
#include "raster/raster.h"
#include "raster/span.h"
#include "raster/writers.h"
#include "state/viewport.h"

namespace pc98 {

namespace raster {

#if defined(PC98_SMALL_CODE)
void detail::combine_block(PlanePtr row, uint16_t rows, uint16_t x1, uint16_t x2, ByteOp op) {
    int16_t b1 = int16_t(x1 >> 3), b2 = int16_t(x2 >> 3);
    uint8_t left = LeftPartialMask[x1 & 7];
    const uint8_t right = RightPartialMask[x2 & 7];
    const auto column = [&](int16_t b, uint8_t m) {
        plane_column(row + uint16_t(b), rows, kPlaneRowBytes, uint8_t(~(m & op.clear)),
                     uint8_t(m & op.flip));
    };
    if (b1 == b2) left &= right;
    // An end byte with every pixel in the span is a whole byte like the ones between.
    if (left != 0xFF) column(b1++, left);
    if (b1 <= b2 && right != 0xFF) column(b2--, right);
    if (b1 > b2) return;
    uint16_t n = uint16_t(b2 - b1 + 1);
    if (n == kPlaneRowBytes) n = uint16_t(n * rows), rows = 1; // whole rows: one run
    if (op.clear != 0)
        plane_store(row + uint16_t(b1), rows, n, kPlaneRowBytes, op.flip);
    else
        plane_xor(row + uint16_t(b1), rows, n, kPlaneRowBytes, op.flip);
}
#endif

namespace {
// Combines the pixel rectangle into the planes of `select`. A rectangle that reaches off the
// screen (a ClipWindow and Origin that map beyond 640 x 400) is cut to the screen; one whose
// corners are out of order draws nothing.
template <class C>
inline void rect_writer(DriverState& st, uint8_t select, int16_t x1_in, int16_t y1_in,
                        int16_t x2_in, int16_t y2_in) {
    int32_t x1 = x1_in, y1 = y1_in, x2 = x2_in, y2 = y2_in;
    if (!detail::clip_to_screen(x1, y1, x2, y2)) return;
#if defined(PC98_SMALL_CODE)
    // The write kind and the layout are taken once for the call; each plane is one block.
    const detail::ByteOp op = C::byte_op();
    const uint16_t row = RowOffsetTable[y1], rows = uint16_t(y2 - y1 + 1);
    detail::for_each_plane(st, select, [&](PlanePtr base) {
        detail::combine_block(base + row, rows, uint16_t(x1), uint16_t(x2), op);
    });
#else
    const detail::RectLayout rect{uint32_t(x1), uint32_t(y1), uint32_t(x2), uint32_t(y2)};
    detail::for_each_plane(st, select, [&](PlanePtr base) { rect.template combine<C>(base); });
#endif
}
} // namespace

template <class Op>
void raster_fill_rect_t(DriverState& st, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    rect_writer<detail::FollowMode<Op>>(st, uint8_t(st.PlaneSelect & 7), x1, y1, x2, y2);
}
template void raster_fill_rect_t<OrOp>(DriverState&, int16_t, int16_t, int16_t, int16_t);
template void raster_fill_rect_t<XorOp>(DriverState&, int16_t, int16_t, int16_t, int16_t);

void raster_clear_rect(DriverState& st, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    rect_writer<detail::ClearBits>(st, 7, x1, y1, x2, y2);
}
void raster_invert_rect(DriverState& st, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    rect_writer<detail::InvertBits>(st, 7, x1, y1, x2, y2);
}

} // namespace raster

namespace {
// The shared body: clips the rectangle (x1, y1)-(x2, y2), logical units, corners inclusive and
// in order, against the ClipWindow, maps the clipped corners and calls the writer. Corners in
// the wrong order are not exchanged: such a rectangle draws nothing.
template <class Writer>
void rect_entry(DriverState& st, int16_t x1, int16_t y1, int16_t x2, int16_t y2, Writer write) {
    const Window16 w = st.ClipWindow;
    // An inverted window admits no point, so it draws nothing. (Clamping into it would give
    // corners out of order that map left of or above the Origin.)
    if (w.xmin > w.xmax || w.ymin > w.ymax) return;
    if (x1 > x2 || x1 > w.xmax || x2 < w.xmin) return;
    if (y1 > y2 || y1 > w.ymax || y2 < w.ymin) return;
    // A corner outside the window moves to its edge; compared with the edge itself, so that a
    // corner more than 32767 units before it (whose 16-bit offset would look positive) moves too.
    const int16_t cx1 = x1 < w.xmin ? w.xmin : x1, cx2 = x2 > w.xmax ? w.xmax : x2;
    const int16_t cy1 = y1 < w.ymin ? w.ymin : y1, cy2 = y2 > w.ymax ? w.ymax : y2;
    const Point16 a = state::map_point(st, cx1, cy1);
    const Point16 b = state::map_point(st, cx2, cy2);
    write(st, a.x, a.y, b.x, b.y);
}
} // namespace

void clear_rect(DriverState& st, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    rect_entry(st, x1, y1, x2, y2, raster::raster_clear_rect);
}
void fill_rect(DriverState& st, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    rect_entry(st, x1, y1, x2, y2, raster_fill_rect);
}
void invert_rect(DriverState& st, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    rect_entry(st, x1, y1, x2, y2, raster::raster_invert_rect);
}

} // namespace pc98
