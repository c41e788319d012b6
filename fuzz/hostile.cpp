// pc98gfx_hostile: a hostile host. It makes seeded random sequences of entry calls of the kind a
// careless or malicious host makes, and plays each on the native engine under the strict write
// guard and, when this build has the emulated CPU, on the real image under the strict x86 engine:
//   - words over the whole 16-bit range (a third of them from values near the limits);
//   - far pointers into every region of the megabyte: host areas, the interrupt vectors, the BIOS
//     data, DOS's MCBs, the host's stack below SP, the driver's own image, its WorkBuffer and
//     ScaleTable, the text memory, the planes, the ROM, and anywhere at all;
//   - DOS faults between the buffer entries: little free memory, refused allocations, a damaged
//     MCB chain.
// Every call must come back as the convention demands, or be refused by the harness as host
// misuse, the same on both engines. While every pointer of the sequence so far named host areas
// (the inputs are defined), the planes, the WorkBuffer, the state and the results must be the
// same on both engines after every call.
//
//   pc98gfx_hostile [--seconds N] [--seed S] [--count N] [--engine NAME] [--native-only]
//                   [--print]
//
// --engine names the engine the native one is compared with: x86-strict (the default) or
// x86-v86, the strict checks with the image in virtual-8086 mode.
// Sequences run from seed S (default 1) until N sequences (--count) or N seconds (--seconds,
// default 30) are done. Exit status 0 when nothing was found, 1 after a finding (the seed is
// printed: --seed S --count 1 --print replays it and lists its calls), 2 for a bad command line.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "harness/session.h"
#include "harness/x86_engine.h"
#include "host/outputs.h"
#include "pc98gfx/entries.h"

namespace pc98::hostile {
namespace {

using sim::Arg;
using sim::CallResult;
using sim::Session;

// Where a generated far pointer points, resolved on each engine's machine at the time of the call
// (segments such as the WorkBuffer's differ between the engines, whose images differ in size).
enum class Region : uint8_t {
    HostArea,   // a fresh host area: filled from the generator for data, zero for out-pointers
    Vectors,    // 0000:xxxx, the interrupt vectors
    BiosData,   // 0040:xxxx
    Mcb,        // the MCB in front of one of the driver's blocks (or the first MCB)
    HostStack,  // the host's stack, just below SP and across the call's frame
    Image,      // the driver's own image: code, data, its private stack
    WorkBuffer, // the driver's WorkBuffer
    ScaleTable, // the driver's ScaleTable
    Text,       // text memory
    Plane,      // one of the planes
    Rom,        // F000:xxxx
    Anywhere,   // any segment and offset
};
constexpr int kRegions = 12;

struct Pointer {
    Region region = Region::HostArea;
    uint16_t offset = 0;        // within the region (or the offset itself for Anywhere)
    uint16_t segment = 0;       // Anywhere only
    std::vector<uint8_t> bytes; // HostArea: the data the host put there
};

struct Op {
    enum Kind : uint8_t { Entry, InitDriver, FreeMemory, FailAllocation, DamageChain } kind = Entry;
    int entry = 0;
    std::vector<uint16_t> words;   // one per argument; unused for pointers
    std::vector<Pointer> pointers; // one per argument; used for pointers
    uint32_t amount = 0;           // FreeMemory: paragraphs; FailAllocation: nth | error << 8
};

constexpr uint16_t kNearLimits[] = {
    0,      1,      2,      7,      8,      15,     16,     51,     52,     79,     80,     81,
    102,    103,    204,    205,    255,    256,    399,    400,    401,    639,    640,    641,
    1279,   4095,   4096,   8190,   8191,   8192,   16383,  16384,  16385,  32766,  32767,  0x8000,
    0x8001, 0xFFFF, 0xFFFE, 0xFFF8, 0xFF00, 0x00FF, 0xC000, 0xFC18, 0xFE70, 0xFD80, 0xA55A, 0xA55B};

class Generator {
  public:
    explicit Generator(uint32_t seed) : rng_(seed) {}

