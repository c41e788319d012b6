// The SpanBuffer: reset, add, edge walk, and the zoom-1 screen loop.
#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <random>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "curves/curves.h"
#include "curves_support.h"
#include "support/plain_paths.h"

namespace pc98 {
namespace {

using curves::SpanBuffer;
using curves::SpanRow;
using testing::LineCall;
using testing::recorded_lines;

class SpanBufferTest : public testing::CurvesFixture {
  protected:
    SpanBufferTest() { give_marked_work_buffer(); }
    SpanBuffer sb;
    void reset() { curves::span_buffer_reset(st, sb, curves::span_last_row(st)); }
    SpanRow row_of(int y) { return curves::span_buffer_row(sb, uint16_t(y - sb.first_row)); }
    // Rows with points, as (y, left, right).
    std::vector<std::tuple<int, int, int>> used_rows() {
        std::vector<std::tuple<int, int, int>> out;
        for (uint16_t i = 0; i < sb.row_count; ++i) {
            const SpanRow r = curves::span_buffer_row(sb, i);
            if (r.left <= r.right) out.push_back({sb.first_row + i, r.left, r.right});
        }
        return out;
    }
};

TEST_F(SpanBufferTest, ResetHoldsTheWindowRowsOnTheScreenAsEmptyPairs) {
    st.ClipWindow = {10, 100, 500, 300};
    reset();
    EXPECT_EQ(sb.first_row, 100);
    EXPECT_EQ(sb.row_count, 201); // rows 100 to 300
    EXPECT_EQ(row_of(100).left, 502);
    EXPECT_EQ(row_of(300).right, 8);
    // 4 bytes per row from byte 0; nothing beyond the last row and nothing before byte 0 changes.
    EXPECT_EQ(work_byte(0), 502 & 0xFF);
    EXPECT_EQ(changed_work_bytes(-16, 0), 0);
    EXPECT_EQ(changed_work_bytes(201 * 4, 16384 + 16), 0);

    // SpanLastRow is bounded by the screen's last row at zoom 1: ymin + 399 - Origin.y.
    st.ClipWindow = {0, 100, 639, 2000};
    st.Origin = {0, 50};
    EXPECT_EQ(curves::span_last_row(st), 100 + 399 - 50);
}

TEST_F(SpanBufferTest, AddWidensRowsAndKeepsTheEmptyEnds) {
    st.ClipWindow = {0, 0, 100, 50};
    reset();
    curves::span_buffer_add(sb, 40, 5);
    curves::span_buffer_add(sb, 30, 5);
    curves::span_buffer_add(sb, 35, 5);
    EXPECT_EQ(row_of(5).left, 30);
    EXPECT_EQ(row_of(5).right, 40);
    // Points beyond the empty ends leave those ends in place (each end is tested by itself).
    curves::span_buffer_add(sb, 200, 6);
    EXPECT_EQ(row_of(6).left, 102);
    EXPECT_EQ(row_of(6).right, 200);
    curves::span_buffer_add(sb, -50, 7);
    EXPECT_EQ(row_of(7).left, -50);
    EXPECT_EQ(row_of(7).right, -2);
    // Rows outside the held range are ignored, and so nothing is written for them.
    curves::span_buffer_add(sb, 10, -1);
    curves::span_buffer_add(sb, 10, 51);
    EXPECT_EQ(used_rows().size(), 3u);
    EXPECT_EQ(changed_work_bytes(51 * 4, 16384 + 16), 0);
}

struct WalkCase {
    const char* name;
    int16_t x1, y1, x2, y2;
    std::vector<std::tuple<int, int, int>> rows;
};

class SpanBufferWalk : public SpanBufferTest, public ::testing::WithParamInterface<WalkCase> {};

TEST_P(SpanBufferWalk, AddsTheDigitalLineInEitherDirection) {
    const WalkCase& c = GetParam();
    st.ClipWindow = {-20, -20, 100, 100};
    reset();
    curves::span_buffer_walk_edge(sb, c.x1, c.y1, c.x2, c.y2);
    EXPECT_EQ(used_rows(), c.rows);
    reset();
    curves::span_buffer_walk_edge(sb, c.x2, c.y2, c.x1, c.y1);
    EXPECT_EQ(used_rows(), c.rows);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SpanBufferWalk,
    ::testing::Values(
        // x-major: (0,0) (1,0) (2,1) (3,1) (4,2); the tie e = 0 makes no minor step.
        WalkCase{"XMajor", 0, 0, 4, 2, {{0, 0, 1}, {1, 2, 3}, {2, 4, 4}}},
        // y-major, falling to the left.
        WalkCase{"YMajor", 2, 0, 0, 4, {{0, 2, 2}, {1, 2, 2}, {2, 1, 1}, {3, 1, 1}, {4, 0, 0}}},
        WalkCase{"Diagonal", 3, 0, 0, 3, {{0, 3, 3}, {1, 2, 2}, {2, 1, 1}, {3, 0, 0}}},
        WalkCase{"SinglePoint", 7, 9, 7, 9, {{9, 7, 7}}},
        WalkCase{"Horizontal", 5, 1, -3, 1, {{1, -3, 5}}}),
    [](const auto& info) { return std::string(info.param.name); });

// A row that received no point is never drawn, also when the window spans the whole 16-bit range
// and the empty pair (xmax + 2, xmin - 2) does not fit a word.
TEST_F(SpanBufferTest, UntouchedRowsStayEmptyForTheWidestWindow) {
    st.ClipWindow = {-32768, 0, 32767, 399};
    reset();
    EXPECT_GT(row_of(0).left, row_of(0).right);
    curves::span_buffer_add(sb, 32767, 3);
    curves::span_buffer_add(sb, -32768, 4);
    EXPECT_EQ(used_rows(),
              (std::vector<std::tuple<int, int, int>>{{3, 32767, 32767}, {4, -32768, -32768}}));
    // Points beyond the 16-bit range widen the row to the plane's edge.
    curves::span_buffer_add(sb, 40000, 5);
    EXPECT_EQ(row_of(5).right, 32767);
    // Only row 4 reaches the screen (column -32768 lands on column 0).
    record_lines();
    curves::span_buffer_draw_screen(st, sb);
    EXPECT_EQ(recorded_lines(), (std::vector<LineCall>{{0, 4, 0, 4}}));

    // The clamped empty pair (32767, -32768) meets the window test of the line loop here; the
    // rows must still not be drawn (a drawn row would move CurrentPosition).
    reset();
    st.CurrentPosition = {7, 7};
    curves::span_buffer_draw_lines(st, sb);
    EXPECT_EQ(st.CurrentPosition, (Point16{7, 7}));
}

struct NothingHeld {
    const char* name;
    bool work_buffer;
    Window16 window;
    Point16 origin;
};

class SpanBufferNothing : public SpanBufferTest,
                          public ::testing::WithParamInterface<NothingHeld> {};

// Without a WorkBuffer and for an empty row range (inverted rows among them), nothing is held: the
// WorkBuffer is not written, points are ignored and no row is drawn.
TEST_P(SpanBufferNothing, HoldsNoRowAndWritesNothing) {
    const NothingHeld& c = GetParam();
    if (!c.work_buffer) {
        st.WorkBuffer = {0, 0};
        st.WorkBufferUpper = {kWorkBufferUpperOffset, 0};
    }
    st.ClipWindow = c.window;
    st.Origin = c.origin;
    reset();
    EXPECT_EQ(sb.row_count, 0);
    curves::span_buffer_walk_edge(sb, 0, 0, 50, 50);
    record_lines();
    curves::span_buffer_draw_screen(st, sb);
    curves::span_buffer_draw_lines(st, sb);
    EXPECT_TRUE(recorded_lines().empty());
    EXPECT_EQ(changed_work_bytes(-16, 16384 + 16), 0);
    EXPECT_EQ(memory[0], 0); // a null WorkBuffer segment is never written through
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SpanBufferNothing,
    ::testing::Values(NothingHeld{"NoWorkBuffer", false, {0, 0, 639, 399}, {0, 0}},
                      // Origin.y below the screen's last row: SpanLastRow < ymin.
                      NothingHeld{"OriginBelowScreen", true, {0, 0, 639, 399}, {0, 400}},
                      NothingHeld{"InvertedRows", true, {0, 300, 639, 100}, {0, 0}},
                      // The window's rows all land above the screen.
                      NothingHeld{"RowsAboveScreen", true, {0, 0, 639, 99}, {0, -100}}),
    [](const auto& info) { return std::string(info.param.name); });

// Row ranges of more than 4096 rows: with Origin.y = -5000 the window's rows 0 to 5399 pass
// SpanLastRow, but only rows 5000 to 5399 land on the screen; only they are held (400 rows, well
// inside the WorkBuffer) and they land on screen rows 0 to 399.
TEST_F(SpanBufferTest, OnlyRowsThatLandOnTheScreenAreHeld) {
    st.ClipWindow = {0, 0, 639, 32767};
    st.Origin = {0, -5000};
    reset();
    EXPECT_EQ(sb.first_row, 5000);
    EXPECT_EQ(sb.row_count, 400);
    EXPECT_EQ(changed_work_bytes(400 * 4, 16384 + 16), 0);
    curves::span_buffer_walk_edge(sb, 10, 4990, 10, 5010);
    curves::span_buffer_walk_edge(sb, 20, 5390, 20, 5410);
    record_lines();
    curves::span_buffer_draw_screen(st, sb);
    ASSERT_EQ(recorded_lines().size(), 11u + 10u);
    for (const LineCall& c : recorded_lines()) {
        EXPECT_GE(c.y1, 0);
        EXPECT_LE(c.y1, 399);
    }
    EXPECT_EQ(recorded_lines().front(), (LineCall{10, 0, 10, 0}));
    EXPECT_EQ(recorded_lines().back(), (LineCall{20, 399, 20, 399}));
}

// Rows land at zoom-1 positions (x - xmin + Origin.x, y - ymin + Origin.y) whatever the zoom
// factor, clamped to columns 0..639.
TEST_F(SpanBufferTest, DrawScreenPlacesRowsAtZoomOnePositions) {
    st.ClipWindow = {0, 100, 639, 300};
    st.ZoomFactor = 2; // not read by this path (no ScaleTable is needed)
    reset();
    EXPECT_EQ(sb.row_count, 201);
    curves::span_buffer_walk_edge(sb, 5, 100, 9, 100);
    curves::span_buffer_walk_edge(sb, -50, 101, 700, 101); // clamped to the screen's columns
    curves::span_buffer_walk_edge(sb, -30, 102, -10, 102); // left of column 0: skipped
    curves::span_buffer_walk_edge(sb, 640, 103, 650, 103); // right of column 639: skipped
    curves::span_buffer_walk_edge(sb, 20, 300, 30, 300);
    record_lines();
    curves::span_buffer_draw_screen(st, sb);
    EXPECT_EQ(recorded_lines(),
              (std::vector<LineCall>{{5, 0, 9, 0}, {0, 1, 639, 1}, {20, 200, 30, 200}}));
}

// The column tests use the true sums of the row ends and Origin.x - xmin, not 16-bit words.
TEST_F(SpanBufferTest, DrawScreenComparesTrueSums) {
    st.ClipWindow = {-32768, 0, 32767, 399};
    st.Origin = {600, 0};
    reset();
    curves::span_buffer_add(sb, -32768, 0); // l = 600
    curves::span_buffer_add(sb, 32767, 0);  // r = 66135 (599 as a word): clamped to 639
    record_lines();
    curves::span_buffer_draw_screen(st, sb);
    st.ClipWindow = {32000, 0, 32767, 399};
    st.Origin = {0, 0};
    reset();
    curves::span_buffer_add(sb, -32768, 1); // l = -64768 (768 as a word): clamped to 0
    curves::span_buffer_add(sb, 32767, 1);  // r = 767: clamped to 639
    curves::span_buffer_draw_screen(st, sb);
    EXPECT_EQ(recorded_lines(), (std::vector<LineCall>{{600, 0, 639, 0}, {0, 1, 639, 1}}));
}

// The edge walk skips the steps before the first held row and after the last: the rows it
// leaves are those of the whole walk, for edges of every slope and direction that start and end
// above, inside and below the ten rows held, ties of the error term included.
TEST_F(SpanBufferTest, EdgeWalkSkippingUnheldRowsAddsTheSamePoints) {
    if constexpr (!curves::kSkipUnseen)
        GTEST_SKIP() << "the edge walk skips no rows with the 16-bit image's code choices: both "
                        "walks take the one path";
    st.ClipWindow = {-200, 0, 200, 9};
    std::mt19937 rng(77);
    for (int i = 0; i < 20000; ++i) {
        auto c = [&](int lo, int hi) { return int16_t(lo + int(rng() % unsigned(hi - lo + 1))); };
        const int16_t x1 = c(-120, 120), y1 = c(-60, 70), x2 = c(-120, 120), y2 = c(-60, 70);
        reset();
        {
            PlainPaths plain;
            curves::span_buffer_walk_edge(sb, x1, y1, x2, y2);
        }
        const auto want = used_rows();
        reset();
        curves::span_buffer_walk_edge(sb, x1, y1, x2, y2);
        ASSERT_EQ(used_rows(), want) << x1 << "," << y1 << " - " << x2 << "," << y2;
    }
}

// Natively an x-major edge is added as the two ends of each held row's run, and a y-major one
// over the held rows only. Against the whole walk: edges across fifty screens, slopes of 1/1000
// and 1000, one row, runs split by ties, ends at the word's limits, over held rows at the top
// and the bottom of the word and far from both ends of the edge; then random long edges.
TEST_F(SpanBufferTest, EdgesAcrossManyScreensKeepTheRowsOfTheWholeWalk) {
    if constexpr (!curves::kSkipUnseen)
        GTEST_SKIP() << "the edge walk skips no rows with the 16-bit image's code choices: both "
                        "walks take the one path";
    struct Edge {
        int16_t x1, y1, x2, y2;
    };
    const Edge edges[] = {
        {-16000, 0, 16000, 32},
        {16000, 32, -16000, 0},
        {-32768, 399, 32767, 330},
        {-32768, -32768, 32767, 32767},
        {32767, -32768, -32768, 32767},
        {-32000, 5, 32000, 5},
        {-1000, 200, 1000, 202},
        {0, 0, 1000, 1},
        {0, 1, 1000, 0},
        {-20, 100, 20, 101},
        {-5, 100, 6, 111},
        {3, -32768, 4, 32767},
        {-32768, 200, 32767, 264},
        {100, 7, 30100, 37},
        {-16000, 399, 16000, 400},
    };
    struct Held {
        Window16 window;
        Point16 origin;
    };
    const Held views[] = {
        {{-32768, -32768, 32767, 32767}, {0, 0}},           // rows -32768..-32369
        {{-32768, -32768, 32767, 32767}, {0, -32368}},      // rows -400..-1
        {{-16000, -16000, 16639, 16399}, {-16000, -16000}}, // rows 0..399
        {{-200, 195, 200, 204}, {0, 0}},                    // rows 195..204
        {{-32768, 32500, 32767, 32767}, {0, 0}},            // rows 32500..32767
    };
    std::mt19937 rng(2026);
    auto c = [&](int lo, int hi) { return int16_t(lo + int(rng() % unsigned(hi - lo + 1))); };
    for (const Held& h : views) {
        st.ClipWindow = h.window;
        st.Origin = h.origin;
        reset();
        ASSERT_GT(sb.row_count, 0);
        const int first = sb.first_row;
        std::vector<Edge> all(std::begin(edges), std::end(edges));
        for (int i = 0; i < 300; ++i) {
            const int16_t x1 = c(-32768, 32767);
            const int16_t y1 = int16_t(std::clamp(first + c(-600, 1000), -32768, 32767));
            const int span = 1 + int(rng() % 1200);
            all.push_back({x1, y1, c(-32768, 32767),
                           int16_t(std::clamp(y1 + c(-span, span), -32768, 32767))});
        }
        for (const Edge& e : all) {
            reset();
            {
                PlainPaths plain;
                curves::span_buffer_walk_edge(sb, e.x1, e.y1, e.x2, e.y2);
            }
            const auto want = used_rows();
            reset();
            curves::span_buffer_walk_edge(sb, e.x1, e.y1, e.x2, e.y2);
            ASSERT_EQ(used_rows(), want) << e.x1 << "," << e.y1 << " - " << e.x2 << "," << e.y2
                                         << " rows from " << sb.first_row;
        }
    }
}

// A wide arc's radial edges, natively over the held rows only and, when wider than high, as each
// row's two ends: against the whole walk for edges from a unit to the word's limit long, slopes
// of 1/1000 to 1000 in all four quadrants, rounding ties of the signed division, centres that
// put the edge across, above, below and beside the held rows; then random edges on one ray.
TEST_F(SpanBufferTest, RadialEdgesKeepTheRowsOfTheWholeWalk) {
    if constexpr (!curves::kSkipUnseen)
        GTEST_SKIP() << "the radial edges skip no rows with the 16-bit image's code choices: both "
                        "walks take the one path";
    using curves::ArcPoint;
    struct Radial {
        ArcPoint a, b;
    };
    std::vector<Radial> all = {
        {{1, 0}, {32767, 0}},       {{1, 1}, {32767, 32}},      {{-1, 1}, {-32767, 32}},
        {{1, -1}, {32767, -32}},    {{-1, -1}, {-32767, -32}},  {{0, 1}, {32, 32767}},
        {{0, -1}, {-32, -32767}},   {{1, 1}, {32767, 32767}},   {{-3, -2}, {-30000, -20000}},
        {{3, 2}, {30000, 20001}},   {{2, -1}, {32000, -15999}}, {{10, 3}, {32760, 9831}},
        {{100, 399}, {200, 32000}}, {{32767, 200}, {1, 0}},     {{-20000, 5}, {-1, 0}},
    };
    std::mt19937 rng(3001);
    for (int i = 0; i < 400; ++i) {
        const int ux = int(rng() % 65535) - 32767, uy = int(rng() % 65535) - 32767;
        const int l = std::max(std::abs(ux), std::abs(uy));
        if (l == 0) continue;
        const int r1 = 1 + int(rng() % 32767), r2 = r1 + int(rng() % unsigned(32768 - r1));
        all.push_back({{ux * r1 / l, uy * r1 / l}, {ux * r2 / l, uy * r2 / l}});
    }
    const int16_t centres[][2] = {{0, 0},      {320, 200},  {320, -30000}, {-5, 32767},
                                  {0, -32768}, {-100, 190}, {16000, 16000}};
    st.ClipWindow = {-32768, -32768, 32767, 32767};
    for (const Point16 origin : {Point16{0, 0}, Point16{0, -32568}, Point16{0, -65}}) {
        st.Origin = origin;
        for (const auto& c : centres)
            for (const Radial& e : all) {
                reset();
                {
                    PlainPaths plain;
                    curves::walk_radial_edge(sb, c[0], c[1], e.a, e.b);
                }
                const auto want = used_rows();
                reset();
                curves::walk_radial_edge(sb, c[0], c[1], e.a, e.b);
                ASSERT_EQ(used_rows(), want)
                    << "(" << e.a.x << "," << e.a.y << ") - (" << e.b.x << "," << e.b.y
                    << ") around " << c[0] << "," << c[1] << " rows from " << sb.first_row;
            }
    }
}

} // namespace
} // namespace pc98
