// What the real 16-bit image costs per workload: the six workloads of bench/workloads drawn by
// the image on the counting x86 engine, as call scripts through the host tool's runner, with the
// instructions the emulated CPU executed per primitive and per unit. Each workload also runs on
// the native engine, and its planes must come out the same.
//
//   build/pc98gfx_image_cost              every workload at a tenth of its size
//   build/pc98gfx_image_cost --divisor 1  the full sizes (as bench/workloads draws them)
//   build/pc98gfx_image_cost --smoke      a hundredth: the form CI runs (seconds)
//   build/pc98gfx_image_cost --profile 8  also the 8 functions of the image that ran the most
//                                         instructions in each workload (from the linker map,
//                                         target/pc98gfx.map beside the image; --map FILE)
//
// Beside the image's figures: the estimated 80386 clock cycles (harness/x86_cycles.h) and the
// time at 16 and 25 MHz, the distinct bytes of code each workload ran, the instructions of the
// entry path alone, and the native build's instructions for the same workloads through the
// typed entries. This machine offers no hardware instruction counter to a program, so the
// native counts come from the program running itself under valgrind's callgrind with client
// requests (as bench/workloads/callgrind.sh does); without valgrind, or in a sanitizer build,
// that column stays empty.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cxxabi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "harness/x86_engine.h"
#include "host/runner.h"
#include "host/script.h"
#include "workloads/workloads.h"

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define PC98_HAVE_CALLGRIND 1
#endif

namespace pc98::bench {
namespace {

constexpr Work kImageWorks[] = {Work::Lines,   Work::Rects,  Work::FullFills,
                                Work::Circles, Work::Glyphs, Work::Dots};
// The lines before the workload's own calls: the display opened, the whole screen as the clip
// window.
constexpr uint32_t kSetupLines = 2;

void add(std::string& s, const char* entry, std::initializer_list<int> args) {
    s += entry;
    for (int a : args)
        s += ' ' + std::to_string(a);
    s += '\n';
}

// The workload as a call script, in the order the typed-entry engine of bench/workloads makes
// the calls.
std::string script_of(const Workloads& w, Work work) {
    std::string s = "open_display @ 1 @\nset_clip_window 0 0 639 399\n";
    switch (work) {
    case Work::Lines:
        for (const Segment& g : w.lines)
            add(s, "set_color", {g.colour}), add(s, "line_abs", {g.x1, g.y1, g.x2, g.y2});
        break;
    case Work::Rects:
        for (const Segment& g : w.rects)
            add(s, "set_color", {g.colour}), add(s, "fill_rect", {g.x1, g.y1, g.x2, g.y2});
        break;
    case Work::FullFills:
        for (uint8_t c : w.fills)
            add(s, "set_color", {c}), add(s, "fill_rect", {0, 0, kWidth - 1, kHeight - 1});
        break;
    case Work::Circles:
        for (const Circle& c : w.circles)
            add(s, "set_color", {c.colour}), add(s, "oval_abs", {c.x, c.y, c.r, c.r, 1});
        break;
    case Work::Glyphs:
        for (const TextRun& t : w.texts) {
            add(s, "set_color", {t.colour});
            char hex[4];
            s += "text_pstr_abs {";
            std::snprintf(hex, sizeof hex, "%02X", unsigned(kTextLength));
            s += hex;
            for (uint8_t c : t.codes) {
                std::snprintf(hex, sizeof hex, " %02X", unsigned(c));
                s += hex;
            }
            s += "} " + std::to_string(t.x) + ' ' + std::to_string(t.y) + '\n';
        }
        break;
    case Work::Dots:
        for (const DotList& d : w.dots) {
            add(s, "set_color", {d.colour});
            s += "plot_points " + std::to_string(kDotsPerList) + " [" + std::to_string(d.xy[0]) +
                 ' ' + std::to_string(d.xy[1]);
            for (size_t k = 2; k < d.xy.size(); k += 2)
                s += ' ' + std::to_string(d.xy[k] - d.xy[0]) + ' ' +
                     std::to_string(d.xy[k + 1] - d.xy[1]);
            s += "]\n";
        }
        break;
    case Work::OneDots:
        break;
    }
    return s;
}

// Sums the costs of the workload's own calls, and the code bytes they ran.
class Sum final : public host::CallObserver {
  public:
    explicit Sum(sim::FarCallEngine& e) : engine_(e) {}
    void begin(const uint8_t* const*) override {}
    void after_call(const host::CallRecord& record) override {
        sim::X86CallCost cost;
        if (!record.call) return;
        if (record.call->line <= kSetupLines) {
            sim::x86_take_code_bytes(engine_); // the setup's, not the workload's
            sim::X86Profile setup;
            if (profiling) sim::x86_take_profile(engine_, setup);
            return;
        }
        if (!sim::x86_last_call_cost(engine_, cost)) return;
        instructions += cost.instructions;
        cycles += cost.cycles;
        untimed += cost.untimed;
        timed = cost.timed;
    }
    uint64_t instructions = 0, cycles = 0, untimed = 0;
    bool timed = false, profiling = false;

