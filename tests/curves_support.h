// Test helpers of the curves tests: a writer table that records the raster_line calls it gets
// (and passes them on to the OR writers), and a WorkBuffer guard.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "pc98gfx/entries.h"
#include "raster/writers.h"
#include "support/driver_fixture.h"

// Sets the zoom factor and ends the test when that failed.
#define CURVES_USE_ZOOM(z)                                                                         \
    do {                                                                                           \
        use_zoom(z);                                                                               \
        if (HasFatalFailure()) return;                                                             \
    } while (0)

namespace pc98::testing {

struct LineCall {
    int16_t x1, y1, x2, y2;
    friend bool operator==(const LineCall&, const LineCall&) = default;
};

inline std::vector<LineCall>& recorded_lines() {
    static std::vector<LineCall> calls;
    return calls;
}

inline const Writers& recording_writers() {
    static const Writers table = [] {
        Writers w = kOrWriters;
        w.raster_line = [](DriverState& st, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
            recorded_lines().push_back({x1, y1, x2, y2});
            kOrWriters.raster_line(st, x1, y1, x2, y2);
        };
        // A list of row pairs (fill_circle's span lists) stands for the raster_line calls of
        // the line_abs calls it replaces, rows off the screen left out; a one-pixel span is what
        // line_abs draws by put_point.
        w.raster_span_pairs = [](DriverState& st, const SpanPair* pairs, uint16_t n) {
            for (uint16_t i = 0; i < n; ++i)
                for (const int16_t y : {pairs[i].y1, pairs[i].y2})
                    if (pairs[i].x1 != pairs[i].x2 && y >= 0 && y <= ScreenMaxY)
                        recorded_lines().push_back({pairs[i].x1, y, pairs[i].x2, y});
            kOrWriters.raster_span_pairs(st, pairs, n);
        };
#if !defined(PC98_SMALL_CODE)
        // The rows of a circle at zoom 1 the same way, each span cut to the box.
        w.raster_circle_rows = [](DriverState& st, const CircleRowSpans& c) {
            for (int32_t i = 0; i < c.count; ++i)
                for (const int32_t y : {c.y + c.t0 + i, c.y - c.t0 - i}) {
                    const int32_t x1 = std::max<int32_t>(c.x - c.half[i], c.x1);
                    const int32_t x2 = std::min<int32_t>(c.x + c.half[i], c.x2);
                    if (x1 < x2 && y >= c.y1 && y <= c.y2)
                        recorded_lines().push_back(
                            {int16_t(x1), int16_t(y), int16_t(x2), int16_t(y)});
                }
            kOrWriters.raster_circle_rows(st, c);
        };
#endif
        return w;
    }();
    return table;
}

class CurvesFixture : public DriverFixture {
  protected:
    static constexpr uint16_t kWorkSeg = 0x5000;

    CurvesFixture() {
        recorded_lines().clear();
        whole_screen();
    }

    void record_lines() { st.writers = &recording_writers(); }
    // Zoom factor z through set_zoom, with a ScaleTable block of 32768 entries at 6000:0000.
    // Call through CURVES_USE_ZOOM.
    void use_zoom(uint16_t z) {
        st.ScaleTable = 0x6000;
        st.scale_table_entries = 32768;
        set_zoom(st, z);
        ASSERT_EQ(st.ZoomFactor, z);
        ASSERT_EQ(st.ScaleTableZoom, z);
    }
    void clear_planes() {
        for (unsigned k = 0; k < 3; ++k)
            std::fill(plane_bytes(k), plane_bytes(k) + 32000, 0);
    }
    void use_xor() { select_writers(st, WriteModeId::Xor); }

    // Gives the driver a WorkBuffer and fills it, and the 16 bytes on either side, with a marker.
    void give_marked_work_buffer() {
        give_work_buffer(kWorkSeg);
        for (uint32_t i = 0; i < kWorkBufferBytes + 32; ++i)
            work_byte(int32_t(i) - 16) = 0xA5;
    }
    uint8_t& work_byte(int32_t i) { return memory[(uint32_t(kWorkSeg) << 4) + uint32_t(i)]; }
    // Bytes of the marked area (WorkBuffer and its margins) that differ from the marker.
    int changed_work_bytes(int32_t from, int32_t to) {
        int n = 0;
        for (int32_t i = from; i < to; ++i)
            n += work_byte(i) != 0xA5;
        return n;
    }
};

} // namespace pc98::testing
