// The side-by-side benchmark: the seven workloads on the driver (typed entries and far-call path),
// cairo, pixman, the memory floor and the tight loops, in OR and XOR mode, in one process; then a
// table of the medians per primitive and the ratios, all taken from this one run.
//
//   pc98gfx_workloads                        5 repetitions, interleaved at random
//   pc98gfx_workloads --benchmark_filter=W1  any Google Benchmark flag
//   pc98gfx_workloads --divisor=50           every workload at a fiftieth of its size
//   pc98gfx_workloads --benchmark_out=run.json --benchmark_out_format=json
//                                            every repetition to a file, which
//                                            bench/workloads/tables.py turns into the tables and
//                                            goals of docs/performance.md: each case carries its
//                                            calls and units (counters "calls" and "units"; the
//                                            units of a landed case are its landed pixels), the
//                                            context the workloads' titles and units and the
//                                            landed cases' primitives
//   pc98gfx_workloads --callgrind[=REGEX]    a reduced run for valgrind --tool=callgrind: each
//                                            case (whose name matches) once after a warm-up, its
//                                            counts dumped under its own name
//                                            (bench/workloads/callgrind.sh)
//   pc98gfx_workloads --check                the tight loops and the write floor against the
//                                            driver on a fiftieth of each workload (ctest)
#include <valgrind/callgrind.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include <unistd.h>

#include <benchmark/benchmark.h>

#include "landed.h"
#include "workloads.h"

namespace {

using namespace pc98::bench;

struct Cases {
    Workloads w;
    std::vector<std::unique_ptr<Engine>> engines;
    explicit Cases(int divisor) : w(make_workloads(kSeed, divisor)) {
        engines.push_back(make_driver_engine(w));
        engines.push_back(make_far_call_engine(w));
        engines.push_back(make_cairo_engine(w));
        engines.push_back(make_pixman_engine(w));
        engines.push_back(make_floor_engine(w, *engines.front()));
        engines.push_back(make_loop_engine(w, *engines.front()));
        engines.push_back(make_call_engine(w, *engines.front()));
        engines.push_back(make_writer_call_engine(w, *engines.front()));
    }
    Engine& engine(const std::string& name) {
        for (auto& e : engines)
            if (e->name() == name) return *e;
        return *engines.front();
    }
};

// The tight loops and the write floor must do the driver's work: from the driver's planes, every
// workload they run, in each mode, must leave the planes as the driver leaves them. Prints the
// workloads that differ and returns false if any does.
bool contenders_match_driver(Cases& cases) {
    Engine& driver = cases.engine("driver");
    bool same = true;
    for (const char* name : {"loop", "floor", "loop_call", "loop_writer"}) {
        Engine& other = cases.engine(name);
        for (Work work : kAllWorks)
            for (Mode m : {Mode::Or, Mode::Xor}) {
                if (!other.supports(work)) continue;
                for (unsigned k = 0; k < 3; ++k)
                    std::memcpy(other.plane_memory(k), driver.plane_memory(k), kPlaneVisibleBytes);
                driver.set_mode(m), other.set_mode(m);
                driver.run(work), other.run(work);
                if (driver.planes() != other.planes()) {
                    std::printf("the %s's %s %s differs from the driver's\n", name, work_name(work),
                                mode_name(m));
                    same = false;
                }
            }
    }
    return same;
}

std::string case_name(Work w, Mode m, const std::string& engine) {
    return std::string(work_name(w)) + "/" + mode_name(m) + "/" + engine;
}

// Keeps the time per iteration of every repetition; shows the aggregates only, when there are
// repetitions, to keep the console short.
class Collector : public benchmark::ConsoleReporter {
  public:
    // Colours only on a terminal: a redirected report stays plain text.
    Collector() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

    std::map<std::string, std::vector<double>> seconds; // per iteration, one per repetition

    void ReportRuns(const std::vector<Run>& runs) override {
        std::vector<Run> shown;
        for (const Run& r : runs) {
            if (r.run_type == Run::RT_Iteration && !r.error_occurred && r.iterations > 0)
                seconds[r.run_name.function_name].push_back(r.real_accumulated_time /
                                                            double(r.iterations));
            if (r.run_type == Run::RT_Aggregate || r.repetitions <= 1) shown.push_back(r);
        }
        if (!shown.empty()) ConsoleReporter::ReportRuns(shown);
    }