  private:
    sim::FarCallEngine& engine_;
};

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// The native side, run by this program under callgrind (--native-child): the same workloads
// through the driver's typed entries (the engine of bench/workloads), each drawn once to warm
// up and once counted, its count dumped under the workload's name.
int native_child(int divisor) {
#if defined(PC98_HAVE_CALLGRIND)
    const Workloads w = make_workloads(kSeed, divisor);
    auto e = make_driver_engine(w);
    e->set_mode(Mode::Or);
    CALLGRIND_START_INSTRUMENTATION;
    for (Work work : kImageWorks) {
        e->run(work);
        CALLGRIND_ZERO_STATS;
        e->run(work);
        CALLGRIND_DUMP_STATS_AT(work_name(work));
    }
    return 0;
#else
    (void)divisor;
    return 1;
#endif
}

// The native build's instructions per workload: this program again, under valgrind's callgrind
// (no hardware counter is needed, and counts repeat exactly), its dumps read back by name.
// False, with the reason, when that cannot be done.
bool native_counts(int divisor, std::map<std::string, uint64_t>& counts, std::string& why) {
    if (kSanitized) return why = "a sanitizer build", false;
    std::string valgrind;
    if (const char* path = std::getenv("PATH"))
        for (std::string_view rest = path; !rest.empty() && valgrind.empty();) {
            const size_t colon = rest.find(':');
            const std::filesystem::path p =
                std::filesystem::path(rest.substr(0, colon)) / "valgrind";
            std::error_code ec;
            if (std::filesystem::is_regular_file(p, ec)) valgrind = p.string();
            rest = colon == std::string_view::npos ? "" : rest.substr(colon + 1);
        }
    if (valgrind.empty()) return why = "no valgrind on PATH", false;
    std::error_code ec;
    const std::string self = std::filesystem::read_symlink("/proc/self/exe", ec).string();
    if (ec) return why = "cannot find this program", false;
    char dir_template[] = "/tmp/pc98gfx_image_cost.XXXXXX";
    if (!mkdtemp(dir_template)) return why = "no temporary folder", false;
    const std::string dir = dir_template;
    const std::string out = "--callgrind-out-file=" + dir + "/out.%p";
    const std::string div = std::to_string(divisor);
    const pid_t child = fork();
    if (child == 0) {
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) dup2(null, 1), dup2(null, 2);
        execl(valgrind.c_str(), "valgrind", "--tool=callgrind", "--instr-atstart=no", out.c_str(),
              self.c_str(), "--native-child", div.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    const bool ran = child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
                     WEXITSTATUS(status) == 0;
    for (const auto& f : std::filesystem::directory_iterator(dir, ec)) {
        std::ifstream in(f.path());
        std::string line, name;
        while (std::getline(in, line)) {
            constexpr std::string_view kDesc = "desc: Trigger: Client Request: ";
            constexpr std::string_view kTotals = "totals: ";
            if (line.rfind(kDesc, 0) == 0) name = line.substr(kDesc.size());
            if (line.rfind(kTotals, 0) == 0 && !name.empty())
                counts[name] = std::strtoull(line.c_str() + kTotals.size(), nullptr, 10);
        }
    }
    std::filesystem::remove_all(dir, ec);
    if (!ran || counts.empty()) return why = "valgrind --tool=callgrind failed", false;
    return true;
}

// The image's functions by their offsets, from the linker map the build writes: the input
// sections of the code (" .text.NAME" and its address; one per function, local ones included,
// their names demangled) and the symbol lines ("0x00004c7a   void pc98::raster::...").
using Symbols = std::map<uint32_t, std::string>;
Symbols read_map(const std::string& path) {
    Symbols symbols;
    std::ifstream in(path);
    std::string line, section; // a section whose address is on the next line
    auto hex_at = [](const std::string& l, size_t at) {
        return uint32_t(std::strtoul(l.c_str() + at, nullptr, 16));
    };
    auto add_section = [&](const std::string& name, uint32_t at, uint32_t size) {
        if (size == 0 || symbols.count(at)) return;
        int status = 0;
        char* plain = abi::__cxa_demangle(name.c_str(), nullptr, nullptr, &status);
        symbols[at] = status == 0 && plain ? plain : name;
        std::free(plain);
    };
    while (std::getline(in, line)) {
        if (line.rfind(" .text.", 0) == 0) {
            const size_t end = line.find(' ', 7);
            section = line.substr(7, end == std::string::npos ? std::string::npos : end - 7);
            if (end == std::string::npos) continue;
            std::istringstream rest(line.substr(end));
            std::string at, size;
            rest >> at >> size;
            add_section(section, hex_at(at, 0), hex_at(size, 0));
            section.clear();
            continue;
        }
        const size_t at = line.find_first_not_of(' ');
        if (at == std::string::npos || at < 16 || line.compare(at, 2, "0x") != 0) {
            section.clear();
            continue;
        }
        const size_t end = line.find(' ', at);
        if (end == std::string::npos) continue;
        const size_t name = line.find_first_not_of(' ', end);
        if (name == std::string::npos) continue;
        if (!section.empty() && line.compare(name, 2, "0x") == 0) {
            add_section(section, hex_at(line, at), hex_at(line, name));
            section.clear();
            continue;
        }
        section.clear();
        if (line.find(" = ", name) != std::string::npos || line.compare(name, 2, "0x") == 0 ||
            line[name] == '(')
            continue;
        symbols[hex_at(line, at)] = line.substr(name);
    }
    return symbols;
}

// The `top` functions of the image that ran the most instructions in a workload.
std::string profile_text(const sim::X86Profile& p, const Symbols& symbols, int top) {
    struct Cost {
        uint64_t instructions = 0, cycles = 0;
    };
    std::map<std::string, Cost> by_function;
    uint64_t all = 0;
    const uint32_t image = uint32_t(p.code_segment) << 4;
    for (uint32_t a = 0; a < p.instructions.size(); ++a) {
        if (!p.instructions[a] && !p.cycles[a]) continue;
        std::string name = "(outside the image)";
        if (a >= image && a - image < 0x10000) {
            const auto it = symbols.upper_bound(a - image);
            name = it == symbols.begin() ? "(before the first symbol)" : std::prev(it)->second;
        }
        Cost& c = by_function[name];
        c.instructions += p.instructions[a];
        c.cycles += p.cycles[a];
        all += p.instructions[a];
    }
    std::vector<std::pair<std::string, Cost>> sorted(by_function.begin(), by_function.end());
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
        return a.second.instructions > b.second.instructions;
    });
    std::string text;
    for (int i = 0; i < top && i < int(sorted.size()); ++i) {
        char b[256];
        std::snprintf(b, sizeof b, "  %12llu %5.1f %% %12llu  %.150s\n",
                      static_cast<unsigned long long>(sorted[size_t(i)].second.instructions),
                      all ? 100.0 * double(sorted[size_t(i)].second.instructions) / double(all)
                          : 0.0,
                      static_cast<unsigned long long>(sorted[size_t(i)].second.cycles),
                      sorted[size_t(i)].first.c_str());
        text += b;
    }
    return text;
}

// The entry path alone: calls that do next to nothing once the arguments are in.
constexpr const char* kEntryScript = "open_display @ 1 @\nget_color\nset_color 5\n"
                                     "move_abs 10 10\nset_clip_window 0 0 639 399\n";

class EntryCosts final : public host::CallObserver {
  public:
    explicit EntryCosts(const sim::FarCallEngine& e) : engine_(e) {}
    void begin(const uint8_t* const*) override {}
    void after_call(const host::CallRecord& record) override {
        sim::X86CallCost cost;
        if (!record.call || record.call->line == 1 || !sim::x86_last_call_cost(engine_, cost))
            return;
        char b[128];
        std::snprintf(b, sizeof b, "  %s %llu instructions, %llu cycles\n",
                      host::entry_name(record.call->entry),
                      static_cast<unsigned long long>(cost.instructions),
                      static_cast<unsigned long long>(cost.cycles));
        text += b;
    }
    std::string text;