    std::vector<Op> sequence() {
        // Half the sequences keep every pointer in host areas, so that the engines are compared
        // over whole sequences; the others aim anywhere.
        anywhere_ = pick(2) == 0;
        std::vector<Op> ops;
        Op init;
        init.kind = Op::InitDriver;
        init.words = {pick(4) == 0 ? word() : uint16_t(pick(2) ? 0xA55A : 0xA55B)};
        ops.push_back(init);
        ops.push_back(open_display());
        const int calls = 8 + pick(56);
        for (int i = 0; i < calls; ++i) {
            const unsigned r = pick(100);
            if (r < 3) {
                Op f;
                f.kind = Op::FreeMemory;
                static constexpr uint32_t kNear[] = {0x402, 0x401, 4099, 4099 + 0x402, 0, 1, 163};
                f.amount = kNear[pick(std::size(kNear))];
                ops.push_back(f);
            } else if (r < 6) {
                Op f;
                f.kind = Op::FailAllocation;
                f.amount = pick(3) | (pick(2) ? 7u : 8u) << 8;
                ops.push_back(f);
            } else if (r < 7) {
                Op f;
                f.kind = Op::DamageChain;
                ops.push_back(f);
            } else if (r < 12) {
                ops.push_back(open_display());
            } else {
                ops.push_back(entry(int(pick(kEntryCount))));
            }
        }
        return ops;
    }

  private:
    unsigned pick(size_t n) { return unsigned(rng_() % n); }

    uint16_t word() {
        switch (pick(6)) {
        case 0:
        case 1:
            return kNearLimits[pick(std::size(kNearLimits))];
        case 2:
            return uint16_t(int(pick(1400)) - 400); // mostly on the screen
        case 3:
            return uint16_t(int(pick(65)) - 32);
        default:
            return uint16_t(rng_());
        }
    }

    Pointer pointer(bool out) {
        Pointer p;
        // Two in three pointers name host areas, so that most sequences stay defined for a while.
        p.region = !anywhere_ || pick(3) < 2 ? Region::HostArea : Region(pick(kRegions));
        p.offset = uint16_t(rng_());
        p.segment = uint16_t(rng_());
        if (p.region == Region::HostArea && !out) {
            p.bytes.resize(1 + pick(pick(4) == 0 ? 1500 : 64));
            for (uint8_t& b : p.bytes)
                b = uint8_t(pick(4) == 0 ? kNearLimits[pick(std::size(kNearLimits))] : rng_());
        }
        return p;
    }

    Op entry(int n) {
        Op op;
        op.entry = n;
        for (const char* k = kEntryInfo[n].kinds; *k; ++k) {
            const bool far = is_far_kind(*k);
            op.words.push_back(far ? 0 : word());
            op.pointers.push_back(far ? pointer(*k == 'o') : Pointer{});
        }
        return op;
    }

    Op open_display() {
        Op op = entry(pick(2) ? 0 : 2);
        op.words[1] = uint16_t(pick(4) == 0 ? word() : pick(5)); // max_zoom
        return op;
    }

