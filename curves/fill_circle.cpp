// Filled circles: spans from the circle stepper, scaled by the zoom factor, drawn with line_abs.
#include "curves/curves.h"
#include "lines/clip.h"
#include "pc98gfx/entries.h"
#include "raster/writers.h"
#include "state/viewport.h"

namespace pc98::curves {

void fill_row_pair(DriverState& st, int16_t x, int16_t y, int16_t w, int16_t t) {
    // Half-width and row offset in pixels, scaled to logical units so that line_abs maps them
    // back to the same pixel counts. The products keep their low 16 bits, as the driver's word
    // multiplication does; beyond the 16-bit range the spans wrap (safe: line_abs clips them).
    int16_t W = w;
    int16_t T = t;
    const uint16_t z = st.ZoomFactor;
    if (z != 1) {
        W = wrap16(int32_t(mulu32(uint16_t(w), z) & 0xFFFF));
        T = wrap16(int32_t(mulu32(uint16_t(t), z) & 0xFFFF));
    }
    const int16_t left = sub16(x, W);
    const int16_t right = add16(x, W);
    const int16_t below = add16(y, T);
    const int16_t above = sub16(y, T);
    line_abs(st, left, below, right, below);
    line_abs(st, left, above, right, above);
}

namespace {
// fill_circle as a list of screen row pairs, after its window test. Each pair's two line_abs calls
// are done here as far as line_rel's horizontal path takes them: each row tested against the
// window, the ends ordered and limited to it (lines/clip.h, as line_rel does), mapped and ordered
// again (the same for both rows).
// The pairs are then drawn as one list through raster_span_pairs, which is the span path of
// raster_line for each span; the order of the spans has no visible effect in either mode. A
// one-pixel span is what line_abs draws by put_point. CurrentPosition ends where the last line_abs
// call leaves it, at the unclipped right end of the upper span of the stepper's last pair.
// Calls f(push), where push(left, right, below, above) adds a pair to the list, which goes to
// raster_span_pairs sixteen pairs at a time, the rest after f.
template <class F> void with_pair_list(DriverState& st, F&& f) {
    constexpr uint16_t kBatch = 16;
    SpanPair pairs[kBatch];
    uint16_t n = 0;
    f([&](int16_t left, int16_t right, int16_t below, int16_t above) {
        pairs[n++] = {left, right, below, above};
        if (n == kBatch) {
            raster_span_pairs(st, pairs, n);
            n = 0;
        }
    });
    if (n != 0) raster_span_pairs(st, pairs, n);
}

#if !defined(PC98_SMALL_CODE)
// At zoom 1 a circle whose rows and spans wrap no word, in the window or out of it, is its logical
// rows moved by one offset: each row y + t in the window maps to y + t + oy, each span, cut to the
// window, to its columns plus ox, and the writer cuts them to the screen. So the rows that can land
// are those of the box (window and screen in screen pixels), fewer than 400 row offsets t, and
// their half widths go to raster_circle_rows as one table: from a walk of the stepper that stores
// them (for radii below the table's size), else from the closed form of the rows the box holds.
// Returns false, drawing nothing, where a word would wrap.
bool fill_translated(DriverState& st, int16_t x, int16_t y, int16_t r) {
    constexpr int32_t kHeld = ScreenHeight; // row offsets in the table
    const Window16 w = st.ClipWindow;
    const int32_t ox = int32_t(st.Origin.x) - w.xmin, oy = int32_t(st.Origin.y) - w.ymin;
    // The circle's square cut to the window: its ends (and every value between) must map without
    // a wrap, and the circle's own rows and spans must not wrap either.
    const int32_t bx1 = int32_t(x) - r > w.xmin ? int32_t(x) - r : w.xmin;
    const int32_t bx2 = int32_t(x) + r < w.xmax ? int32_t(x) + r : w.xmax;
    const int32_t by1 = int32_t(y) - r > w.ymin ? int32_t(y) - r : w.ymin;
    const int32_t by2 = int32_t(y) + r < w.ymax ? int32_t(y) + r : w.ymax;
    if (int32_t(x) - r < -32768 || int32_t(x) + r > 32767 || int32_t(y) - r < -32768 ||
        int32_t(y) + r > 32767 || bx1 + ox < -32768 || bx2 + ox > 32767 || by1 + oy < -32768 ||
        by2 + oy > 32767)
        return false;
    // The box on the screen; the stepper's last pair sets CurrentPosition whatever lands.
    CircleRowSpans c{};
    c.x = int16_t(x + ox), c.y = int16_t(y + oy); // within r of the box's ends
    c.x1 = int16_t(bx1 + ox < 0 ? 0 : bx1 + ox);
    c.x2 = int16_t(bx2 + ox > ScreenMaxX ? ScreenMaxX : bx2 + ox);
    c.y1 = int16_t(by1 + oy < 0 ? 0 : by1 + oy);
    c.y2 = int16_t(by2 + oy > ScreenMaxY ? ScreenMaxY : by2 + oy);
    const bool lands = c.x1 <= c.x2 && c.y1 <= c.y2;
    // The row offsets of the box's rows, below the centre (y + t) and above it (y - t).
    int32_t t1 = 0, t2 = -1;
    if (lands) {
        if (c.y < c.y1)
            t1 = c.y1 - c.y, t2 = c.y2 - c.y;
        else if (c.y > c.y2)
            t1 = c.y - c.y2, t2 = c.y - c.y1;
        else
            t2 = c.y2 - c.y > c.y - c.y1 ? c.y2 - c.y : c.y - c.y1;
        if (t2 > r) t2 = r;
    }
    int16_t half[kHeld];
    int16_t last_half, last_t;
    if (r < kHeld) {
        // The stepper, storing b at a for each position and a at b for each step: the last a
        // stored at b is that of the diagonal step from b, which the rows beyond the last
        // position take; the rows up to it take their own position's b, stored after any a.
        int32_t a = 0, b = r, d = 1 - r, east = 1, diagonal = 1 - 2 * int32_t(r);
        half[0] = r;
        for (;;) {
            half[b] = int16_t(a);
            east += 2;
            const int32_t down = d >= 0;
            diagonal += 2 + 2 * down;
            d += down ? diagonal : east;
            b -= down;
            ++a;
            if (a > b) break;
            half[a] = int16_t(b);
            if (a == b) break;
        }
        // The walk ends on position (a, a), or on the diagonal step from (a - 1, a).
        last_half = int16_t(a > b ? a - 1 : a), last_t = int16_t(a);
        c.half = half + (t1 <= t2 ? t1 : 0);
    } else {
        const CircleRows rows = circle_rows(r);
        last_half = rows.split, last_t = rows.last_t;
        if (t1 <= t2)
            for_circle_rows(rows, t1, t2,
                            [&](int32_t t, uint16_t h) { half[t - t1] = int16_t(h); });
        c.half = half;
    }
    c.t0 = int16_t(t1), c.count = int16_t(t2 - t1 + 1);
    if (lands && c.count > 0) raster_circle_rows(st, c);
    st.CurrentPosition = {add16(x, last_half), sub16(y, last_t)};
    return true;
}
#endif

void fill_circle_spans(DriverState& st, int16_t x, int16_t y, int16_t r) {
    const Window16 w = st.ClipWindow;
    const uint16_t z = st.ZoomFactor;
    const bool zoom1 = z == 1;
    // An inverted window admits no point (line_rel draws nothing for it).
    const bool open = w.xmin <= w.xmax && w.ymin <= w.ymax;
#if !defined(PC98_SMALL_CODE)
    // (The 16-bit image, where code size counts more, takes the clipped walk for every circle.)
    if (zoom1 && open && fill_translated(st, x, y, r)) return;
#endif
    // Half width and row offset in logical units: the pixel counts scaled by the zoom factor,
    // low 16 bits of the unsigned products, as fill_row_pair does.
    auto scaled = [z, zoom1](uint16_t v) {
        return zoom1 ? int16_t(v) : wrap16(int32_t(mulu32(v, z) & 0xFFFF));
    };
    // The stepper's last pair, for CurrentPosition.
    int16_t last_half = 0, last_t = 0;
    with_pair_list(st, [&](auto&& push) {
        // A row left out of a pair: the writer drops rows off the screen.
        constexpr int16_t kNoRow = -1;
        auto order = [](int16_t& a, int16_t& b) {
            if (a > b) {
                const int16_t t = a;
                a = b, b = t;
            }
        };
        // map_point for one axis: the offset from the window's minimum, through the ScaleTable at
        // zoom factors above 1, plus the Origin.
        auto map = [&st, zoom1](int16_t v, int16_t min, int16_t origin) {
            uint16_t u = uint16_t(sub16(v, min));
            if (!zoom1) u = state::scale_entry(st, u);
            return wrap16(int32_t(u) + origin);
        };
        // The spans left..right of the rows below and above (each only when `with_*`), clipped and
        // mapped as line_rel does.
        auto clipped = [&](int16_t left, int16_t right, int16_t below, bool with_below,
                           int16_t above, bool with_above) {
            with_below = open && with_below && below >= w.ymin && below <= w.ymax;
            with_above = open && with_above && above >= w.ymin && above <= w.ymax;
            if (!with_below && !with_above) return;
            if (!lines::detail::clip_ends(left, right, w.xmin, w.xmax)) return;
            int16_t a = map(left, w.xmin, st.Origin.x), b = map(right, w.xmin, st.Origin.x);
            order(a, b);
            push(a, b, with_below ? map(below, w.ymin, st.Origin.y) : kNoRow,
                 with_above ? map(above, w.ymin, st.Origin.y) : kNoRow);
        };
        // Only the rows that can land, each half of the circle on its own: the row offsets whose
        // rows lie in the window and map onto the screen, as far as that is known without reading
        // the ScaleTable (offset_scale). At zoom 1 at most 400 rows a half land; at zoom factors
        // above 1 the rows t * zoom (low 16 bits) wrap round the word and may land again, run by
        // run; either way the work is bounded by the rows that can land, whatever the radius and
        // centre. Every row can land when the rows y - r * zoom to y + r * zoom (no product
        // wrapping) lie in the window and their offsets from its minimum are known to map onto
        // the screen.
        Ranges landing;
        bool whole = true; // every row of both halves can land
        if (kSkipUnseen && open) {
            const OffsetScale scale = offset_scale(st);
            const int32_t reach = int32_t(mulu32(uint16_t(r), z));
            const int32_t u1 = int32_t(y) - reach - w.ymin, u2 = int32_t(y) + reach - w.ymin;
            whole = reach <= 32767 && u1 >= 0 && int32_t(y) + reach <= w.ymax &&
                    uint32_t(u2) < scale.known && u1 / scale.div + st.Origin.y >= 0 &&
                    u2 / scale.div + st.Origin.y <= ScreenMaxY;
            if (!whole) landing = landing_values(w.ymin, w.ymax, st.Origin.y, ScreenMaxY, scale);
        }
        if ((open || !kSkipUnseen) && whole) {
            // (Without the closed-form rows, the 16-bit image walks an inverted window too, for
            // CurrentPosition; its rows are all rejected.)
            auto pair = [&](uint16_t half, uint16_t t) {
                const int16_t hw = scaled(half), tt = scaled(t);
                last_half = hw, last_t = tt;
                clipped(sub16(x, hw), add16(x, hw), add16(y, tt), true, sub16(y, tt), true);
            };
            circle_stepper(
                r, [&](int16_t a, int16_t b) { pair(uint16_t(b), uint16_t(a)); },
                [&](int16_t a, int16_t b) { pair(uint16_t(a), uint16_t(b)); });
        } else if (kSkipUnseen && open) {
            const CircleRows rows = circle_rows(r);
            last_half = scaled(uint16_t(rows.split)), last_t = scaled(uint16_t(rows.last_t));
            for (int h = 0; h < 2; ++h)
                for_product_runs(landing, y, h == 0 ? 1 : -1, z, r, [&](int32_t t1, int32_t t2) {
                    for_circle_rows(rows, t1, t2, [&](int32_t t, uint16_t half) {
                        const int16_t tt = scaled(uint16_t(t)), hw = scaled(half);
                        clipped(sub16(x, hw), add16(x, hw), add16(y, tt), h == 0, sub16(y, tt),
                                h == 1);
                    });
                });
        }
    });
    if (kSkipUnseen && !open) {
        // Nothing drawn; CurrentPosition as the line_abs calls leave it all the same.
        const CircleRows rows = circle_rows(r);
        last_half = scaled(uint16_t(rows.split)), last_t = scaled(uint16_t(rows.last_t));
    }
    st.CurrentPosition = {add16(x, last_half), sub16(y, last_t)};
}
} // namespace

void fill_circle(DriverState& st, int16_t x, int16_t y, int16_t r) {
    st.CurrentPosition = {x, y};
    const Window16& w = st.ClipWindow;
    // The window test uses the logical radius although the spans reach r * zoom: at zoom
    // factors above 1 it can reject a circle that would be partly visible. The sums wrap as the
    // driver's 16-bit words do.
    if (sub16(x, r) > w.xmax || add16(x, r) < w.xmin || sub16(y, r) > w.ymax ||
        add16(y, r) < w.ymin)
        return;
    // r = 0 draws nothing. Negative radii and radii above 16384 draw nothing either (a choice:
    // the stepper's 16-bit increments are not defined there); circle_stepper refuses them.
    if (r < 1 || r > kMaxStepperRadius) return;
    if (fast_paths()) return fill_circle_spans(st, x, y, r);
    circle_stepper(
        r, [&](int16_t a, int16_t b) { fill_row_pair(st, x, y, b, a); },
        [&](int16_t a, int16_t b) { fill_row_pair(st, x, y, a, b); });
}

} // namespace pc98::curves
