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

// A circle whose square lies inside the window and maps onto the screen without a wrap needs none
// of the tests: each of its spans is its logical one moved by the same offset, to the screen
// centre (sx, sy). (A function of its own, so that the clipped paths leave its code alone.)
__attribute__((noinline)) void fill_inside(DriverState& st, int16_t x, int16_t y, int16_t sx,
                                           int16_t sy, int16_t r) {
    int16_t last_half = 0, last_t = 0;
    with_pair_list(st, [&](auto&& push) {
        auto pair = [&](int16_t half, int16_t t) {
            last_half = half, last_t = t;
            push(int16_t(sx - half), int16_t(sx + half), int16_t(sy + t), int16_t(sy - t));
        };
        circle_stepper(
            r, [&](int16_t a, int16_t b) { pair(b, a); },
            [&](int16_t a, int16_t b) { pair(a, b); });
    });
    st.CurrentPosition = {add16(x, last_half), sub16(y, last_t)};
}

void fill_circle_spans(DriverState& st, int16_t x, int16_t y, int16_t r) {
    const Window16 w = st.ClipWindow;
    const uint16_t z = st.ZoomFactor;
    const bool zoom1 = z == 1;
    // An inverted window admits no point (line_rel draws nothing for it).
    const bool open = w.xmin <= w.xmax && w.ymin <= w.ymax;
    const int32_t ox = int32_t(st.Origin.x) - w.xmin, oy = int32_t(st.Origin.y) - w.ymin;
    // (The 16-bit image, where code size counts more, takes the clipped walk for every circle.)
    if (!kOneWriterBody && zoom1 && open && int32_t(x) - r >= w.xmin && int32_t(x) + r <= w.xmax &&
        int32_t(y) - r >= w.ymin && int32_t(y) + r <= w.ymax && int32_t(x) - r + ox >= 0 &&
        int32_t(y) - r + oy >= 0 && int32_t(x) + r + ox <= ScreenMaxX &&
        int32_t(y) + r + oy <= ScreenMaxY)
        return fill_inside(st, x, y, int16_t(x + ox), int16_t(y + oy), r);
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
        // rows lie in the window and (at zoom 1) map onto the screen. At most 400 rows a half land
        // at zoom 1, so the work is bounded by the screen whatever the radius and centre. Every row
        // can land when the rows y - r to y + r lie in the window and map onto the screen.
        Ranges halves[2];
        bool whole = true; // every row of both halves can land
        if (kSkipUnseen && zoom1 && open &&
            !(int32_t(y) - r >= w.ymin && int32_t(y) + r <= w.ymax && int32_t(y) - r + oy >= 0 &&
              int32_t(y) + r + oy <= ScreenMaxY)) {
            const Ranges landing =
                landing_values(w.ymin, w.ymax, st.Origin.y, ScreenMaxY, kUnitScale);
            for (int h = 0; h < 2; ++h) {
                halves[h] = landing_offsets(landing, y, h == 0 ? 1 : -1, 0, r);
                whole =
                    whole && halves[h].n == 1 && halves[h].at[0].lo == 0 && halves[h].at[0].hi == r;
            }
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
            last_half = rows.split, last_t = rows.last_t;
            for (int h = 0; h < 2; ++h)
                for (uint8_t i = 0; i < halves[h].n; ++i)
                    for_circle_rows(rows, halves[h].at[i].lo, halves[h].at[i].hi,
                                    [&](int32_t t, uint16_t half) {
                                        const int16_t tt = int16_t(t), hw = int16_t(half);
                                        clipped(sub16(x, hw), add16(x, hw), add16(y, tt), h == 0,
                                                sub16(y, tt), h == 1);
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