    std::mt19937 rng_;
    bool anywhere_ = false;
};

// One engine's side of a sequence.
struct Side {
    const char* name;
    std::unique_ptr<Session> s;
};

std::string hex4(uint16_t v) {
    char b[8];
    std::snprintf(b, sizeof b, "%04X", v);
    return b;
}

// The far pointer a generated pointer is on this side's machine; host areas are allocated.
FarPtr resolve(Session& s, const Pointer& p) {
    const DriverState& st = s.state();
    const uint16_t code = s.code_segment();
    switch (p.region) {
    case Region::HostArea: {
        if (p.bytes.empty()) return s.host_alloc(16);
        return s.host_bytes(p.bytes);
    }
    case Region::Vectors:
        return {uint16_t(p.offset & 0x3FF), 0};
    case Region::BiosData:
        return {uint16_t(p.offset & 0xFF), 0x40};
    case Region::Mcb: {
        const uint16_t seg = st.WorkBuffer.seg != 0 ? st.WorkBuffer.seg
                             : st.ScaleTable != 0   ? st.ScaleTable
                                                    : code;
        return {uint16_t(p.offset & 15), uint16_t(seg - 1)};
    }
    case Region::HostStack:
        return {uint16_t(s.sp() - 48 + (p.offset & 63)), s.ss()};
    case Region::Image:
        return {uint16_t(p.offset % 0xF000), code};
    case Region::WorkBuffer:
        return {uint16_t(p.offset & 0x3FFF), st.WorkBuffer.seg};
    case Region::ScaleTable:
        return {p.offset, st.ScaleTable};
    case Region::Text:
        return {uint16_t(p.offset % 8000), uint16_t(p.offset & 1 ? 0xA200 : 0xA000)};
    case Region::Plane:
        return {uint16_t(p.offset & 0x7FFF), kPlaneSegment[p.segment % 3]};
    case Region::Rom:
        return {p.offset, 0xF000};
    case Region::Anywhere:
        break;
    }
    // A segment above F000h reaches past the first megabyte, where a real-mode address goes to
    // the high memory area or wraps, as the A20 line decides: the harness refuses a pointer that
    // starts there, and one that starts below but runs on past FFFFFh is kept out of the
    // sequences (the two engines read different memory there).
    if (p.segment > 0xF000) {
        if (p.offset & 1) return {p.offset, 0xF000};
        const uint32_t below = 0x100000u - (uint32_t(p.segment) << 4);
        return {uint16_t(std::max<uint32_t>(p.offset, below)), p.segment};
    }
    return {p.offset, p.segment};
}

// What both engines must agree on while the inputs are defined: the planes, the WorkBuffer's
// bytes, the state as the tool writes it, and the call's result (a pointer result or out-word
// that names a segment differs between the images and is left out).
std::string outputs(Session& s, const Op& op, const CallResult& r,
                    const std::vector<FarPtr>& outs) {
    std::string o;
    for (unsigned k = 0; k < 3; ++k)
        o.append(reinterpret_cast<const char*>(s.plane(k)), kPlaneBytes);
    const DriverState& st = s.state();
    if (st.WorkBuffer.seg != 0) {
        const std::vector<uint8_t> wb = s.read({0, st.WorkBuffer.seg}, kWorkBufferBytes);
        o.append(wb.begin(), wb.end());
    }
    o += host::state_json(st);
    o += r.ok ? "ok" : "refused";
    if (op.kind == Op::Entry) {
        const std::string_view name = kEntryInfo[op.entry].name;
        if (name != "get_work_buffer") o += " ax=" + std::to_string(r.ax);
        for (size_t k = 0, j = 0; kEntryInfo[op.entry].kinds[k]; ++k) {
            if (kEntryInfo[op.entry].kinds[k] != 'o') continue;
            const FarPtr p = outs[j++];
            // work_segment names a segment; the band descriptor a far pointer and a count. What
            // lies elsewhere than in a host area is not the call's alone (the real image keeps
            // words on the host's stack below SP).
            if (k == 0 && (op.entry == 0 || op.entry == 2)) continue;
            if (!r.ok || op.pointers[k].region != Region::HostArea) continue;
            const size_t n = name == "capture_band" ? 0 : 2;
            for (size_t i = 0; i < n; ++i)
                o += " " + std::to_string(s.read8(far_add(p, uint16_t(i))));
        }
    }
    return o;
}

std::string call_text(const Op& op) {
    switch (op.kind) {
    case Op::InitDriver:
        return "init_driver " + std::to_string(op.words[0]);
    case Op::FreeMemory:
        return "(DOS: free memory " + std::to_string(op.amount) + " paragraphs)";
    case Op::FailAllocation:
        return "(DOS: refuse allocation +" + std::to_string(op.amount & 0xFF) + " with error " +
               std::to_string(op.amount >> 8) + ")";
    case Op::DamageChain:
        return "(DOS: damage the MCB chain)";
    case Op::Entry:
        break;
    }
    static const char* const kRegionNames[kRegions] = {
        "host", "vectors", "bios-data", "mcb",   "host-stack", "image",
        "work", "scale",   "text",      "plane", "rom",        "anywhere"};
    std::string line = kEntryInfo[op.entry].name;
    for (size_t k = 0; kEntryInfo[op.entry].kinds[k]; ++k) {
        const char kind = kEntryInfo[op.entry].kinds[k];
        if (is_far_kind(kind)) {
            const Pointer& p = op.pointers[k];
            line += std::string(" <") + kRegionNames[int(p.region)] + "+" + hex4(p.offset);
            if (p.region == Region::Anywhere) line = line + " " + hex4(p.segment);
            if (!p.bytes.empty()) line += " " + std::to_string(p.bytes.size()) + " bytes";
            line += ">";
        } else {
            line += " " + std::to_string(int16_t(op.words[k]));
        }
    }
    return line;
}

struct Totals {
    uint64_t sequences = 0, calls = 0, compared = 0, refused = 0, undefined = 0;
};

// Bytes of an output as text: the planes' and the WorkBuffer's bytes outside printable ASCII as
// \xNN, so that a finding shows the difference whatever part of the output it lies in.
std::string printable(std::string_view bytes) {
    std::string o;
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x20 && b < 0x7F && b != '\\') {
            o += c;
            continue;
        }
        static constexpr char kHex[] = "0123456789ABCDEF";
        o += "\\x";
        o += kHex[b >> 4];
        o += kHex[b & 15];
    }
    return o;
}

