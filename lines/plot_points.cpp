// plot_points, and plot_cp_offset: one clipped, mapped dot at an offset from CurrentPosition.
#include "lines/lines.h"
#include "pc98gfx/arith.h"
#include "pc98gfx/entries.h"
#include "raster/writers.h"
#include "state/viewport.h"

namespace pc98 {

namespace lines {

void plot_cp_offset(DriverState& st, int16_t dx, int16_t dy) {
    const int16_t x = add16(st.CurrentPosition.x, dx);
    const int16_t y = add16(st.CurrentPosition.y, dy);
    const Window16 w = st.ClipWindow;
    // Inside the window, edges included; an inverted window admits no point. The test against
    // the minimum is made on the coordinates themselves, not on the 16-bit offset x - xmin: a
    // point more than 32767 units before xmin (a sum that wrapped past 32767, say) would give a
    // positive offset and a dot outside the mapped window. Such a point lies outside the window
    // and is dropped like any other.
    if (x > w.xmax || y > w.ymax || x < w.xmin || y < w.ymin) return;
    const Point16 p = state::map_point(st, x, y);
    put_pixel(st, p.x, p.y);
}

namespace {
// What plot_cp_offset does with the logical point (x, y), up to the pixel it writes: false when
// the point lies outside the ClipWindow, else the point's screen pixel.
inline bool dot_pixel(const DriverState& st, int16_t x, int16_t y, Point16& pixel) {
    const Window16& w = st.ClipWindow;
    if (x > w.xmax || y > w.ymax || x < w.xmin || y < w.ymin) return false;
    pixel = state::map_point(st, x, y);
    return true;
}
} // namespace

} // namespace lines

namespace {
// A list holds at most 8190 pairs. A larger count is taken as 8190: the list is never read
// beyond that many pairs, so the offsets stay inside the host's segment (below 32768 bytes from
// the list's start) and the loop's length is bounded.
constexpr int16_t kMaxPointPairs = 8190;
} // namespace

void plot_points(DriverState& st, uint16_t count_word, FarPtr points) {
    // count is a signed word: a count below 1 acts like 1 (the base point alone).
    int16_t count = int16_t(count_word);
    if (count > kMaxPointPairs) count = kMaxPointPairs;
    const Platform& pf = *st.platform;
    // Each pair k is plot_cp_offset(pair k) with CurrentPosition at pair 0. The dots are
    // gathered in batches and written by put_pixels: the same dots in the same order as one
    // put_pixel call each. CurrentPosition is not changed at all (put back as it was).
    //
    // The list is read straight from memory when it lies in one run, else through far_read16.
    const uint8_t* const run = far_span(pf, points, 4u * uint32_t(count < 1 ? 1 : count));
    auto word = [&](uint16_t at) {
        return int16_t(run != nullptr ? uint16_t(run[at] | (run[at + 1] << 8))
                                      : far_read16(pf, far_add(points, at)));
    };
    constexpr uint16_t kBatch = 32;
    Point16 batch[kBatch];
    uint16_t n = 0;
    auto add = [&](Point16 pixel) {
        batch[n] = pixel;
        if (++n == kBatch) {
            put_pixels(st, batch, n);
            n = 0;
        }
    };
    const Point16 base = {word(0), word(2)};

    if (st.ZoomFactor != 1) {
        Point16 p;
        if (lines::dot_pixel(st, base.x, base.y, p)) add(p);
        for (int16_t k = 1; k < count; ++k) {
            const int16_t dx = word(uint16_t(4 * k)), dy = word(uint16_t(4 * k + 2));
            if (dx == 0 && dy == 0) break;
            if (lines::dot_pixel(st, add16(base.x, dx), add16(base.y, dy), p)) add(p);
        }
    } else {
        // Zoom factor 1. With the window not inverted, a point lies inside it exactly when its
        // offset from the window's minimum, taken as an unsigned word, is at most the window's
        // extent: an offset from a point below the minimum wraps to more than the extent. The
        // dot's pixel is that offset plus the Origin. The offsets are the base point's plus
        // the pair's, in 16-bit words.
        const Window16 w = st.ClipWindow;
        if (w.xmin > w.xmax || w.ymin > w.ymax) return; // an inverted window admits no point
        const uint16_t width = uint16_t(w.xmax - w.xmin), height = uint16_t(w.ymax - w.ymin);
        const uint16_t bu = uint16_t(base.x - w.xmin), bv = uint16_t(base.y - w.ymin);
        const uint16_t ox = uint16_t(st.Origin.x), oy = uint16_t(st.Origin.y);
        auto dot = [&](uint16_t u, uint16_t v) {
            if (u <= width && v <= height)
                add({int16_t(uint16_t(u + ox)), int16_t(uint16_t(v + oy))});
        };
        dot(bu, bv);
        if (run != nullptr) { // the same loop on the list in place
            for (const uint8_t *p = run + 4, *end = run + 4 * count; p < end; p += 4) {
                const uint16_t dx = uint16_t(p[0] | p[1] << 8), dy = uint16_t(p[2] | p[3] << 8);
                if ((dx | dy) == 0) break;
                dot(uint16_t(bu + dx), uint16_t(bv + dy));
            }
        } else {
            for (int16_t k = 1; k < count; ++k) {
                const int16_t dx = word(uint16_t(4 * k)), dy = word(uint16_t(4 * k + 2));
                if (dx == 0 && dy == 0) break;
                dot(uint16_t(bu + uint16_t(dx)), uint16_t(bv + uint16_t(dy)));
            }
        }
    }
    if (n != 0) put_pixels(st, batch, n);
}

} // namespace pc98
