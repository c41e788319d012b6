// Generation of the seven workloads from one seed.
#include "workloads.h"

#include <cstdlib>
#include <cstring>

#include "pc98gfx/platform.h"
#include "state/colour.h"

namespace pc98::bench {

// Names without spaces, unlike those of work_title. The switch has no default, and a value outside
// the enumeration falls through to "?".
const char* work_name(Work w) {
    switch (w) {
    case Work::Lines:
        return "W1_lines";
    case Work::Rects:
        return "W2_rects";
    case Work::FullFills:
        return "W3_full_fills";
    case Work::Circles:
        return "W4_filled_circles";
    case Work::Glyphs:
        return "W5_glyphs";
    case Work::Dots:
        return "W6_dots";
    case Work::OneDots:
        return "W7_one_dot_calls";
    }
    return "?";
}

const char* work_title(Work w) {
    switch (w) {
    case Work::Lines:
        return "W1 lines";
    case Work::Rects:
        return "W2 rectangles";
    case Work::FullFills:
        return "W3 full fills";
    case Work::Circles:
        return "W4 filled circles";
    case Work::Glyphs:
        return "W5 20-glyph texts";
    case Work::Dots:
        return "W6 1000-dot lists";
    case Work::OneDots:
        return "W7 one-dot calls";
    }
    return "?";
}

// The unit here must match what Workloads::units counts for the same workload, since a per-unit
// figure pairs the two.
const char* unit_name(Work w) {
    switch (w) {
    case Work::Lines:
        return "line pixel";
    case Work::Rects:
        return "rectangle";
    case Work::FullFills:
        return "full fill";
    case Work::Circles:
        return "span";
    case Work::Glyphs:
        return "glyph";
    case Work::Dots:
    case Work::OneDots:
        return "dot";
    }
    return "?";
}

const char* mode_name(Mode m) {
    return m == Mode::Or ? "OR" : "XOR";
}

// Only the low four bits of the colour count, which keeps the table index within 0 to 15.
uint8_t planes_of(uint8_t colour) {
    return state::kPlaneMaskTable[colour & 15];
}

// Segment numbers count 16-byte paragraphs, so a difference of 0x800 shifted left by 4 is the
// 0x8000 bytes of kPlaneStride.
static_assert(kPlaneStride == (kPlaneSegment[1] - kPlaneSegment[0]) << 4 &&
              kPlaneStride == (kPlaneSegment[2] - kPlaneSegment[1]) << 4);

// Allocates one page more than the three planes need, so that the start can slide forward to the
// wanted page offset and the last plane still fits: (98304 + 4096) / 8 = 12800 words, all zero.
PlaneMemory::PlaneMemory(const uint8_t* like) : block_((3 * size_t(kPlaneStride) + 4096) / 8) {
    const uintptr_t page = 4096, want = reinterpret_cast<uintptr_t>(like) % page / 8 * 8;
    const uintptr_t at = reinterpret_cast<uintptr_t>(block_.data()) % page;
    // Adding a page before the subtraction keeps it from going below zero. With want = 288 and at
    // = 16 the step is 272 bytes, or 34 words; it is at most 4088 bytes.
    base_ = block_.data() + (want + page - at) % page / 8;
}

std::vector<uint8_t> PlaneMemory::visible() const {
    std::vector<uint8_t> v(3 * size_t(kPlaneVisibleBytes));
    // Packs the planes: the source advances by 32768 bytes a plane and the copy by 32000, dropping
    // the 768 bytes after each visible part.
    for (unsigned k = 0; k < 3; ++k)
        std::memcpy(v.data() + k * kPlaneVisibleBytes, base_ + k * (kPlaneStride / 8),
                    kPlaneVisibleBytes);
    return v;
}

size_t Workloads::primitives(Work w) const {
    switch (w) {
    case Work::Lines:
        return lines.size();
    case Work::Rects:
        return rects.size();
    case Work::FullFills:
        return fills.size();
    case Work::Circles:
        return circles.size();
    case Work::Glyphs:
        return texts.size();
    case Work::Dots:
        return dots.size();
    case Work::OneDots:
        return one_dot_lists * kDotsPerList;
    }
    return 0;
}

// Where primitives counts calls, this counts the work in them: a line of 7 pixels is one primitive
// and 7 units. Rectangles and full fills are one unit each and take the default.
int64_t Workloads::units(Work w) const {
    switch (w) {
    case Work::Lines:
        return line_pixels;
    case Work::Circles:
        return circle_spans;
    case Work::Glyphs:
        return int64_t(texts.size()) * kTextLength;
    case Work::Dots:
        return int64_t(dots.size()) * kDotsPerList;
    case Work::OneDots:
        return int64_t(one_dot_lists) * kDotsPerList;
    default:
        return int64_t(primitives(w));
    }
}

// The divisor must be at least 1. Counts round down, so one above 100 leaves no dot lists. The
// order of the draws within a primitive is part of the sequence: swapping two of them changes
// every workload built from that stream.
Workloads make_workloads(uint64_t seed, int divisor) {
    Workloads w;
    // Each workload draws from its own stream, so that a reduced run is a prefix of the full one.
    Rng lines{seed ^ 1}, rects{seed ^ 2}, fills{seed ^ 3}, circles{seed ^ 4}, texts{seed ^ 5},
        dots{seed ^ 6};
    // Colour 0 is never drawn; the range is 1 to 7, both included.
    auto colour = [](Rng& r) { return uint8_t(r.range(1, 7)); };
    auto x = [](Rng& r) { return int16_t(r.range(0, kWidth - 1)); };
    auto y = [](Rng& r) { return int16_t(r.range(0, kHeight - 1)); };

    for (int i = 0; i < 10000 / divisor; ++i) {
        Segment s;
        s.x1 = x(lines), s.y1 = y(lines), s.x2 = x(lines), s.y2 = y(lines);
        s.colour = colour(lines);
        w.lines.push_back(s);
        const int dx = std::abs(s.x2 - s.x1), dy = std::abs(s.y2 - s.y1);
        // Counts one pixel per step of the longer axis, plus the starting one: from (10, 5) to (4,
        // 8) dx is 6 and dy 3, which gives 7.
        w.line_pixels += (dx > dy ? dx : dy) + 1;
    }
    for (int i = 0; i < 10000 / divisor; ++i) {
        int16_t ax = x(rects), ay = y(rects), bx = x(rects), by = y(rects);
        Segment s;
        // Orders the corners so that x2 - x1 + 1 and y2 - y1 + 1 are at least 1 for the engines;
        // equal coordinates give a side of one pixel.
        s.x1 = ax < bx ? ax : bx, s.x2 = ax < bx ? bx : ax;
        s.y1 = ay < by ? ay : by, s.y2 = ay < by ? by : ay;
        s.colour = colour(rects);
        w.rects.push_back(s);
    }
    for (int i = 0; i < 1000 / divisor; ++i)
        w.fills.push_back(colour(fills));
    for (int i = 0; i < 2000 / divisor; ++i) {
        Circle c;
        c.x = x(circles), c.y = y(circles), c.r = int16_t(circles.range(1, 60));
        c.colour = colour(circles);
        w.circles.push_back(c);
        // A radius of 1 adds 4 spans and one of 60 adds 122. Parts off the screen are counted too,
        // as the centre may lie at an edge.
        w.circle_spans += 2 * c.r + 2;
    }
    for (int i = 0; i < 1000 / divisor; ++i) {
        // The last cell must end left of the window's last column: x + 8 * 20 <= 639.
        TextRun t;
        t.x = int16_t(8 * texts.range(0, 59) + (i % 2 == 0 ? 0 : texts.range(1, 7)));
        // A baseline of 7 or more keeps the top row of the 8-pixel cell, at y - 7, on the screen.
        t.y = int16_t(texts.range(7, kHeight - 1));
        t.colour = colour(texts);
        for (uint8_t& c : t.codes)
            c = uint8_t(texts.range(0x20, 0x7E));
        w.texts.push_back(t);
    }
    for (int i = 0; i < 100 / divisor; ++i) {
        DotList d;
        d.colour = colour(dots);
        const int16_t x0 = x(dots), y0 = y(dots);
        d.xy = {x0, y0};
        // Coordinates are pushed in pairs, so the list ends at exactly 2000 values. A rejected
        // point uses up its draws but adds nothing; later points may repeat one another, only not
        // the first.
        while (d.xy.size() < 2 * size_t(kDotsPerList)) {
            const int16_t px = x(dots), py = y(dots);
            if (px == x0 && py == y0) continue; // an offset (0, 0) would end the list
            d.xy.push_back(px);
            d.xy.push_back(py);
        }
        w.dots.push_back(std::move(d));
    }
    // At full size 10 of the 100 lists are reused, 10,000 single-dot calls; with a divisor of 50
    // only 2 lists exist and both are taken.
    w.one_dot_lists = w.dots.size() < 10 ? w.dots.size() : 10;
    return w;
}

} // namespace pc98::bench