struct Finding {
    std::string what;
};

class Runner {
  public:
    Runner(bool native_only, const sim::X86Options& options, const char* name, bool print)
        : print_(print), name_(name) {
        if (native_only) return;
        std::string why;
        sim::X86Options o = options;
        o.timeout_us = 20'000'000;
        x86_ = sim::make_x86_engine(o, &why);
        if (!x86_) std::fprintf(stderr, "pc98gfx_hostile: native engine only (%s)\n", why.c_str());
    }

    bool has_x86() const { return x86_ != nullptr; }

    // Plays one sequence; returns the finding, if any.
    std::optional<Finding> play(const std::vector<Op>& ops, Totals& totals) {
        std::vector<Side> sides;
        sides.push_back({"native", std::make_unique<Session>()});
        sides.back().s->write_guard()->set_strict(true);
        if (x86_) {
            sim::SessionOptions so;
            so.engine = x86_;
            sides.push_back({name_, std::make_unique<Session>(so)});
        }
        // The same DOS faults on both machines: free memory settings within what both have.
        uint32_t all_free = UINT32_MAX;
        for (Side& side : sides)
            all_free = std::min(all_free, side.s->machine().free_paragraphs());
        bool defined = true, damaged = false;
        for (size_t i = 0; i < ops.size(); ++i) {
            const Op& op = ops[i];
            if (print_) std::printf("%4zu %s\n", i, call_text(op).c_str());
            std::vector<std::string> out(sides.size());
            std::vector<CallResult> results(sides.size());
            for (size_t k = 0; k < sides.size(); ++k) {
                Session& s = *sides[k].s;
                const size_t mark = s.host_mark();
                std::vector<FarPtr> outs;
                CallResult r;
                r.ok = true;
                switch (op.kind) {
                case Op::InitDriver:
                    r = s.init_driver(op.words[0]).call;
                    break;
                case Op::FreeMemory:
                    if (!damaged) s.machine().set_free_memory(std::min(op.amount, all_free));
                    break;
                case Op::FailAllocation:
                    s.machine().fail_allocation(op.amount & 0xFF, uint16_t(op.amount >> 8));
                    break;
                case Op::DamageChain:
                    s.machine().damage_mcb_chain();
                    break;
                case Op::Entry: {
                    std::vector<Arg> args;
                    for (size_t a = 0; kEntryInfo[op.entry].kinds[a]; ++a) {
                        const char kind = kEntryInfo[op.entry].kinds[a];
                        if (is_far_kind(kind)) {
                            const FarPtr p = resolve(s, op.pointers[a]);
                            if (kind == 'o') outs.push_back(p);
                            args.emplace_back(p);
                        } else {
                            args.emplace_back(int32_t(op.words[a]));
                        }
                    }
                    r = s.call(op.entry, args);
                    break;
                }
                }
                results[k] = r;
                if (!r.ok && r.error().rfind("host misuse", 0) != 0)
                    return Finding{std::string(sides[k].name) + ": call " + std::to_string(i) +
                                   " " + call_text(op) + ": " + r.error()};
                if (!r.ok) ++totals.refused;
                out[k] = outputs(s, op, r, outs);
                s.host_release(mark);
            }
            if (op.kind == Op::DamageChain) damaged = true;
            ++totals.calls;
            // A pointer that names anything but a host area makes the rest of the sequence
            // undefined, unless the harness refused the call before the driver saw it.
            if (op.kind == Op::Entry && results[0].ok)
                for (size_t a = 0; kEntryInfo[op.entry].kinds[a]; ++a) {
                    const char kind = kEntryInfo[op.entry].kinds[a];
                    if (is_far_kind(kind) && op.pointers[a].region != Region::HostArea)
                        defined = false;
                }
            // Where the driver's image ends differs between the engines (the real image is the
            // larger): a pointer outside the host areas may be refused on one engine only.
            bool outside_host_areas = false;
            if (op.kind == Op::Entry)
                for (size_t a = 0; kEntryInfo[op.entry].kinds[a]; ++a)
                    outside_host_areas =
                        outside_host_areas || (kEntryInfo[op.entry].kinds[a] != 'w' &&
                                               kEntryInfo[op.entry].kinds[a] != 'u' &&
                                               kEntryInfo[op.entry].kinds[a] != 'b' &&
                                               op.pointers[a].region != Region::HostArea);
            if (outside_host_areas && sides.size() == 2 && results[0].ok != results[1].ok)
                defined = false;
            else if (sides.size() == 2) {
                if (results[0].ok != results[1].ok)
                    return Finding{
                        "call " + std::to_string(i) + " " + call_text(op) + ": native " +
                        (results[0].ok ? "ran it" : "refused it") + ", x86-strict " +
                        (results[1].ok ? "ran it" : "refused it") +
                        (results[0].ok ? ": " + results[1].error() : ": " + results[0].error())};
                if (defined && out[0] != out[1]) {
                    size_t at = 0;
                    while (at < out[0].size() && at < out[1].size() && out[0][at] == out[1][at])
                        ++at;
                    return Finding{"call " + std::to_string(i) + " " + call_text(op) +
                                   ": the engines differ at output byte " + std::to_string(at) +
                                   " (planes, WorkBuffer, state, result): native \"" +
                                   printable(out[0].substr(at > 40 ? at - 40 : 0, 80)) +
                                   "\", x86 \"" +
                                   printable(out[1].substr(at > 40 ? at - 40 : 0, 80)) + "\""};
                }
                if (defined) ++totals.compared;
            }
            if (!defined) ++totals.undefined;
        }
        ++totals.sequences;
        return std::nullopt;
    }

