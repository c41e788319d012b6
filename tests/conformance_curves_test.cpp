// Conformance cases of the curve entries found by review: each case pins a behaviour that an
// earlier version of the code got wrong.
#include <cstdint>

#include <gtest/gtest.h>

#include "curves/curves.h"
#include "curves_support.h"

namespace pc98 {
namespace {

using testing::recorded_lines;

class CurvesConformance : public testing::CurvesFixture {
  protected:
    CurvesConformance() { give_marked_work_buffer(); }
    // Row i of the SpanBuffer as the WorkBuffer holds it: two little-endian signed words.
    std::pair<int, int> work_row(int i) {
        auto word = [&](int b) { return int16_t(work_byte(b) | work_byte(b + 1) << 8); };
        return {word(4 * i), word(4 * i + 2)};
    }
};

// An inverted window (xmin > xmax) still gets its SpanBuffer rows reset and its points added in
// the WorkBuffer, as for any window; nothing reaches the screen. The wide arc's line loop calls
// line_abs for each row that passes its window test, which moves CurrentPosition although the
// inverted window lets nothing through.
TEST_F(CurvesConformance, InvertedColumnsStillFillTheSpanBuffer) {
    st.ClipWindow = {53, 0, 50, 399};
    st.CurrentPosition = {7, 9};
    record_lines();
    wide_arc(st, 100, 100, -100, 100, 100, 300, 100, 5);
    EXPECT_EQ(work_row(0), std::make_pair(52, 51)); // the empty pair (xmax + 2, xmin - 2)
    EXPECT_EQ(work_row(100), std::make_pair(-4, 51));
    EXPECT_EQ(work_row(191), std::make_pair(50, 59));
    EXPECT_EQ(work_row(399), std::make_pair(52, 51));
    EXPECT_EQ(changed_work_bytes(400 * 4, 16384 + 16), 0);
    EXPECT_EQ(st.CurrentPosition, (Point16{59, 191})); // (right end, y) of the last row passed
    EXPECT_TRUE(recorded_lines().empty());

    // A general filled wide line: here the untouched rows hold (102, 298), which would look like
    // spans; neither they nor the rows with points are drawn.
    st.ClipWindow = {300, 0, 100, 399};
    wide_line_abs(st, 0, 50, 400, 80, 9, 1);
    EXPECT_EQ(work_row(0), std::make_pair(102, 298));
    EXPECT_EQ(work_row(46), std::make_pair(0, 298));
    EXPECT_EQ(work_row(84), std::make_pair(102, 400));
    EXPECT_EQ(st.CurrentPosition, (Point16{400, 80}));
    EXPECT_TRUE(recorded_lines().empty());
    EXPECT_TRUE(set_pixels(0).empty());
}

} // namespace
} // namespace pc98
