// bold_line_abs and bold_line_rel: lines three pixels thick, made of three clipped lines.
#include <array>

#include "pc98gfx/arith.h"
#include "pc98gfx/entries.h"

namespace pc98 {

namespace {

// Side line k of a bold line runs from the start point plus sk to the end point plus ek, in
// logical units.
struct BoldClass {
    Point16 s1, e1, s2, e2;
};

enum BoldClassIndex { kSteep = 0, kShallow = 1, kDiagonalOpposite = 2, kDiagonalSame = 3 };

// Four classes for ZoomFactor 1, then the same four with every offset doubled for ZoomFactor 2.
constexpr std::array<BoldClass, 8> BoldOffsetTable = {{
    {{-1, 0}, {-1, 0}, {1, 0}, {1, 0}}, // zoom 1, steep: |dx| < |dy|
    {{0, -1}, {0, -1}, {0, 1}, {0, 1}}, // zoom 1, shallow: |dx| > |dy|
    {{-1, 0}, {0, -1}, {0, 1}, {1, 0}}, // zoom 1, diagonal, dx and dy of opposite signs
    {{0, -1}, {1, 0}, {-1, 0}, {0, 1}}, // zoom 1, diagonal, dx and dy of the same sign
    {{-2, 0}, {-2, 0}, {2, 0}, {2, 0}}, // zoom 2, steep
    {{0, -2}, {0, -2}, {0, 2}, {0, 2}}, // zoom 2, shallow
    {{-2, 0}, {0, -2}, {0, 2}, {2, 0}}, // zoom 2, diagonal, opposite signs
    {{0, -2}, {2, 0}, {-2, 0}, {0, 2}}, // zoom 2, diagonal, same signs
}};
static_assert(BoldOffsetTable.size() == 8);

// line_abs from start + s to end + e; every sum wraps as a 16-bit word.
void offset_line(DriverState& st, Point16 start, Point16 end, Point16 s, Point16 e) {
    line_abs(st, add16(start.x, s.x), add16(start.y, s.y), add16(end.x, e.x), add16(end.y, e.y));
}

} // namespace

void bold_line_rel(DriverState& st, int16_t dx, int16_t dy) {
    // Above zoom factor 2 one pixel covers three or more units: a plain line.
    if (st.ZoomFactor > 2) {
        line_rel(st, dx, dy);
        return;
    }
    // u: one pixel in logical units. (ZoomFactor 0 never comes from set_zoom; it would give
    // u = 0, three equal lines, which is safe.)
    const int16_t u = int16_t(st.ZoomFactor);
    Point16& cp = st.CurrentPosition;
    if (dx == 0) { // columns x - u, x + u (drawn backwards), then x
        cp.x = sub16(cp.x, u);
        line_rel(st, 0, dy);
        cp.x = add16(cp.x, int16_t(2 * u));
        line_rel(st, 0, neg16(dy));
        cp.x = sub16(cp.x, u);
        line_rel(st, 0, dy);
        return;
    }
    if (dy == 0) { // rows y - u, y + u (drawn backwards), then y
        cp.y = sub16(cp.y, u);
        line_rel(st, dx, 0);
        cp.y = add16(cp.y, int16_t(2 * u));
        line_rel(st, neg16(dx), 0);
        cp.y = sub16(cp.y, u);
        line_rel(st, dx, 0);
        return;
    }
    const uint16_t adx = abs16u(dx), ady = abs16u(dy);
    int index = adx < ady                ? kSteep
                : adx > ady              ? kShallow
                : ((dx < 0) != (dy < 0)) ? kDiagonalOpposite
                                         : kDiagonalSame;
    if (st.ZoomFactor == 2) index += 4;
    const BoldClass& c = BoldOffsetTable[unsigned(index)];
    const Point16 start = cp;
    const Point16 end{add16(start.x, dx), add16(start.y, dy)};
    offset_line(st, start, end, c.s1, c.e1);
    offset_line(st, start, end, c.s2, c.e2);
    line_abs(st, start.x, start.y, end.x, end.y); // last, so CurrentPosition ends at the end
}

void bold_line_abs(DriverState& st, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    st.CurrentPosition = {x1, y1};
    bold_line_rel(st, sub16(x2, x1), sub16(y2, y1));
}

} // namespace pc98