  private:
    std::shared_ptr<sim::FarCallEngine> x86_;
    bool print_;
    const char* name_;
};

int usage() {
    std::fprintf(stderr, "usage: pc98gfx_hostile [--seconds N] [--seed S] [--count N] "
                         "[--engine x86-strict|x86-v86] [--native-only] [--print]\n");
    return 2;
}

} // namespace
} // namespace pc98::hostile

int main(int argc, char** argv) {
    using namespace pc98::hostile;
    double seconds = 30;
    uint64_t count = 0;
    uint32_t seed = 1;
    bool native_only = false, print = false;
    const char* engine = "x86-strict";
    pc98::sim::X86Options options;
    options.strict = true;
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        auto value = [&](auto& v) {
            if (i + 1 >= argc) return false;
            char* end = nullptr;
            const double d = std::strtod(argv[++i], &end);
            if (*end != '\0' || d < 0) return false;
            v = decltype(+v)(d);
            return true;
        };
        if (a == "--seconds") {
            if (!value(seconds)) return usage();
        } else if (a == "--count") {
            if (!value(count)) return usage();
        } else if (a == "--seed") {
            if (!value(seed)) return usage();
        } else if (a == "--engine") {
            if (i + 1 >= argc || !pc98::sim::x86_options_for(argv[i + 1], options) ||
                !options.strict)
                return usage();
            engine = argv[++i];
        } else if (a == "--native-only") {
            native_only = true;
        } else if (a == "--print") {
            print = true;
        } else {
            return usage();
        }
    }
    // Every native call runs under the strict write guard; a report comes back as the call's
    // error, which the runner prints with the seed.
    pc98::sim::WriteGuard::set_enabled_by_default(true);
    Runner runner(native_only, options, engine, print);
    Totals totals;
    const auto start = std::chrono::steady_clock::now();
    for (uint32_t s = seed;; ++s) {
        if (count > 0 && s - seed >= count) break;
        if (count == 0 &&
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() >=
                seconds)
            break;
        Generator g(s);
        const std::vector<Op> ops = g.sequence();
        if (auto f = runner.play(ops, totals)) {
            std::printf("FINDING in seed %u: %s\nreplay: pc98gfx_hostile --seed %u --count 1 "
                        "--print%s\n",
                        s, f->what.c_str(), s, native_only ? " --native-only" : "");
            return 1;
        }
    }
    std::printf("hostile host: %llu sequences, %llu calls (%llu compared between the engines, "
                "%llu after an undefined input, %llu refused as host misuse), %s, no finding\n",
                (unsigned long long)totals.sequences, (unsigned long long)totals.calls,
                (unsigned long long)totals.compared, (unsigned long long)totals.undefined,
                (unsigned long long)totals.refused,
                runner.has_x86() ? (std::string("native and ") + engine).c_str() : "native only");
    return 0;
}
