// Cost of the frame and the drawing state on the simulated machine: a far call through the
// binary path against the typed call, the largest ScaleTable build, and a display open and close
// (screen clear, BIOS calls, both DOS blocks).
#include <benchmark/benchmark.h>

#include "harness/session.h"
#include "pc98gfx/entries.h"

namespace {

void BM_FarCallSetColor(benchmark::State& state) {
    pc98::sim::Session s;
    s.init_driver(0xA55A);
    int c = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(s.call(8, {c}));
        c = (c + 1) & 15;
    }
}
BENCHMARK(BM_FarCallSetColor);

void BM_TypedSetColor(benchmark::State& state) {
    pc98::sim::Session s;
    uint8_t c = 0;
    for (auto _ : state) {
        pc98::set_color(s.state(), c);
        benchmark::DoNotOptimize(s.state().PlaneSelect);
        c = uint8_t((c + 1) & 15);
    }
}
BENCHMARK(BM_TypedSetColor);

// set_zoom(52) writes 32760 entries; alternating with 53 forces a rebuild each time.
void BM_ScaleTableBuild(benchmark::State& state) {
    pc98::sim::Session s;
    pc98::FarPtr ws = s.host_alloc(2), status = s.host_alloc(1);
    pc98::alloc_buffers(s.state(), ws, 0, status);
    uint16_t z = 52;
    for (auto _ : state) {
        pc98::set_zoom(s.state(), z);
        z = z == 52 ? 53 : 52;
    }
}
BENCHMARK(BM_ScaleTableBuild);

void BM_OpenCloseDisplay(benchmark::State& state) {
    pc98::sim::Session s;
    pc98::FarPtr ws = s.host_alloc(2), status = s.host_alloc(1);
    for (auto _ : state) {
        pc98::open_display(s.state(), ws, 2, status);
        pc98::close_display(s.state());
        s.machine().clear_logs();
    }
}
BENCHMARK(BM_OpenCloseDisplay);

} // namespace
