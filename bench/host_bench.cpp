// The host tool's own cost on long scripts: parsing, and the far-call path compared with the
// same calls made directly through the typed entries. A million-call script must cost little
// beyond what the driver itself does.
#include <cstdint>
#include <string>

#include <benchmark/benchmark.h>

#include "harness/session.h"
#include "host/runner.h"
#include "host/script.h"
#include "pc98gfx/entries.h"

namespace {

// A script of `n` calls: colours, short lines, moves, a query, text and points, the mix of a
// drawing session. The same generator serves the command line (see bench/gen_calls.sh).
std::string generate_script(int n) {
    std::string s = "open_display @ 1 @\nset_clip_window 0 0 639 399\n";
    s.reserve(size_t(n) * 24);
    for (int i = 2; i < n; ++i) {
        int x = (i * 37) % 600, y = (i * 11) % 360;
        switch (i % 8) {
        case 0:
            s += "set_color " + std::to_string(i % 16) + "\n";
            break;
        case 1:
        case 2:
            s += "line_abs " + std::to_string(x) + " " + std::to_string(y) + " " +
                 std::to_string(x + 20) + " " + std::to_string(y + 9) + "\n";
            break;
        case 3:
            s += "move_abs " + std::to_string(x) + " " + std::to_string(y) + "\n";
            break;
        case 4:
            s += "line_rel -7 12\n";
            break;
        case 5:
            s += "get_color\n";
            break;
        case 6:
            s += "text_cstr_abs 255 \"abc\" " + std::to_string(x) + " " + std::to_string(y + 8) +
                 "\n";
            break;
        default:
            s += "plot_points 3 [" + std::to_string(x) + " " + std::to_string(y) + " 1 1 2 2]\n";
            break;
        }
    }
    return s;
}

void BM_Parse(benchmark::State& state) {
    const std::string text = generate_script(int(state.range(0)));
    for (auto _ : state) {
        pc98::host::Script script;
        pc98::host::ParseError err;
        bool ok = pc98::host::parse_script(text, script, err);
        benchmark::DoNotOptimize(ok);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetBytesProcessed(state.iterations() * int64_t(text.size()));
}
BENCHMARK(BM_Parse)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The whole run: a fresh machine, the handshake, every call through the far-call path, the
// result lines and the outputs.
void BM_RunParsed(benchmark::State& state) {
    const std::string text = generate_script(int(state.range(0)));
    pc98::host::Script script;
    pc98::host::ParseError err;
    if (!pc98::host::parse_script(text, script, err)) {
        state.SkipWithError("the generated script does not parse");
        return;
    }
    for (auto _ : state) {
        pc98::host::RunOutput out = pc98::host::run_calls(script, "bench");
        benchmark::DoNotOptimize(out.results.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RunParsed)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The same calls made directly through the typed entries on a fresh session: the driver's own
// work, the floor for BM_RunParsed.
void BM_DirectCalls(benchmark::State& state) {
    const int n = int(state.range(0));
    const uint8_t abc[4] = {'a', 'b', 'c', 0};
    const int16_t pts[6] = {0, 0, 1, 1, 2, 2};
    for (auto _ : state) {
        pc98::sim::Session s;
        s.init_driver(0xA55A);
        pc98::DriverState& st = s.state();
        pc98::FarPtr ws = s.host_alloc(16), status = s.host_alloc(16);
        pc98::FarPtr text = s.host_alloc(16), points = s.host_alloc(16);
        s.machine().write_bytes(pc98::linear(text), abc, 4);
        pc98::open_display(st, ws, 1, status);
        pc98::set_clip_window(st, 0, 0, 639, 399);
        unsigned sink = 0;
        for (int i = 2; i < n; ++i) {
            int16_t x = int16_t((i * 37) % 600), y = int16_t((i * 11) % 360);
            switch (i % 8) {
            case 0:
                pc98::set_color(st, uint8_t(i % 16));
                break;
            case 1:
            case 2:
                pc98::line_abs(st, x, y, int16_t(x + 20), int16_t(y + 9));
                break;
            case 3:
                pc98::move_abs(st, x, y);
                break;
            case 4:
                pc98::line_rel(st, -7, 12);
                break;
            case 5:
                sink += pc98::get_color(st);
                break;
            case 6:
                pc98::text_cstr_abs(st, 255, text, x, int16_t(y + 8));
                break;
            default: {
                int16_t p[6] = {x, y, pts[2], pts[3], pts[4], pts[5]};
                s.machine().write_bytes(pc98::linear(points), reinterpret_cast<uint8_t*>(p), 12);
                pc98::plot_points(st, 3, points);
                break;
            }
            }
        }
        benchmark::DoNotOptimize(sink);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_DirectCalls)->Arg(1000000)->Unit(benchmark::kMillisecond);

} // namespace
