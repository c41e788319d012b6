// What the real 16-bit image costs per workload: the six workloads of bench/workloads drawn by
// the image on the counting x86 engine, as call scripts through the host tool's runner, with the
// instructions the emulated CPU executed per primitive and per unit. Each workload also runs on
// the native engine, and its planes must come out the same.
//
//   build/pc98gfx_image_cost              every workload at a tenth of its size
//   build/pc98gfx_image_cost --divisor 1  the full sizes (as bench/workloads draws them)
//   build/pc98gfx_image_cost --smoke      a hundredth: the form CI runs (seconds)
//
// The native build's instruction counts for the same workloads come from
// bench/workloads/callgrind.sh.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "harness/x86_engine.h"
#include "host/runner.h"
#include "host/script.h"
#include "workloads/workloads.h"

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

// Sums the instructions of the workload's own calls.
class Sum final : public host::CallObserver {
  public:
    explicit Sum(const sim::FarCallEngine& e) : engine_(e) {}
    void begin(const uint8_t* const*) override {}
    void after_call(const host::CallRecord& record) override {
        sim::X86CallCost cost;
        if (!record.call || record.call->line <= kSetupLines) return;
        if (sim::x86_last_call_cost(engine_, cost)) instructions += cost.instructions;
    }
    uint64_t instructions = 0;

  private:
    const sim::FarCallEngine& engine_;
};

int run(int divisor) {
    sim::X86Options o;
    o.count = true;
    std::string why;
    auto engine = sim::make_x86_engine(o, &why);
    if (!engine) {
        std::fprintf(stderr, "pc98gfx_image_cost: %s\n", why.c_str());
        return 1;
    }
    const Workloads w = make_workloads(kSeed, divisor);
    std::printf("The real image on the x86 engine, OR mode, workloads at 1/%d of their size\n",
                divisor);
    std::printf("%-20s %8s %14s %14s %12s\n", "workload", "calls", "instructions", "per primitive",
                "per unit");
    int status = 0;
    for (Work work : kImageWorks) {
        const std::string text = script_of(w, work);
        sim::SessionOptions so;
        so.engine = engine;
        Sum sum(*engine);
        const host::RunOutput image = host::run_script(text, work_name(work), so, &sum);
        const host::RunOutput native = host::run_script(text, work_name(work));
        if (image.status != host::kRanOk || native.status != host::kRanOk) {
            std::fprintf(stderr, "%s: %s%s", work_name(work), image.diagnostics.c_str(),
                         native.diagnostics.c_str());
            status = 1;
            continue;
        }
        const bool same = image.planes == native.planes;
        if (!same) status = 1;
        const double n = double(w.primitives(work)), units = double(w.units(work));
        std::printf("%-20s %8zu %14llu %14.1f %12.2f /%s%s\n", work_name(work), w.primitives(work),
                    static_cast<unsigned long long>(sum.instructions),
                    n > 0 ? double(sum.instructions) / n : 0.0,
                    units > 0 ? double(sum.instructions) / units : 0.0, unit_name(work),
                    same ? "" : "  (planes differ from the native engine's)");
    }
    return status;
}

} // namespace
} // namespace pc98::bench

int main(int argc, char** argv) {
    int divisor = 10;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--smoke") == 0) {
            divisor = 100;
        } else if (std::strcmp(argv[i], "--divisor") == 0 && i + 1 < argc) {
            divisor = std::atoi(argv[++i]);
        } else {
            std::fprintf(stderr, "usage: pc98gfx_image_cost [--smoke | --divisor N]\n");
            return 2;
        }
    }
    if (divisor < 1 || divisor > 100) {
        std::fprintf(stderr, "pc98gfx_image_cost: the divisor is 1 to 100\n");
        return 2;
    }
    return pc98::bench::run(divisor);
}