    // The median of the repetitions, or a negative value when the case did not run.
    double median(const std::string& name) const {
        auto it = seconds.find(name);
        if (it == seconds.end() || it->second.empty()) return -1;
        std::vector<double> v = it->second;
        std::sort(v.begin(), v.end());
        const size_t n = v.size();
        return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    }
    size_t repetitions(const std::string& name) const {
        auto it = seconds.find(name);
        return it == seconds.end() ? 0 : it->second.size();
    }
};

// "-12.3": any value, negative ones too.
std::string fmt_any(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3g", v);
    return buf;
}
// "12.3" or "-" when a figure is missing.
std::string fmt(double v) {
    return v < 0 ? "-" : fmt_any(v);
}
double ratio(double a, double b) {
    return a < 0 || b <= 0 ? -1 : a / b;
}

std::string landed_name(int i, bool off) {
    return "landed/" + std::to_string(i) + (off ? "/off" : "/on");
}

// The landed pixels of every case, counted once on a clear screen.
std::vector<int64_t> count_landed() {
    std::vector<int64_t> v;
    for (int i = 0; i < landed_case_count(); ++i)
        for (bool off : {false, true}) {
            auto s = make_landed_screen(i, off);
            s->draw();
            v.push_back(s->landed());
        }
    return v;
}

// Per case: ns per call and per landed pixel, on and off the screen, and their ratio; with
// `ns_per_call` the medians of this run (seconds), or instruction counts for the callgrind run.
void print_landed(const std::vector<double>& cost, const std::vector<int64_t>& landed,
                  const char* unit) {
    std::printf("\n| Primitive | on: %s per call | landed | per landed pixel | off: %s per call "
                "| landed | per landed pixel | off / on per landed pixel |\n",
                unit, unit);
    std::printf("|---|---|---|---|---|---|---|---|\n");
    for (int i = 0; i < landed_case_count(); ++i) {
        const double on = cost[size_t(2 * i)], off = cost[size_t(2 * i + 1)];
        const int64_t n_on = landed[size_t(2 * i)], n_off = landed[size_t(2 * i + 1)];
        const double per_on = n_on > 0 && on >= 0 ? on / double(n_on) : -1;
        const double per_off = n_off > 0 && off >= 0 ? off / double(n_off) : -1;
        std::printf("| %s | %s | %lld | %s | %s | %lld | %s | %s |\n", landed_case_name(i),
                    fmt(on).c_str(), static_cast<long long>(n_on), fmt(per_on).c_str(),
                    fmt(off).c_str(), static_cast<long long>(n_off), fmt(per_off).c_str(),
                    n_off == 0 ? "nothing lands" : fmt(ratio(per_off, per_on)).c_str());
    }
}

void print_summary(const Collector& c, const Workloads& w, const std::vector<int64_t>& landed) {
    std::printf("\nMedians of the repetitions of this run (ns; ratios of medians).\n\n");
    std::printf("| Workload | Mode | driver ns/call | ns per unit | cairo ns/call | cairo / "
                "driver | pixman / driver | driver / floor | driver / loop | loop / floor | XOR / "
                "OR |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|---|---|\n");
    for (Work work : kAllWorks) {
        const double prims = double(w.primitives(work)), units = double(w.units(work));
        const double d_or = c.median(case_name(work, Mode::Or, "driver"));
        for (Mode m : {Mode::Or, Mode::Xor}) {
            const double d = c.median(case_name(work, m, "driver"));
            const double ca = c.median(case_name(work, m, "cairo"));
            const double px = c.median(case_name(work, m, "pixman"));
            const double fl = c.median(case_name(work, m, "floor"));
            const double lp = c.median(case_name(work, m, "loop"));
            std::string per_unit = fmt(d < 0 ? -1 : d * 1e9 / units) + " per " + unit_name(work);
            std::printf(
                "| %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s |\n", work_name(work),
                mode_name(m), fmt(d < 0 ? -1 : d * 1e9 / prims).c_str(), per_unit.c_str(),
                fmt(ca < 0 ? -1 : ca * 1e9 / prims).c_str(), fmt(ratio(ca, d)).c_str(),
                fmt(ratio(px, d)).c_str(), fmt(ratio(d, fl)).c_str(), fmt(ratio(d, lp)).c_str(),
                fmt(ratio(lp, fl)).c_str(), m == Mode::Xor ? fmt(ratio(d, d_or)).c_str() : "");
        }
    }
    std::printf("\nBinary far-call path (two far calls per primitive: set_color and the "
                "drawing entry):\n\n");
    std::printf("| Workload | Mode | typed ns/call | far-call ns/call | added ns per far call |\n");
    std::printf("|---|---|---|---|---|\n");
    for (Work work : kAllWorks)
        for (Mode m : {Mode::Or, Mode::Xor}) {
            const double prims = double(w.primitives(work));
            const double d = c.median(case_name(work, m, "driver"));
            const double f = c.median(case_name(work, m, "far_call"));
            if (f < 0) continue; // the workloads with a far-call case
            std::printf("| %s | %s | %s | %s | %s |\n", work_name(work), mode_name(m),
                        fmt(d < 0 ? -1 : d * 1e9 / prims).c_str(),
                        fmt(f < 0 ? -1 : f * 1e9 / prims).c_str(),
                        d < 0 || f < 0 ? "-" : fmt_any((f - d) * 1e9 / (2 * prims)).c_str());
        }
    const double tool = c.median("tool/line_abs_script"), typed = c.median("tool/typed");
    std::printf("\nHost tool, %d line_abs calls parsed and run: tool %s ms, typed %s ms, tool / "
                "typed %s.\n",
                kToolLines, fmt(tool * 1e3).c_str(), fmt(typed * 1e3).c_str(),
                fmt(ratio(tool, typed)).c_str());
    const double floor_or = c.median(case_name(Work::FullFills, Mode::Or, "floor"));
    const double floor_xor = c.median(case_name(Work::FullFills, Mode::Xor, "floor"));
    std::printf(
        "Memory floor of W3: XOR loop / memset %s; cairo / memset %s (OR).\n",
        fmt(ratio(floor_xor, floor_or)).c_str(),
        fmt(ratio(c.median(case_name(Work::FullFills, Mode::Or, "cairo")), floor_or)).c_str());

    std::vector<double> landed_ns;
    for (int i = 0; i < landed_case_count(); ++i)
        for (bool off : {false, true}) {
            const double t = c.median(landed_name(i, off));
            landed_ns.push_back(t < 0 ? -1 : t * 1e9);
        }
    std::printf("\nCost per landed pixel, mostly off the screen beside on the screen (ns):\n");
    print_landed(landed_ns, landed, "ns");

    size_t fewest = 0;
    for (const auto& [name, v] : c.seconds)
        fewest = fewest == 0 || v.size() < fewest ? v.size() : fewest;
    std::printf("\nRepetitions per case: %zu at least. The goals, checked on a run written with "
                "--benchmark_out: bench/workloads/tables.py.\n",
                fewest);
}

// The reduced run under callgrind: every case once to warm up, then once counted, its counts
// dumped under the case's name; only the cases whose names match `only` (an extended regular
// expression, every case when empty). Prints the name, the calls and the units of each case (of a
// landed case its landed pixels).
constexpr int kDivisor = 50;

int run_callgrind(const std::string& only) {
    std::regex re;
    try {
        re = std::regex(only, std::regex::extended);
    } catch (const std::regex_error&) {
        std::fprintf(stderr, "--callgrind=%s: not a regular expression\n", only.c_str());
        return 2;
    }
    auto wanted = [&](const std::string& name) {
        return only.empty() || std::regex_search(name, re);
    };
    Cases cases(kDivisor);
    if (!contenders_match_driver(cases)) return 1;
    for (Work work : kAllWorks)
        for (Mode m : {Mode::Or, Mode::Xor})
            for (auto& e : cases.engines) {
                const std::string name = case_name(work, m, e->name());
                if (!e->supports(work) || !wanted(name)) continue;
                e->set_mode(m);
                e->run(work);
                CALLGRIND_ZERO_STATS;
                e->run(work);
                CALLGRIND_DUMP_STATS_AT(name.c_str());
                std::printf("%s %zu %lld\n", name.c_str(), cases.w.primitives(work),
                            static_cast<long long>(cases.w.units(work)));
            }
    for (int i = 0; i < landed_case_count(); ++i)
        for (bool off : {false, true}) {
            if (!wanted(landed_name(i, off))) continue;
            auto screen = make_landed_screen(i, off);
            screen->draw(); // on a clear screen: what lands
            const long long landed = static_cast<long long>(screen->landed());
            CALLGRIND_ZERO_STATS;
            screen->draw();
            CALLGRIND_DUMP_STATS_AT(landed_name(i, off).c_str());
            std::printf("%s 1 %lld\n", landed_name(i, off).c_str(), landed);
        }
    for (int i = 0; i < landed_case_count(); ++i) // the legend of the landed cases
        std::printf("# landed/%d: %s\n", i, landed_case_name(i));
    const int lines = kToolLines / kDivisor;
    std::unique_ptr<ToolComparison> tool;
    for (bool typed : {false, true}) {
        const char* name = typed ? "tool/typed" : "tool/line_abs_script";
        if (!wanted(name)) continue;
        if (!tool) tool = make_tool_comparison(lines);
        typed ? tool->run_typed() : tool->run_tool();
        CALLGRIND_ZERO_STATS;
        typed ? tool->run_typed() : tool->run_tool();
        CALLGRIND_DUMP_STATS_AT(name);
        std::printf("%s %d %d\n", name, lines, lines);
    }
    return 0;
}

// The value of --NAME=VALUE, or "" when the flag is given without one or not at all.
std::string flag_value(int argc, char** argv, const char* name) {
    const size_t n = std::strlen(name);
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], name, n) == 0 && argv[i][n] == '=') return argv[i] + n + 1;
    return "";
}

