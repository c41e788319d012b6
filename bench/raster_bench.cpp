// Cost of the raster writers through their entries on the bare platform: full-screen
// rectangles, random and long lines, a fine grid and point lists. Each case reports the pixels
// (items) and, where they are written a byte at a time, the plane bytes it covers.
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "pc98gfx/driver_state.h"
#include "pc98gfx/entries.h"
#include "raster/writers.h"

namespace {

struct Screen {
    std::vector<uint8_t> memory = std::vector<uint8_t>(pc98::kAddressSpaceSize);
    pc98::Platform platform;
    pc98::DriverState st{&platform};
    explicit Screen(bool xor_mode = false) {
        platform.memory = memory.data();
        st.ClipWindow = {0, 0, pc98::ScreenMaxX, pc98::ScreenMaxY};
        if (xor_mode) pc98::select_writers(st, pc98::WriteModeId::Xor);
    }
};

constexpr int64_t kScreenPixels = 640 * 400;
constexpr int64_t kPlaneBytesShown = 32000;

// What a plain memset of the three planes' visible bytes costs: the floor for a full fill.
void BM_MemsetThreePlanes(benchmark::State& state) {
    Screen s;
    for (auto _ : state) {
        for (unsigned k = 0; k < 3; ++k)
            std::memset(pc98::plane(s.platform, k), 0xFF, kPlaneBytesShown);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * 3 * kPlaneBytesShown);
    state.SetItemsProcessed(state.iterations() * kScreenPixels);
}
BENCHMARK(BM_MemsetThreePlanes);

// fill_rect over the whole screen in all three planes; arg 1 in XOR mode.
void BM_FillRectFullScreen(benchmark::State& state) {
    Screen s(state.range(0) != 0);
    for (auto _ : state) {
        pc98::fill_rect(s.st, 0, 0, 639, 399);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * 3 * kPlaneBytesShown);
    state.SetItemsProcessed(state.iterations() * kScreenPixels);
}
BENCHMARK(BM_FillRectFullScreen)->Arg(0)->Arg(1);

// fill_rect of a full-screen rectangle that starts and ends inside bytes (columns 3 to 636):
// every row has two partial bytes and 78 whole ones.
void BM_FillRectUnaligned(benchmark::State& state) {
    Screen s;
    for (auto _ : state) {
        pc98::fill_rect(s.st, 3, 0, 636, 399);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * 3 * kPlaneBytesShown);
    state.SetItemsProcessed(state.iterations() * 634 * 400);
}
BENCHMARK(BM_FillRectUnaligned);

// clear_rect of the whole screen.
void BM_ClearRectFullScreen(benchmark::State& state) {
    Screen s;
    for (auto _ : state) {
        pc98::clear_rect(s.st, 0, 0, 639, 399);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * 3 * kPlaneBytesShown);
    state.SetItemsProcessed(state.iterations() * kScreenPixels);
}
BENCHMARK(BM_ClearRectFullScreen);

// 10,000 random lines with both ends on the screen, through line_abs, in one plane (colour 1)
// or all three.
void BM_RandomLines10k(benchmark::State& state) {
    Screen s;
    s.st.PlaneSelect = uint8_t(state.range(0));
    std::mt19937 rng(1);
    std::vector<int16_t> ends(4 * 10000);
    int64_t pixels = 0;
    for (size_t i = 0; i < ends.size(); i += 4) {
        ends[i] = int16_t(rng() % 640), ends[i + 1] = int16_t(rng() % 400);
        ends[i + 2] = int16_t(rng() % 640), ends[i + 3] = int16_t(rng() % 400);
        pixels +=
            std::max(std::abs(ends[i + 2] - ends[i]), std::abs(ends[i + 3] - ends[i + 1])) + 1;
    }
    for (auto _ : state) {
        for (size_t i = 0; i < ends.size(); i += 4)
            pc98::line_abs(s.st, ends[i], ends[i + 1], ends[i + 2], ends[i + 3]);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * pixels);
}
BENCHMARK(BM_RandomLines10k)->Arg(1)->Arg(7);

// Every row of the screen as one horizontal line_abs, all three planes.
void BM_LongHorizontalLines(benchmark::State& state) {
    Screen s;
    for (auto _ : state) {
        for (int16_t y = 0; y < 400; ++y)
            pc98::line_abs(s.st, 0, y, 639, y);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * 3 * kPlaneBytesShown);
    state.SetItemsProcessed(state.iterations() * kScreenPixels);
}
BENCHMARK(BM_LongHorizontalLines);

// Every column of the screen as one vertical line_abs, all three planes.
void BM_LongVerticalLines(benchmark::State& state) {
    Screen s;
    for (auto _ : state) {
        for (int16_t x = 0; x < 640; ++x)
            pc98::line_abs(s.st, x, 0, x, 399);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kScreenPixels);
}
BENCHMARK(BM_LongVerticalLines);

// A full-screen grid at step 1 (every pixel) or 2, all three planes.
void BM_FineGrid(benchmark::State& state) {
    Screen s;
    const auto step = uint16_t(state.range(0));
    for (auto _ : state) {
        pc98::draw_grid(s.st, step);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * (640 / step) * (400 / step));
}
BENCHMARK(BM_FineGrid)->Arg(1)->Arg(2);

// 10,000 random dots through plot_points, in two lists of 5000 pairs, all three planes.
void BM_PlotPoints10k(benchmark::State& state) {
    Screen s;
    const pc98::FarPtr list{0, 0x3000};
    std::mt19937 rng(2);
    pc98::far_write16(s.platform, list, 320);
    pc98::far_write16(s.platform, pc98::far_add(list, 2), 200);
    for (uint16_t k = 1; k < 5000; ++k) {
        pc98::far_write16(s.platform, pc98::far_add(list, uint16_t(4 * k)),
                          uint16_t(int(rng() % 639) - 319));
        pc98::far_write16(s.platform, pc98::far_add(list, uint16_t(4 * k + 2)),
                          uint16_t(int(rng() % 399) - 199));
    }
    for (auto _ : state) {
        pc98::plot_points(s.st, 5000, list);
        pc98::plot_points(s.st, 5000, list);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_PlotPoints10k);

} // namespace
