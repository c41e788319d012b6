// raster_line and raster_dashed_line: straight runs of pixels between two screen pixels, both
// ends included, in the planes of PlaneSelect, combined by the write mode.
//
// raster_line has one path per kind of line: a span written a byte (or wide word) at a time, a
// column run stepping 80 bytes per row, a 45-degree run without an error term, and x-major and
// y-major Bresenham. At an exact midpoint (error term 0) the minor coordinate does not step, so
// the line keeps to the row or column of the end it starts from (the left end of an x-major
// line, the top end of a y-major one).
//
// The ends may lie anywhere in the 16-bit range (the host can set a ClipWindow and Origin that
// map off the screen): pixels off the screen are dropped, the ones on it are exactly those of
// the whole line. Differences are taken in 32 bits, so ends up to 65535 apart are stepped
// without overflow.
#include <array>

#include "raster/line_walk.h"
#include "raster/span.h"
#include "raster/writers.h"

namespace pc98::raster {

namespace {

using detail::FollowMode;
using detail::kRowBytes;
using detail::kScreenColumns;
using detail::kScreenRows;
using detail::on_screen;

// One byte per pixel position: FF lets the pixel through, 00 suppresses it.
constexpr std::array<uint8_t, 4> DashPattern = {0xFF, 0xFF, 0x00, 0x00};
static_assert(DashPattern.size() == 4);

inline int32_t abs32(int32_t v) {
    return v < 0 ? -v : v;
}
template <class T> inline void swap_values(T& a, T& b) {
    T t = a;
    a = b;
    b = t;
}

// The walks of raster/line_walk.h over the screen: the x-major one (x1 <= x2, dx >= dy) over
// the screen's columns, the y-major one (y1 <= y2, dy >= dx) over its rows; no other position
// can be on the screen. plot(x, y) is called at each position in stepping order, skipped(k) as
// in walk_line.
template <class Plot, class Skipped>
void walk_x_major(int32_t x1, int32_t y1, int32_t x2, int32_t y2, Plot&& plot, Skipped&& skipped) {
    walk_line(x1, y1, x2, y2, 0, kScreenColumns - 1, plot, skipped);
}
template <class Plot, class Skipped>
void walk_y_major(int32_t x1, int32_t y1, int32_t x2, int32_t y2, Plot&& plot, Skipped&& skipped) {
    walk_line(
        y1, x1, y2, x2, 0, kScreenRows - 1, [&](int32_t y, int32_t x) { plot(x, y); }, skipped);
}

// The fast x-major and y-major paths below give exactly the pixels of the walks above (the
// stepping rule of the Bresenham paths, midpoint ties included), computed another way: they
// take the rows (x-major) or the pixels (y-major) of a line in an order and in a form that need
// no branch on the error term. Each combines every pixel of the line exactly once into every
// selected plane, and no pixel twice, so the order makes no difference in either mode.

// Where an x-major line's drawing starts: step k (in row `row`, 0 to dy) and the division that
// gives that row's last step (below). A line with both ends on the screen starts at step 0
// (x_major_whole), a longer one at the first step that lands (x_major_landing).
//
// The pixels of one row form a run. With e starting at 2dy - dx and the row stepping when e > 0,
// the first x step of row r (1 <= r <= dy) is s(r) = floor(dx (2r - 1) / 2dy) + 1, so row r
// holds the steps s(r) to s(r + 1) - 1 (row 0 from step 0, row dy up to step dx): row r < dy
// ends at step floor(dx (2r + 1) / 2dy).
struct XMajorFrom {
    int32_t k, row; // the first step drawn and its row (0 to dy)
    // Row `row` ends at step q + floor(remainder / 2dy), the quotient of dx (2 row + 1) / 2dy.
    // The 16-bit image's stepping takes the quotient and remainder of that division
    // (remainder < 2dy); the native kernel any split with remainder below 2^26.
    int32_t q, remainder;
};
inline XMajorFrom x_major_whole(int32_t dx, int32_t dy) {
    if constexpr (!kOneWriterBody) return {0, 0, 0, dx}; // no division for the native kernel
    const int32_t q = dx / (2 * dy);
    return {0, 0, q, dx - q * 2 * dy};
}

#if defined(PC98_SMALL_CODE)
// The 16-bit image's kernels: one AND and one XOR of a word in place combine a run of up to 16
// pixels into a plane, and a y-major line is stepped by the LineStepper. (The native build has
// its own kernels below.)
using RunBits = uint16_t;
constexpr int32_t kRunBytes = sizeof(RunBits), kRunWidth = 8 * kRunBytes;
constexpr RunBits kRunAll = RunBits(~RunBits{0});

// Combines up to 16 pixels of one row into every plane: bit 15 - i of `bits` is pixel i counted
// from the byte at offset (the screen's order, leftmost pixel in the high bit of each byte).
// Bytes whose bits are all 0 keep their value in both modes.
template <class Planes> void put_run(const Planes& planes, uint32_t offset, RunBits bits) {
    const uint16_t m = uint16_t(bits << 8 | bits >> 8); // the first byte at the lower address
    const uint16_t keep = Planes::Op::keep(m);
    for (unsigned k = 0; k < planes.size(); ++k)
        and_xor16(planes.base[k], offset, keep, m);
}

// x-major Bresenham, x1 < x2, dx > dy >= 1, sy = +1 or -1, drawn from step `from.k` (in row
// from.row) to the step of column `last` (in row last_row): every pixel of these steps must lie
// on the screen. The walk keeps floor(dx (2r + 1) / 2dy) as a quotient q and a remainder: from
// one row to the next the numerator grows by 2dx, that is q by dx / dy and the remainder by
// 2dx mod 2dy, with one carry at most. Each run is combined at once: its pixels as one mask of
// a run word, from the byte of its first pixel on, within the row (a run near the right edge
// takes the row's last word). A run is at most dx / dy + 1 pixels long, so it fits such a mask
// when dx / dy <= kRunWidth - 8; longer runs are written as spans.
template <class Planes>
void x_major_line(const Planes planes, int32_t x1, int32_t y1, int32_t last, int32_t last_row,
                  int32_t dx, int32_t dy, int32_t sy, XMajorFrom from) {
    const int32_t denominator = 2 * dy, quotient_step = dx / dy;
    const int32_t remainder_step = 2 * dx - quotient_step * denominator;
    int32_t q = from.q, remainder = from.remainder;
    int32_t row = RowOffsetTable[y1 + sy * from.row];
    const int32_t row_step = sy * kRowBytes;
    int32_t first = x1 + from.k; // the first pixel of the current row's run
    auto run = [&](int32_t last) {
        if (quotient_step > kRunWidth - 8) {
            for (unsigned k = 0; k < planes.size(); ++k)
                detail::span_bytes<FollowMode<typename Planes::Op>>(
                    planes.base[k] + row, uint32_t(first), uint32_t(last));
            return;
        }
        int32_t byte = first >> 3;
        if (byte > kRowBytes - kRunBytes) byte = kRowBytes - kRunBytes;
        const int32_t a = first - 8 * byte, b = last - 8 * byte; // 0 <= a <= b < kRunWidth
        put_run(planes, uint32_t(row + byte),
                RunBits(RunBits(kRunAll >> a) & RunBits(kRunAll << (kRunWidth - 1 - b))));
    };
    // From one row to the next: the next quotient and remainder, the carry taken without a
    // branch (`borrow` is -1 when the remainder stays below the denominator). The last pixel of
    // row r < last_row is step s(r + 1) - 1 = q; row last_row ends at last. One call of run,
    // the last row's end chosen in the loop, keeps the code small.
    for (int32_t r = from.row;; ++r) {
        const int32_t end = r < last_row ? x1 + q : last;
        run(end);
        if (r == last_row) return;
        first = end + 1;
        row += row_step;
        remainder += remainder_step - denominator;
        const int32_t borrow = remainder >> 31;
        remainder += borrow & denominator;
        q += quotient_step + 1 + borrow;
    }
}

// y-major Bresenham, both ends on the screen, y1 < y2, dy > dx >= 1: one pixel per row, the
// column stepped by the LineStepper, the pixel combined into every plane with one AND and one
// XOR in place.
template <class Planes>
void y_major_steps(const Planes planes, int32_t x, int32_t y1, int32_t dx, int32_t dy, int32_t sx) {
    LineStepper s(dy, dx);
    int32_t row = RowOffsetTable[y1];
    for (int32_t n = dy;; --n) {
        const uint8_t m = SingleBitMask[x & 7];
        const uint8_t keep = Planes::Op::keep(m);
        for (unsigned k = 0; k < planes.size(); ++k)
            and_xor(planes.base[k][uint32_t(row + (x >> 3))], keep, m);
        if (n == 0) return;
        row += kRowBytes;
        if (s.step()) x += sx;
    }
}
#else
// The native kernels take the last column of each row of an x-major line, and the place of each
// pixel of a y-major one, from one fixed-point value per line stepped by one addition: the
// quotients floor(n / d) of the stepping rule, for numerators n below 2^27 and divisors
// 2 <= d below 2^17, are exactly (n M) >> 44 with M = ceil(2^44 / d). (n M / 2^44 is n / d plus
// n e / (d 2^44), where e = M d - 2^44 < d; as n e < 2^44 that excess is below 1 / d, and no
// fraction n / d lies closer than 1 / d below the next integer.) So a line costs one division,
// and no error term, carry or branch per row.
constexpr unsigned kFixedBits = 44;
constexpr uint64_t kFixedOne = uint64_t{1} << kFixedBits;
inline uint64_t fixed_reciprocal(int32_t d) {
    return (kFixedOne + uint64_t(d) - 1) / uint64_t(d);
}

// Masks of a 64-bit run word in memory order (pixel i is bit 7 - i % 8 of byte i / 8):
// kRunMasks[64 a + n] holds pixels a to a + n (a < 8, a + n < 64).
static_assert(sizeof(detail::SpanWord) == 8, "the native kernels combine 64-bit words");
constexpr std::array<uint64_t, 8 * 64> kRunMasks = [] {
    std::array<uint64_t, 8 * 64> t{};
    for (uint32_t a = 0; a < 8; ++a)
        for (uint32_t n = 0; a + n < 64; ++n)
            t[64 * a + n] = detail::pixel_mask<uint64_t>(a, a + n);
    return t;
}();
// The longest run combined as one word: a run may start at bit 7 of its first byte. The last
// word of a row starts at byte kLastWordByte.
constexpr int32_t kLongestWordRun = 64 - 7;
constexpr uint32_t kLastWordByte = kRowBytes - 8;

// x-major Bresenham, x1 < x2, dx > dy >= 1, sy = +1 or -1, drawn from step `from.k` (in row
// from.row) to the step of column `last` (in row last_row): every pixel of these steps must lie
// on the screen, so at most 400 rows are drawn. Row from.row + j < last_row ends at step
// from.q + floor((from.remainder + 2dx j) / 2dy) (numerator below 2^27 for dx < 2^16), its last
// column the integer part of a fixed-point value that grows by 2dx M a row. A run is at most
// dx / dy + 1 pixels long. Runs of at most kLongestWordRun pixels are each one mask of a 64-bit
// word from the byte of its first pixel on, combined into every plane; the word is moved left to
// stay in the row where it would reach past its end, which only a line that ends in the row's
// last 8 bytes needs to test (RunForm::kWordsToTheEdge). Longer runs are written as spans.
enum class RunForm { kWords, kWordsToTheEdge, kSpans };
template <RunForm kForm, class Planes>
void x_major_rows(const Planes planes, int32_t x1, int32_t y1, int32_t last, int32_t last_row,
                  int32_t dx, int32_t dy, int32_t sy, XMajorFrom from) {
    using C = FollowMode<typename Planes::Op>;
    const uint64_t m = fixed_reciprocal(2 * dy), step = uint64_t(2 * dx) * m;
    // Row from.row's last column, x1 + from.q, is at or right of its first drawn pixel: >= 0.
    uint64_t end = (uint64_t(x1 + from.q) << kFixedBits) + uint64_t(from.remainder) * m;
    uint32_t row = RowOffsetTable[y1 + sy * from.row];
    const uint32_t row_step = uint32_t(sy * kRowBytes);
    uint32_t first = uint32_t(x1 + from.k); // the first pixel of the current row's run
    auto run = [&](uint32_t last_x) {
        if constexpr (kForm == RunForm::kSpans) {
            for (unsigned k = 0; k < planes.size(); ++k)
                detail::span_bytes<C>(planes.base[k] + row, first, last_x);
        } else {
            // The run's mask from the bit of its first pixel in its byte; moved back into the
            // row, the word starts `back` bytes before that byte (the mask that many bytes on).
            uint32_t byte = first >> 3, back = 0;
            if (kForm == RunForm::kWordsToTheEdge && byte > kLastWordByte)
                back = byte - kLastWordByte, byte = kLastWordByte;
            const uint64_t mask = kRunMasks[64 * (first & 7) + (last_x - first)] << 8 * back;
            for (unsigned k = 0; k < planes.size(); ++k)
                detail::combine_word<C>(planes.base[k] + row + byte, mask);
        }
    };
    auto next_row = [&] {
        const uint32_t last_x = uint32_t(end >> kFixedBits);
        run(last_x);
        first = last_x + 1;
        row += row_step;
        end += step;
    };
    // Two rows a turn, then the row left over when their count is odd, then row last_row.
    int32_t n = last_row - from.row;
    for (; n >= 2; n -= 2) {
        next_row();
        next_row();
    }
    if (n != 0) next_row();
    run(uint32_t(last));
}

// x_major_rows in the planes of `select`, the form of the runs chosen once for the line.
template <class Op>
void x_major_runs(DriverState& st, uint8_t select, int32_t x1, int32_t y1, int32_t last,
                  int32_t last_row, int32_t dx, int32_t dy, int32_t sy, XMajorFrom from) {
    // The values taken by copy: a closure of references would be built from their addresses.
    detail::with_planes<Op>(st, select, [=](const auto& planes) {
        if (dx >= kLongestWordRun * dy) // a run of dx / dy + 1 > kLongestWordRun pixels
            x_major_rows<RunForm::kSpans>(planes, x1, y1, last, last_row, dx, dy, sy, from);
        else if (uint32_t(last) >> 3 > kLastWordByte)
            x_major_rows<RunForm::kWordsToTheEdge>(planes, x1, y1, last, last_row, dx, dy, sy,
                                                   from);
        else
            x_major_rows<RunForm::kWords>(planes, x1, y1, last, last_row, dx, dy, sy, from);
    });
}

// y-major Bresenham, both ends on the screen, y1 < y2, dy > dx >= 1, sx = +1 or -1: one pixel
// per row. After i rows the column has moved k(i) = the least k >= 0 with 2dy k >= 2dx i - dy,
// floor((2dx i + dy - 1) / 2dy) (numerator below 2^20). Pixel i's place counted along the
// screen's pixels, p = 640 (y1 + i) + x1 + sx k(i), is then the integer part of a fixed-point
// value that grows by 640 + sx 2dx M a row (with sx = -1 its fraction is 2^44 - 1 less that of
// k(i), so the integer part is rounded the other way). A row being 80 whole bytes, p / 8 is the
// pixel's byte in the plane and p % 8 its bit column.
template <class Planes>
void y_major_line(const Planes planes, int32_t x1, int32_t y1, int32_t dx, int32_t dy, int32_t sx) {
    static_assert(kScreenColumns == 8 * kRowBytes, "a row is whole bytes");
    const uint64_t m = fixed_reciprocal(2 * dy);
    const uint64_t start = uint64_t(kScreenColumns * y1 + x1) << kFixedBits;
    const uint64_t lead = uint64_t(dy - 1) * m, turn = uint64_t(2 * dx) * m;
    const uint64_t down = uint64_t(kScreenColumns) << kFixedBits;
    uint64_t p = sx > 0 ? start + lead : start + (kFixedOne - 1) - lead;
    const uint64_t step = sx > 0 ? down + turn : down - turn;
    auto plot = [&](uint64_t q) {
        const uint32_t at = uint32_t(q >> kFixedBits);
        planes.put(at >> 3, SingleBitMask[at & 7]);
    };
    // Two pixels a turn (dy + 1 >= 3 in all), the last one alone when their count is odd.
    const uint64_t two = 2 * step;
    int32_t n = (dy + 1) / 2;
    for (; n != 0; --n, p += two) {
        plot(p);
        plot(p + step);
    }
    if (dy % 2 == 0) plot(p);
}
#endif

// n pixels from (x, y), each one row down and sx columns beside the last, in one plane; all on
// the screen.
template <class Op>
void diagonal_plane(PlanePtr base, int32_t x, int32_t y, int32_t sx, int32_t n) {
    int32_t offset = pixel_address(int16_t(x), int16_t(y));
    uint8_t bit = SingleBitMask[x & 7];
    for (; n != 0; --n) {
        Op::apply(base[offset], bit);
        offset += kRowBytes;
        if (sx > 0) {
            bit = uint8_t(bit >> 1);
            if (bit == 0) bit = 0x80, ++offset;
        } else {
            bit = uint8_t(bit << 1);
            if (bit == 0) bit = 0x01, --offset;
        }
    }
}

// Plots one pixel in every selected plane if it is on the screen: the path of lines that reach
// off the screen.
template <class Op> struct CheckedPlot {
    DriverState& st;
    uint8_t select;
    void operator()(int32_t x, int32_t y) const {
        if (!on_screen(x, y)) return;
        const uint16_t offset = pixel_address(int16_t(x), int16_t(y));
        const uint8_t mask = SingleBitMask[x & 7];
        detail::for_each_plane(st, select, [&](PlanePtr base) { Op::apply(base[offset], mask); });
    }
};

#if !defined(PC98_SMALL_CODE)
// An x-major line that reaches off the screen (x1 < x2, dx > dy >= 1), natively: only the steps
// whose pixels land, found in closed form, and those as row runs. The steps on the screen are
// one range: the columns 0..639 are a range of steps, the rows 0..399 a range of rows and so of
// steps (row m >= 1 starts at step floor(dx (2m - 1) / 2dy) + 1; after k steps the row is
// floor((2 dy k + dx - 1) / 2dx)). So a line across many screens costs its rows on the screen.
template <class Op>
void x_major_landing(DriverState& st, uint8_t select, int32_t x1, int32_t y1, int32_t dx,
                     int32_t dy, int32_t sy) {
    const LineStepper s(dx, dy);
    int32_t m_lo = sy > 0 ? -y1 : y1 - (kScreenRows - 1), m_hi = sy > 0 ? kScreenRows - 1 - y1 : y1;
    if (m_lo < 0) m_lo = 0;
    if (m_hi > dy) m_hi = dy;
    if (m_lo > m_hi) return;
    int32_t k0 = m_lo == 0 ? 0 : s.first_step(m_lo);
    int32_t k1 = m_hi == dy ? dx : s.first_step(m_hi + 1) - 1;
    if (k0 < -x1) k0 = -x1;
    if (k1 > kScreenColumns - 1 - x1) k1 = kScreenColumns - 1 - x1;
    if (k0 > k1) return;
    auto row_of = [&](int32_t k) {
        return int32_t((2 * int64_t(dy) * k + dx - 1) / (2 * int64_t(dx)));
    };
    const int32_t row = row_of(k0);
    const int64_t n = int64_t(dx) * (2 * row + 1);
    const XMajorFrom from{k0, row, int32_t(n / (2 * dy)), int32_t(n % (2 * dy))};
    x_major_runs<Op>(st, select, x1, y1, x1 + k1, row_of(k1), dx, dy, sy, from);
}
#endif

} // namespace

template <class Op>
void raster_line_t(DriverState& st, int16_t x1_in, int16_t y1_in, int16_t x2_in, int16_t y2_in) {
    const uint8_t select = uint8_t(st.PlaneSelect & 7);
    if (select == 0) return;
    int32_t x1 = x1_in, y1 = y1_in, x2 = x2_in, y2 = y2_in;

    if (y1 == y2) { // span (also a single pixel)
        // No caller passes a reversed span; ordering it here costs nothing and keeps it safe.
        if (x1 > x2) swap_values(x1, x2);
        if (y1 < 0 || y1 >= kScreenRows) return;
        if (x1 < 0) x1 = 0;
        if (x2 > kScreenColumns - 1) x2 = kScreenColumns - 1;
        if (x1 > x2) return;
        const uint16_t row = RowOffsetTable[y1];
        detail::for_each_plane(st, select, [&](PlanePtr base) {
            detail::span_bytes<FollowMode<Op>>(base + row, uint32_t(x1), uint32_t(x2));
        });
        return;
    }
    if (x1 == x2) { // vertical run; a reversed pair is ordered here likewise
        if (y1 > y2) swap_values(y1, y2);
        if (x1 < 0 || x1 >= kScreenColumns) return;
        if (y1 < 0) y1 = 0;
        if (y2 > kScreenRows - 1) y2 = kScreenRows - 1;
        if (y1 > y2) return;
        const uint16_t offset = pixel_address(int16_t(x1), int16_t(y1));
        const uint8_t mask = SingleBitMask[x1 & 7];
        detail::for_each_plane(st, select, [&](PlanePtr base) {
            detail::column_run<FollowMode<Op>>(base, offset, mask, uint32_t(y2 - y1 + 1));
        });
        return;
    }

    const int32_t dx = abs32(x2 - x1), dy = abs32(y2 - y1);
    if (dx == dy) { // 45-degree run
        if (y2 < y1) swap_values(x1, x2), swap_values(y1, y2);
        const int32_t sx = x2 > x1 ? 1 : -1;
        // The steps t = 0..dy whose pixel (x1 + sx t, y1 + t) is on the screen.
        int32_t first = 0, last = dy;
        if (first < -y1) first = -y1;
        if (last > kScreenRows - 1 - y1) last = kScreenRows - 1 - y1;
        const int32_t xa = sx > 0 ? -x1 : x1 - (kScreenColumns - 1);
        const int32_t xb = sx > 0 ? kScreenColumns - 1 - x1 : x1;
        if (first < xa) first = xa;
        if (last > xb) last = xb;
        if (first > last) return;
        const int32_t x = x1 + sx * first, y = y1 + first;
        detail::for_each_plane(st, select, [&](PlanePtr base) {
            diagonal_plane<Op>(base, x, y, sx, last - first + 1);
        });
        return;
    }

    // With the fast paths off (a test's oracle), every such line takes the walk.
    const bool inside = on_screen(x1, y1) && on_screen(x2, y2) && fast_paths();
    if (dx > dy) { // x-major Bresenham
        if (x1 > x2) swap_values(x1, x2), swap_values(y1, y2);
        const int32_t sy = y1 <= y2 ? 1 : -1;
#if defined(PC98_SMALL_CODE)
        if (inside) {
            detail::with_planes<Op>(st, select, [&](const auto& planes) {
                x_major_line(planes, x1, y1, x2, dy, dx, dy, sy, x_major_whole(dx, dy));
            });
            return;
        }
#else
        if (inside)
            return x_major_runs<Op>(st, select, x1, y1, x2, dy, dx, dy, sy, x_major_whole(dx, dy));
        if (fast_paths()) return x_major_landing<Op>(st, select, x1, y1, dx, dy, sy);
#endif
        walk_x_major(x1, y1, x2, y2, CheckedPlot<Op>{st, select}, [](uint32_t) {});
    } else { // y-major Bresenham
        if (y1 > y2) swap_values(x1, x2), swap_values(y1, y2);
        if (inside) {
            const int32_t sx = x1 <= x2 ? 1 : -1;
            detail::with_planes<Op>(st, select, [=](const auto& planes) {
#if defined(PC98_SMALL_CODE)
                y_major_steps(planes, x1, y1, dx, dy, sx);
#else
                y_major_line(planes, x1, y1, dx, dy, sx);
#endif
            });
        } else {
            walk_y_major(x1, y1, x2, y2, CheckedPlot<Op>{st, select}, [](uint32_t) {});
        }
    }
}

template <class Op>
void raster_dashed_line_t(DriverState& st, int16_t x1_in, int16_t y1_in, int16_t x2_in,
                          int16_t y2_in) {
    const uint8_t select = uint8_t(st.PlaneSelect & 7);
    if (select == 0) return;
    int32_t x1 = x1_in, y1 = y1_in, x2 = x2_in, y2 = y2_in;
    // DashPhase: the pattern index of the next pixel position, afresh for every line.
    uint32_t dash_phase = 0;
    const CheckedPlot<Op> plot{st, select};
    auto dashed = [&](int32_t x, int32_t y) {
        const bool drawn = DashPattern[dash_phase] != 0;
        dash_phase = (dash_phase + 1) & 3;
        if (drawn) plot(x, y);
    };
    auto passed_over = [&](uint32_t k) { dash_phase = (dash_phase + k) & 3; };
    if (abs32(x2 - x1) >= abs32(y2 - y1)) {
        if (x1 > x2) swap_values(x1, x2), swap_values(y1, y2);
        walk_x_major(x1, y1, x2, y2, dashed, passed_over);
    } else {
        if (y1 > y2) swap_values(x1, x2), swap_values(y1, y2);
        walk_y_major(x1, y1, x2, y2, dashed, passed_over);
    }
}

template void raster_line_t<OrOp>(DriverState&, int16_t, int16_t, int16_t, int16_t);
template void raster_line_t<XorOp>(DriverState&, int16_t, int16_t, int16_t, int16_t);
template void raster_dashed_line_t<OrOp>(DriverState&, int16_t, int16_t, int16_t, int16_t);
template void raster_dashed_line_t<XorOp>(DriverState&, int16_t, int16_t, int16_t, int16_t);

} // namespace pc98::raster