  private:
    const sim::FarCallEngine& engine_;
};

int run(int divisor, int top, std::string map) {
    sim::X86Options o;
    o.count = true;
    o.profile = top > 0;
    Symbols symbols;
    if (top > 0) {
        if (map.empty())
            map = (std::filesystem::path(sim::real_image_path()).parent_path() / "target" /
                   "pc98gfx.map")
                      .string();
        symbols = read_map(map);
        if (symbols.empty()) {
            std::fprintf(stderr, "pc98gfx_image_cost: no symbols in the linker map %s\n",
                         map.c_str());
            return 1;
        }
    }
    std::string why;
    auto engine = sim::make_x86_engine(o, &why);
    if (!engine) {
        std::fprintf(stderr, "pc98gfx_image_cost: %s\n", why.c_str());
        return 1;
    }
    const Workloads w = make_workloads(kSeed, divisor);
    std::map<std::string, uint64_t> native;
    std::string no_native;
    const bool have_native = native_counts(divisor, native, no_native);

    std::printf("The real image on the x86 engine, OR mode, workloads at 1/%d of their size.\n",
                divisor);
    std::printf("Per primitive (its set_color included): instructions, estimated 80386 clock "
                "cycles and the time\nthey take at 16 and 25 MHz; the distinct bytes of code "
                "the workload ran; the native build's\ninstructions (callgrind, typed entries) "
                "and the image's over them.\n");
    std::printf("%-17s %6s %12s %10s %12s %9s %9s %7s %10s %7s\n", "workload", "calls", "instr.",
                "per unit", "cycles", "us@16MHz", "us@25MHz", "code B", "native", "ratio");
    int status = 0;
    std::string profiles;
    bool timed = false;
    uint64_t untimed = 0;
    double fill_per_plane_byte = 0, fill_cycles_per_plane_byte = 0;
    for (Work work : kImageWorks) {
        const std::string text = script_of(w, work);
        sim::SessionOptions so;
        so.engine = engine;
        Sum sum(*engine);
        sum.profiling = top > 0;
        const host::RunOutput image = host::run_script(text, work_name(work), so, &sum);
        const uint64_t code_bytes = sim::x86_take_code_bytes(*engine);
        sim::X86Profile profile;
        if (top > 0 && sim::x86_take_profile(*engine, profile))
            profiles += std::string(work_name(work)) + ": instructions, share, cycles\n" +
                        profile_text(profile, symbols, top);
        const host::RunOutput plain = host::run_script(text, work_name(work));
        if (image.status != host::kRanOk || plain.status != host::kRanOk) {
            std::fprintf(stderr, "%s: %s%s", work_name(work), image.diagnostics.c_str(),
                         plain.diagnostics.c_str());
            status = 1;
            continue;
        }
        const bool same = image.planes == plain.planes;
        if (!same) status = 1;
        timed = sum.timed;
        untimed += sum.untimed;
        const double n = double(w.primitives(work)), units = double(w.units(work));
        const double per = n > 0 ? double(sum.instructions) / n : 0.0;
        const double cycles = n > 0 ? double(sum.cycles) / n : 0.0;
        char native_text[32] = "-", ratio_text[32] = "-";
        if (const auto it = native.find(work_name(work)); it != native.end() && n > 0) {
            const double nat = double(it->second) / n;
            std::snprintf(native_text, sizeof native_text, "%.0f", nat);
            std::snprintf(ratio_text, sizeof ratio_text, "%.2f", nat > 0 ? per / nat : 0.0);
        }
        if (work == Work::FullFills) {
            uint64_t plane_bytes = 0;
            for (uint8_t c : w.fills)
                plane_bytes += uint64_t(__builtin_popcount(planes_of(c))) * kPlaneVisibleBytes;
            if (plane_bytes) {
                fill_per_plane_byte = double(sum.instructions) / double(plane_bytes);
                fill_cycles_per_plane_byte = double(sum.cycles) / double(plane_bytes);
            }
        }
        std::printf(
            "%-17s %6zu %12.0f %10.2f %12.0f %9.1f %9.1f %7llu %10s %7s /%s%s\n", work_name(work),
            w.primitives(work), per, units > 0 ? double(sum.instructions) / units : 0.0, cycles,
            cycles / 16, cycles / 25, static_cast<unsigned long long>(code_bytes), native_text,
            ratio_text, unit_name(work), same ? "" : "  (planes differ from the native engine's)");
    }
    std::printf("Full-screen fills: %.3f instructions and %.2f cycles per plane byte.\n",
                fill_per_plane_byte, fill_cycles_per_plane_byte);
    std::printf("%s", profiles.c_str());

    sim::SessionOptions so;
    so.engine = engine;
    EntryCosts entries(*engine);
    if (host::run_script(kEntryScript, "entries", so, &entries).status != host::kRanOk) status = 1;
    std::printf("Entry path, one call each:\n%s", entries.text.c_str());

    if (!timed)
        std::printf("No cycle estimate: this build has no Capstone.\n");
    else if (untimed) { // the table must cover what the image runs: a failure
        std::printf("%llu instructions not in the cycle table (4 cycles each).\n",
                    static_cast<unsigned long long>(untimed));
        status = 1;
    }
    if (!have_native) std::printf("No native counts: %s.\n", no_native.c_str());
#ifndef __OPTIMIZE__
    if (have_native) std::printf("The native counts are of an unoptimised build.\n");
#endif
    return status;
}

} // namespace
} // namespace pc98::bench

int main(int argc, char** argv) {
    int divisor = 10, top = 0;
    std::string map;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--smoke") == 0) {
            divisor = 100;
        } else if (std::strcmp(argv[i], "--divisor") == 0 && i + 1 < argc) {
            divisor = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--profile") == 0 && i + 1 < argc) {
            top = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--map") == 0 && i + 1 < argc) {
            map = argv[++i];
        } else if (std::strcmp(argv[i], "--native-child") == 0 && i + 1 < argc) {
            return pc98::bench::native_child(std::atoi(argv[++i]));
        } else {
            std::fprintf(stderr, "usage: pc98gfx_image_cost [--smoke | --divisor N] "
                                 "[--profile N [--map FILE]]\n");
            return 2;
        }
    }
    if (divisor < 1 || divisor > 100) {
        std::fprintf(stderr, "pc98gfx_image_cost: the divisor is 1 to 100\n");
        return 2;
    }
    return pc98::bench::run(divisor, top, map);
}
