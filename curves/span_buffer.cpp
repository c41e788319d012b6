// The SpanBuffer: per-row left and right ends in the WorkBuffer, and its two drawing loops.
#include "curves/curves.h"
#include "pc98gfx/entries.h"
#include "raster/line_walk.h"
#include "raster/writers.h"

namespace pc98::curves {

namespace {

int16_t clamp16(int32_t v) {
    return v < -32768 ? int16_t(-32768) : v > 32767 ? int16_t(32767) : int16_t(v);
}

int16_t load16(MemPtr p) {
    return wrap16(int32_t(p[0]) | int32_t(p[1]) << 8);
}
void store16(MemPtr p, int16_t v) {
    p[0] = uint8_t(uint16_t(v));
    p[1] = uint8_t(uint16_t(v) >> 8);
}

// Byte 0 of the WorkBuffer in platform memory, or null when the driver holds none (or, which
// DOS never hands out, one that would run past the end of the address space).
MemPtr work_buffer_bytes(const DriverState& st) {
    if (st.platform == nullptr || st.WorkBuffer.seg == 0) return nullptr;
    const uint32_t base = linear(st.WorkBuffer);
    if (base + kWorkBufferBytes > kAddressSpaceSize) return nullptr;
    return far_bytes(*st.platform, st.WorkBuffer);
}

// The x-major edge from (ax, ay) to (bx, by) (ax < bx, adx > ady > 0, sy the direction of its
// rows), over its rows m_lo..m_hi only (0 <= m_lo <= m_hi <= ady). Row m of the walk (y = ay + sy
// m) holds the steps from its first to the one before the next row's first, so only its two end
// columns can widen the row's left and right ends. One row costs the same whatever its run: a
// nearly horizontal edge across many screens costs its held rows, not its columns.
void add_row_runs(SpanBuffer& sb, int32_t ax, int32_t ay, int32_t bx, int32_t sy, int32_t adx,
                  int32_t ady, int32_t m_lo, int32_t m_hi) {
    // Row m >= 1 starts at step floor(adx (2m - 1) / (2 ady)) + 1 (LineStepper::first_step), so
    // row m ends at step q = floor(adx (2m + 1) / (2 ady)), kept as quotient and remainder and
    // advanced by 2 adx / (2 ady) from row to row.
    const int32_t d = 2 * ady;
    const int32_t q_step = adx / ady, r_step = 2 * (adx - q_step * ady);
    const raster::LineStepper s(adx, ady);
    int32_t start = m_lo == 0 ? ax : ax + s.first_step(m_lo);
    const int64_t n = int64_t(adx) * (2 * m_lo + 1);
    int32_t q = int32_t(n / d), r = int32_t(n % d);
    for (int32_t m = m_lo; m <= m_hi; ++m) {
        const int32_t end = m == ady ? bx : ax + q;
        const int32_t y = ay + sy * m;
        span_buffer_add(sb, start, y);
        span_buffer_add(sb, end, y);
        start = end + 1;
        q += q_step;
        r += r_step;
        if (r >= d) {
            r -= d;
            ++q;
        }
    }
}

} // namespace

int32_t span_last_row(const DriverState& st) {
    const int32_t on_screen = int32_t(st.ClipWindow.ymin) + ScreenMaxY - st.Origin.y;
    return on_screen < st.ClipWindow.ymax ? on_screen : st.ClipWindow.ymax;
}

void span_buffer_reset(const DriverState& st, SpanBuffer& sb, int32_t last_row) {
    const Window16& w = st.ClipWindow;
    sb = SpanBuffer{};
    sb.rows = work_buffer_bytes(st);
    // Without a WorkBuffer nothing is held, so the SpanBuffer paths write nowhere and draw
    // nothing. An inverted window (xmin > xmax) still gets its rows reset and its points added,
    // as for any window; its empty pair need not be empty (left end below right end), so the
    // screen loop draws nothing for it and the line loop's own window test skips such rows.
    if (sb.rows == nullptr) return;
    // Rows above the screen are never held: with a negative Origin.y the first rows of the window
    // land above screen row 0 at every zoom factor, so the buffer starts at the first row that
    // lands on row 0. Together with SpanLastRow this holds at most 400 rows; the 4096-row limit
    // of the WorkBuffer is kept as well, for safety.
    int32_t first = w.ymin;
    if (st.Origin.y < 0) first -= st.Origin.y;
    int32_t last = last_row;
    if (last > first + (kSpanMaxRows - 1)) last = first + (kSpanMaxRows - 1);
    if (last < first) return;      // an empty row range: nothing is reset, nothing drawn
    sb.first_row = int16_t(first); // first <= last <= clip ymax, so both fit a word
    sb.last_row = int16_t(last);
    sb.row_count = uint16_t(last - first + 1);
    // The empty pair (clip xmax + 2, clip xmin - 2), kept inside the 16-bit range. A point never
    // lies beyond 32767 or below -32768, so the clamped pair gives the same row ends as the
    // unclamped one, and an untouched row keeps left end > right end whatever the window.
    sb.empty_left = clamp16(int32_t(w.xmax) + 2);
    sb.empty_right = clamp16(int32_t(w.xmin) - 2);
    for (uint16_t i = 0; i < sb.row_count; ++i) {
        store16(sb.rows + 4 * i, sb.empty_left);
        store16(sb.rows + 4 * i + 2, sb.empty_right);
    }
}

void span_buffer_add(SpanBuffer& sb, int32_t x, int32_t y) {
    if (sb.row_count == 0 || y < sb.first_row || y > sb.last_row) return;
    const MemPtr row = sb.rows + 4 * uint32_t(y - sb.first_row);
    const int16_t v = clamp16(x);
    if (v < load16(row)) store16(row, v);
    if (v > load16(row + 2)) store16(row + 2, v);
}

SpanRow span_buffer_row(const SpanBuffer& sb, uint16_t i) {
    const MemPtr row = sb.rows + 4 * uint32_t(i);
    return {load16(row), load16(row + 2)};
}

void span_buffer_walk_edge(SpanBuffer& sb, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    // The line walk of the raster writers (a 45-degree edge is walked as a y-major one, which
    // steps at every row), on the true differences (no 16-bit wrap): ends up to 65535 apart walk
    // the true line. Only the rows held keep points, and of a row only its leftmost and
    // rightmost: natively an x-major edge is added as the two ends of each held row's run, and
    // a y-major one is walked over the held rows only (starting with the state it has at the
    // first): what is added is the same.
    if (sb.row_count == 0) return;
    const bool skip = kSkipUnseen && fast_paths();
    const int32_t first = skip ? sb.first_row : INT16_MIN, last = skip ? sb.last_row : INT16_MAX;
    const int32_t adx = x2 > x1 ? int32_t(x2) - x1 : int32_t(x1) - x2;
    const int32_t ady = y2 > y1 ? int32_t(y2) - y1 : int32_t(y1) - y2;
    auto none = [](uint32_t) {};
    if (adx > ady) {
        const bool swap = x1 > x2;
        const int32_t ax = swap ? x2 : x1, ay = swap ? y2 : y1, bx = swap ? x1 : x2;
        const int32_t by = swap ? y1 : y2;
        if (skip) {
            // The held rows as a range of the walk's rows, each added as its run's two ends.
            const int32_t before = ay <= by ? first - ay : ay - last;
            const int32_t through = ay <= by ? last - ay : ay - first;
            if (through < 0 || before > ady) return; // never reaches a held row
            if (ady == 0) {
                span_buffer_add(sb, ax, ay);
                span_buffer_add(sb, bx, ay);
            } else {
                add_row_runs(sb, ax, ay, bx, ay <= by ? 1 : -1, adx, ady, before > 0 ? before : 0,
                             through < ady ? through : ady);
            }
            return;
        }
        raster::walk_line(
            ax, ay, bx, by, ax, bx, [&sb](int32_t x, int32_t y) { span_buffer_add(sb, x, y); },
            none);
    } else {
        const bool swap = y1 > y2;
        raster::walk_line(
            swap ? y2 : y1, swap ? x2 : x1, swap ? y1 : y2, swap ? x1 : x2, first, last,
            [&sb](int32_t y, int32_t x) { span_buffer_add(sb, x, y); }, none);
    }
}

void span_buffer_draw_screen(DriverState& st, const SpanBuffer& sb) {
    // An inverted window (xmin > xmax) draws nothing, like every primitive clipped against it:
    // its untouched rows would look like spans from xmax + 2 to xmin - 2.
    if (st.ClipWindow.xmin > st.ClipWindow.xmax) return;
    // True sums, not wrapped words: a row is skipped or clamped by where it really lies.
    const int32_t ox0 = int32_t(st.Origin.x) - st.ClipWindow.xmin;
    const int32_t oy0 = int32_t(st.Origin.y) - st.ClipWindow.ymin;
    for (uint16_t i = 0; i < sb.row_count; ++i) {
        const SpanRow row = span_buffer_row(sb, i);
        if (row.left > row.right) continue; // untouched
        const int32_t sy = oy0 + sb.first_row + i;
        if (sy < 0 || sy > ScreenMaxY) continue; // never a row off the screen to the writer
        int32_t l = row.left + ox0;
        if (l > ScreenMaxX) continue;
        int32_t r = row.right + ox0;
        if (r < 0) continue;
        if (l < 0) l = 0;
        if (r > ScreenMaxX) r = ScreenMaxX;
        raster_line(st, int16_t(l), int16_t(sy), int16_t(r), int16_t(sy));
    }
}

void span_buffer_draw_lines(DriverState& st, const SpanBuffer& sb) {
    const Window16& w = st.ClipWindow;
    for (uint16_t i = 0; i < sb.row_count; ++i) {
        const SpanRow row = span_buffer_row(sb, i);
        // An untouched row never reaches line_abs, whatever the window (its clamped empty pair
        // can meet the window test when the window spans the whole 16-bit range).
        if (row.left > row.right || row.left > w.xmax || row.right < w.xmin) continue;
        const int16_t y = int16_t(sb.first_row + i);
        line_abs(st, row.left, y, row.right, y);
    }
}

} // namespace pc98::curves
