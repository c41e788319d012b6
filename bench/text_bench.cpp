// Cost of the bitmap-font text, the sized text and the bitmap blit on the bare platform.
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/bare_driver.h"
#include "pc98gfx/driver_state.h"
#include "pc98gfx/entries.h"

namespace {

struct BareText : pc98::bench::BareDriver {
    // A length-prefixed text at 2000:0000.
    pc98::FarPtr pstr(const std::string& s) {
        const uint32_t at = 0x20000;
        memory[at] = uint8_t(s.size());
        for (size_t i = 0; i < s.size(); ++i)
            memory[at + 1 + i] = uint8_t(s[i]);
        return {0, 0x2000};
    }
};

// 20,000 characters of the bitmap font: 500 texts of 40 characters, at a column that is a
// multiple of 8 (argument 0) or 3 pixels off (argument 3).
void BM_BitmapText20000(benchmark::State& state) {
    BareText b;
    const int16_t x0 = int16_t(state.range(0));
    const pc98::FarPtr t = b.pstr("The quick brown fox jumps over the lazy ");
    for (auto _ : state)
        for (int i = 0; i < 500; ++i)
            pc98::text_pstr_abs(b.st, t, x0, int16_t(10 + (i % 48) * 8));
    state.SetItemsProcessed(state.iterations() * 20000);
    benchmark::DoNotOptimize(b.memory.data());
}
BENCHMARK(BM_BitmapText20000)->Arg(0)->Arg(3);

// 16 characters of sized text at sizes 1 to 8 (size 1 at zoom factor 1 takes the bitmap font).
void BM_SizedText(benchmark::State& state) {
    BareText b;
    const int16_t size = int16_t(state.range(0));
    const pc98::FarPtr t = b.pstr("Sized text 1234!");
    const int16_t y = int16_t(10 * size + 10);
    for (auto _ : state)
        pc98::sized_text_pstr_abs(b.st, t, 4, y, size);
    state.SetItemsProcessed(state.iterations() * 16);
    benchmark::DoNotOptimize(b.memory.data());
}
BENCHMARK(BM_SizedText)->DenseRange(1, 8);

// A 64 x 64 bitmap in each orientation, drawn at a column 5 pixels off a byte boundary.
void BM_Bitmap64(benchmark::State& state) {
    BareText b;
    for (uint32_t i = 0; i < 512; ++i)
        b.memory[0x30000 + i] = uint8_t(i * 73 + 5);
    const uint8_t orientation = uint8_t(state.range(0));
    for (auto _ : state) {
        b.st.CurrentPosition = {0, 0};
        pc98::put_bitmap(b.st, {0, 0x3000}, 64, 8, 101, 50, 63, 63, orientation);
    }
    benchmark::DoNotOptimize(b.memory.data());
}
BENCHMARK(BM_Bitmap64)->DenseRange(0, 7);

} // namespace
