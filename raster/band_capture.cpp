// capture_band: screen rows as a one-bit image at the start of the WorkBuffer.
#include "pc98gfx/entries.h"
#include "raster/tables.h"

namespace pc98 {

namespace {
constexpr int16_t kBandBytesPerRow = kPlaneRowBytes;
constexpr int16_t kMaxBandRows = kWorkBufferBytes / kBandBytesPerRow; // 204
static_assert(kMaxBandRows == 204);
} // namespace

// Band row i is screen row first + i: a byte is set where a pixel is set in any plane. The band
// always has count rows; rows that are not on the screen stay 0. Outside the documented limits:
//   - the descriptor is always filled in; with no WorkBuffer it holds 0000:0000 and nothing else
//     is written, which tells the host that there is no image;
//   - count below 1 gives an empty band (nothing cleared), count above 204 is cut to 204, the
//     most the WorkBuffer holds;
//   - first outside 0 to 399 is taken as it stands: the band's rows above row 0 or below row 399
//     stay 0, like the rows below the screen of an ordinary band.
void capture_band(DriverState& st, int16_t first_row, int16_t row_count, FarPtr band) {
    const Platform& p = *st.platform;
    far_write16(p, band, st.WorkBuffer.off);
    far_write16(p, far_add(band, 2), st.WorkBuffer.seg);
    far_write16(p, far_add(band, 4), uint16_t(kBandBytesPerRow));
    if (st.WorkBuffer.seg == 0) return;

    int32_t count = row_count;
    if (count < 0) count = 0;
    if (count > kMaxBandRows) count = kMaxBandRows;
    const uint16_t band_bytes = uint16_t(count * kBandBytesPerRow);
    for (uint16_t i = 0; i < band_bytes; ++i)
        far_write8(p, far_add(st.WorkBuffer, i), 0);

    int32_t top = first_row;
    int32_t bottom = int32_t(first_row) + count - 1;
    if (top < 0) top = 0;
    if (bottom > ScreenMaxY) bottom = ScreenMaxY;
    if (top > bottom) return;

    const PlanePtr blue = plane(p, 0);
    const PlanePtr red = plane(p, 1);
    const PlanePtr green = plane(p, 2);
    uint16_t src = raster::RowOffsetTable[uint16_t(top)];
    uint16_t dst = uint16_t((top - first_row) * kBandBytesPerRow);
    const uint16_t end = uint16_t(raster::RowOffsetTable[uint16_t(bottom)] + kBandBytesPerRow);
    // Rows follow each other without gaps in both the planes and the band.
    for (; src < end; ++src, ++dst)
        far_write8(p, far_add(st.WorkBuffer, dst), uint8_t(blue[src] | red[src] | green[src]));
}

} // namespace pc98
