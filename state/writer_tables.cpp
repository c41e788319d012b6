// The two writer tables: every mode-following writer instantiated for OR and for XOR. The mode
// entries select one of them (state/write_mode.cpp).
#include "raster/writers.h"

namespace pc98 {

namespace {
template <class Op> constexpr Writers make_writers() {
    return Writers{
        &raster::put_point_t<Op>,          &raster::put_pixel_t<Op>,
        &raster::raster_line_t<Op>,        &raster::raster_dashed_line_t<Op>,
        &raster::raster_fill_rect_t<Op>,   &text::draw_char_cell_t<Op>,
        &text::blit_rows_t<Op>,
    };
}
} // namespace

const Writers kOrWriters = make_writers<OrOp>();
const Writers kXorWriters = make_writers<XorOp>();

} // namespace pc98
