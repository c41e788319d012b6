// Cohen-Sutherland clipping with the driver's exact rounding.
#include "lines/clip.h"

#include "pc98gfx/arith.h"

namespace pc98::lines::detail {

namespace {
// Ends more than 32767 units apart make the 16-bit differences wrap and the quotients
// meaningless, so the loop may no longer converge. Within range an end crosses each of the four
// edges at most once, so the loop ends after at most 9 rounds; beyond this bound the line is
// rejected. This is the choice for lines out of range: they never hang and draw nothing or a
// piece inside the window.
constexpr int kMaxClipRounds = 32;

// (a * b) / d, truncated toward zero, to a 16-bit word. d is never 0 when the loop clips (end 1
// lies beyond the edge and end 2 does not); the guard keeps a division by 0 out in any case.
// |a * b| <= 2^30, so the 32-bit quotient never overflows; a quotient beyond 16 bits (ends out
// of range) wraps.
int16_t scaled(int16_t a, int16_t b, int16_t d) {
    if (d == 0) return 0;
    return wrap16(mul32(a, b) / int32_t(d));
}
} // namespace

uint8_t outcode(const Window16& w, int16_t x, int16_t y) {
    uint8_t c = 0;
    if (y > w.ymax)
        c |= 8;
    else if (y < w.ymin)
        c |= 4;
    if (x > w.xmax)
        c |= 2;
    else if (x < w.xmin)
        c |= 1;
    return c;
}

bool clip_segment(const Window16& w, Segment& s) {
    if (w.xmin > w.xmax || w.ymin > w.ymax) return false;
    uint8_t oc2 = outcode(w, s.x2, s.y2);
    for (int round = 0; round < kMaxClipRounds; ++round) {
        uint8_t oc1 = outcode(w, s.x1, s.y1);
        if (oc1 & oc2) return false;
        if (oc1 == 0 && oc2 == 0) return true;
        if (oc1 == 0) { // end 1 is always the one outside
            Segment t{s.x2, s.y2, s.x1, s.y1};
            s = t;
            oc1 = oc2;
            oc2 = 0;
        }
        if (oc1 & 8) {
            s.x1 = add16(s.x1, scaled(sub16(s.x2, s.x1), sub16(w.ymax, s.y1), sub16(s.y2, s.y1)));
            s.y1 = w.ymax;
        } else if (oc1 & 4) {
            s.x1 = add16(s.x1, scaled(sub16(s.x2, s.x1), sub16(w.ymin, s.y1), sub16(s.y2, s.y1)));
            s.y1 = w.ymin;
        } else if (oc1 & 2) {
            s.y1 = add16(s.y1, scaled(sub16(s.y2, s.y1), sub16(w.xmax, s.x1), sub16(s.x2, s.x1)));
            s.x1 = w.xmax;
        } else {
            s.y1 = add16(s.y1, scaled(sub16(s.y2, s.y1), sub16(w.xmin, s.x1), sub16(s.x2, s.x1)));
            s.x1 = w.xmin;
        }
    }
    return false;
}

} // namespace pc98::lines::detail
