// Cost of the curves on the bare platform: filled circles, general filled wide lines and a ring
// of wide arcs. Each benchmark first counts the spans and pixels of one pass through a counting
// writer table, then times the pass with the OR writers and reports spans and pixels per second.
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/bare_driver.h"
#include "curves/curves.h"
#include "pc98gfx/driver_state.h"
#include "pc98gfx/entries.h"
#include "raster/writers.h"

namespace {

using Bare = pc98::bench::BareDriver;

struct Counts {
    int64_t spans = 0;
    int64_t pixels = 0;
};
Counts g_counts;

// The OR writers with raster_line, raster_span_pairs (the span lists of filled circles) and
// put_point counting what they draw.
const pc98::Writers& counting_writers() {
    static const pc98::Writers table = [] {
        pc98::Writers w = pc98::kOrWriters;
        w.raster_line = [](pc98::DriverState& st, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
            ++g_counts.spans;
            const int dx = x2 > x1 ? x2 - x1 : x1 - x2, dy = y2 > y1 ? y2 - y1 : y1 - y2;
            g_counts.pixels += (dx > dy ? dx : dy) + 1;
            pc98::kOrWriters.raster_line(st, x1, y1, x2, y2);
        };
        w.raster_span_pairs = [](pc98::DriverState& st, const pc98::SpanPair* pairs, uint16_t n) {
            for (uint16_t i = 0; i < n; ++i)
                for (const int16_t y : {pairs[i].y1, pairs[i].y2})
                    if (y >= 0 && y <= pc98::ScreenMaxY) {
                        ++g_counts.spans;
                        g_counts.pixels += pairs[i].x2 - pairs[i].x1 + 1;
                    }
            pc98::kOrWriters.raster_span_pairs(st, pairs, n);
        };
        w.put_point = [](pc98::DriverState& st, int16_t x, int16_t y) {
            ++g_counts.spans;
            ++g_counts.pixels;
            pc98::kOrWriters.put_point(st, x, y);
        };
        return w;
    }();
    return table;
}

template <class Pass> void run(benchmark::State& state, Bare& b, Pass pass) {
    g_counts = {};
    b.st.writers = &counting_writers();
    pass();
    const Counts once = g_counts;
    b.st.writers = &pc98::kOrWriters;
    for (auto _ : state)
        pass();
    benchmark::DoNotOptimize(b.memory.data());
    const double n = double(state.iterations());
    state.counters["spans/s"] =
        benchmark::Counter(n * double(once.spans), benchmark::Counter::kIsRate);
    state.counters["pixels/s"] =
        benchmark::Counter(n * double(once.pixels), benchmark::Counter::kIsRate);
}

// One filled circle of radius r (arg), centred on the screen.
void BM_FillCircle(benchmark::State& state) {
    Bare b;
    const int16_t r = int16_t(state.range(0));
    run(state, b, [&] { pc98::oval_abs(b.st, 320, 200, r, r, 1); });
}
BENCHMARK(BM_FillCircle)->Arg(1)->Arg(2)->Arg(5)->Arg(10)->Arg(20)->Arg(50)->Arg(100);

// All filled circles of radius 1 to 100 in one pass.
void BM_FillCircles1To100(benchmark::State& state) {
    Bare b;
    run(state, b, [&] {
        for (int16_t r = 1; r <= 100; ++r)
            pc98::oval_abs(b.st, 320, 200, r, r, 1);
    });
}
BENCHMARK(BM_FillCircles1To100);

// A filled wide line of general direction, 400 by 150 units, square ends, width arg: the
// SpanBuffer path.
void BM_WideLineGeneral(benchmark::State& state) {
    Bare b;
    const int16_t width = int16_t(state.range(0));
    run(state, b, [&] { pc98::wide_line_abs(b.st, 100, 100, 500, 250, width, 1); });
}
BENCHMARK(BM_WideLineGeneral)->Arg(1)->Arg(5)->Arg(11)->Arg(21)->Arg(31)->Arg(41);

// Every odd width from 1 to 41 in one pass.
void BM_WideLinesGeneral1To41(benchmark::State& state) {
    Bare b;
    run(state, b, [&] {
        for (int16_t w = 1; w <= 41; w = int16_t(w + 2))
            pc98::wide_line_abs(b.st, 100, 100, 500, 250, w, 1);
    });
}
BENCHMARK(BM_WideLinesGeneral1To41);

// A ring of twelve wide arcs of 30 degrees each, radius 100, width arg, around the screen's
// centre.
void BM_WideArcRing(benchmark::State& state) {
    Bare b;
    const int16_t width = int16_t(state.range(0));
    // Directions every 30 degrees, scaled by 1000.
    static const int16_t dir[12][2] = {{1000, 0},    {866, 500},  {500, 866},  {0, 1000},
                                       {-500, 866},  {-866, 500}, {-1000, 0},  {-866, -500},
                                       {-500, -866}, {0, -1000},  {500, -866}, {866, -500}};
    run(state, b, [&] {
        for (int k = 0; k < 12; ++k) {
            const int16_t* a = dir[k];
            const int16_t* e = dir[(k + 1) % 12];
            pc98::wide_arc(b.st, 320, 200, int16_t(320 + a[0] / 10), int16_t(200 + a[1] / 10),
                           int16_t(320 + e[0] / 10), int16_t(200 + e[1] / 10), 100, width);
        }
    });
}
BENCHMARK(BM_WideArcRing)->Arg(1)->Arg(21);

} // namespace