bool has_flag(int argc, char** argv, const char* prefix) {
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], prefix, std::strlen(prefix)) == 0) return true;
    return false;
}

} // namespace

int main(int argc, char** argv) {
    if (has_flag(argc, argv, "--callgrind"))
        return run_callgrind(flag_value(argc, argv, "--callgrind"));
    if (has_flag(argc, argv, "--check")) {
        Cases cases(kDivisor);
        return contenders_match_driver(cases) ? 0 : 1;
    }

    // Defaults for a shared, noisy machine: 5 repetitions of each case, interleaved in a random
    // order, so that a slow spell does not fall on one case alone.
    // --divisor=N: every workload at 1/N of its size, for a quick look (the figures of the doc
    // are of the full size). Not a Google Benchmark flag: taken out before it sees the rest.
    std::vector<char*> args;
    int divisor = 1;
    for (int i = 0; i < argc; ++i)
        if (std::strncmp(argv[i], "--divisor=", 10) == 0)
            divisor = std::max(1, std::atoi(argv[i] + 10));
        else
            args.push_back(argv[i]);
    std::string reps = "--benchmark_repetitions=5",
                inter = "--benchmark_enable_random_interleaving=true",
                min_time = "--benchmark_min_time=0.2";
    if (!has_flag(argc, argv, "--benchmark_repetitions")) args.push_back(reps.data());
    if (!has_flag(argc, argv, "--benchmark_enable_random_interleaving"))
        args.push_back(inter.data());
    if (!has_flag(argc, argv, "--benchmark_min_time")) args.push_back(min_time.data());
    int n = int(args.size());
    benchmark::Initialize(&n, args.data());
    if (benchmark::ReportUnrecognizedArguments(n, args.data())) return 1;

    Cases cases(divisor);
    if (!contenders_match_driver(cases)) return 1;
    // What a run's file needs besides the times: each workload's title and unit, each landed
    // case's primitive (the counters give the counts).
    for (Work work : kAllWorks) {
        benchmark::AddCustomContext(std::string("title/") + work_name(work), work_title(work));
        benchmark::AddCustomContext(std::string("unit/") + work_name(work), unit_name(work));
    }
    for (int i = 0; i < landed_case_count(); ++i)
        benchmark::AddCustomContext("landed/" + std::to_string(i), landed_case_name(i));
    auto counts = [](benchmark::State& st, double calls, double units) {
        st.counters["calls"] = calls;
        st.counters["units"] = units;
    };
    for (Work work : kAllWorks)
        for (Mode m : {Mode::Or, Mode::Xor})
            for (auto& e : cases.engines) {
                if (!e->supports(work)) continue;
                Engine* engine = e.get();
                const double calls = double(cases.w.primitives(work));
                const double units = double(cases.w.units(work));
                benchmark::RegisterBenchmark(
                    case_name(work, m, e->name()).c_str(),
                    [engine, work, m, calls, units, counts](benchmark::State& st) {
                        engine->set_mode(m);
                        for (auto _ : st)
                            engine->run(work);
                        counts(st, calls, units);
                    })
                    ->Unit(benchmark::kMillisecond);
            }
    const std::vector<int64_t> landed = count_landed();
    for (int i = 0; i < landed_case_count(); ++i)
        for (bool off : {false, true}) {
            // Each case's session is made when it first runs.
            auto screen = std::make_shared<std::unique_ptr<LandedScreen>>();
            const double pixels = double(landed[size_t(2 * i + off)]);
            benchmark::RegisterBenchmark(landed_name(i, off).c_str(), [screen, i, off, pixels,
                                                                       counts](
                                                                          benchmark::State& st) {
                if (!*screen) *screen = make_landed_screen(i, off);
                for (auto _ : st)
                    (*screen)->draw();
                counts(st, 1, pixels);
                st.counters["landed"] = pixels;
            })->Unit(benchmark::kMicrosecond);
        }
    // The script of a million calls is made and parsed when a tool case first runs.
    std::unique_ptr<ToolComparison> tool;
    auto lazy_tool = [&tool]() -> ToolComparison& {
        if (!tool) tool = make_tool_comparison(kToolLines);
        return *tool;
    };
    benchmark::RegisterBenchmark("tool/line_abs_script", [lazy_tool, counts](benchmark::State& st) {
        ToolComparison& t = lazy_tool();
        for (auto _ : st)
            t.run_tool();
        counts(st, kToolLines, kToolLines);
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("tool/typed", [lazy_tool, counts](benchmark::State& st) {
        ToolComparison& t = lazy_tool();
        for (auto _ : st)
            t.run_typed();
        counts(st, kToolLines, kToolLines);
    })->Unit(benchmark::kMillisecond);

    Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    print_summary(collector, cases.w, landed);
    benchmark::Shutdown();
    return 0;
}
