// Cost of the cursor, the screen area save and the band capture on the bare platform.
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/bare_driver.h"
#include "pc98gfx/driver_state.h"
#include "pc98gfx/entries.h"

namespace {

using Bare = pc98::bench::BareDriver;

// One move of the arrow: erase at the old place, draw at the new, shifted by 3 pixels.
void BM_ArrowMove(benchmark::State& state) {
    Bare b;
    int16_t x = 0;
    for (auto _ : state) {
        pc98::update_cursor(b.st, 1, int16_t(3 + x), 100);
        x = int16_t((x + 8) & 511);
    }
    benchmark::DoNotOptimize(b.memory.data());
}
BENCHMARK(BM_ArrowMove);

// Save and restore of the largest full-width area, 68 rows.
void BM_SaveRestoreFullWidth(benchmark::State& state) {
    Bare b;
    for (auto _ : state) {
        pc98::save_screen_area(b.st, 0, 0, 639, 67);
        pc98::restore_screen_area(b.st);
    }
    benchmark::DoNotOptimize(b.memory.data());
}
BENCHMARK(BM_SaveRestoreFullWidth);

// The largest band, 204 rows.
void BM_CaptureBand204(benchmark::State& state) {
    Bare b;
    for (auto _ : state)
        pc98::capture_band(b.st, 0, 204, {0, 0x7000});
    benchmark::DoNotOptimize(b.memory.data());
}
BENCHMARK(BM_CaptureBand204);

} // namespace
