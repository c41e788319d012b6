// Recorded outputs: after every call of every example and of a set of seeded random scripts, a
// checksum of the planes, the WorkBuffer, the driver state and the result lines, kept in
// tests/golden/outputs.txt. A run that differs is reported with the first call after which it
// differs and the part (planes, WorkBuffer, state, results) that differs there.
//
// The record changes only on request: PC98_UPDATE_GOLDEN=1 rewrites it from the current build
// (review the diff; a change of structure must leave it untouched). docs/demo.png is compared by
// its decoded pixels with the screen examples/demo.calls draws.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/outputs.h"
#include "host/runner.h"
#include "host/script.h"
#include "pc98gfx/entries.h"

namespace pc98::host {
namespace {

namespace fs = std::filesystem;

const char* const kGoldenFile = PC98_SOURCE_DIR "/tests/golden/outputs.txt";
constexpr int kRandomScripts = 12;
constexpr int kRandomCalls = 200;

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// 32-bit FNV-1a.
uint32_t fnv(const void* data, size_t n) {
    const auto* p = static_cast<const uint8_t*>(data);
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < n; ++i)
        h = (h ^ p[i]) * 16777619u;
    return h;
}

// The checksums of what one run left behind.
struct Sums {
    uint32_t planes = 0, workbuf = 0, state = 0, results = 0;
    friend bool operator==(const Sums&, const Sums&) = default;
};

constexpr const char* kPartNames[4] = {"planes", "WorkBuffer", "state", "results"};

Sums sums_of(const RunOutput& out) {
    return {fnv(out.planes.data(), out.planes.size()), fnv(out.workbuf.data(), out.workbuf.size()),
            fnv(out.state.data(), out.state.size()),
            fnv(out.results.data(), out.results.size()) ^ uint32_t(out.status)};
}

std::string hex(uint32_t v) {
    char buf[9];
    std::snprintf(buf, sizeof buf, "%08x", v);
    return buf;
}

std::string format_sums(const Sums& s) {
    return hex(s.planes) + " " + hex(s.workbuf) + " " + hex(s.state) + " " + hex(s.results);
}

// The first `calls` calls of a parsed script.
Script prefix(const Script& s, size_t calls) {
    Script p = s;
    p.calls.resize(calls);
    return p;
}

// A small deterministic generator (the standard distributions differ between libraries).
struct Rng {
    uint64_t s;
    uint32_t next() {
        s = s * 6364136223846793005ull + 1442695040888963407ull;
        return uint32_t(s >> 33);
    }
    int range(int lo, int hi) { return lo + int(next() % uint32_t(hi - lo + 1)); }
    bool chance(int percent) { return int(next() % 100) < percent; }
};

// A coordinate: mostly on or near the screen, sometimes far off it or at the ends of the range.
int coordinate(Rng& r) {
    const int pick = r.range(0, 99);
    if (pick < 75) return r.range(-60, 700);
    if (pick < 93) return r.range(-3000, 3000);
    return r.chance(50) ? r.range(-32768, -32000) : r.range(32000, 32767);
}

std::string text_literal(Rng& r, bool counted) {
    std::string t = counted ? "p\"" : "\"";
    for (int i = r.range(0, 24); i > 0; --i) {
        const int c = r.range(32, 126);
        if (c == '"' || c == '\\') t += '\\';
        t += char(c);
    }
    return t + "\"";
}

// One argument, chosen by its name in the EntryTable and then by its kind.
std::string argument(Rng& r, const std::string& entry, const std::string& name, char kind) {
    auto num = [](int v) { return std::to_string(v); };
    if (kind == 'o') return "@";
    if (name == "text") return text_literal(r, entry.find("pstr") != std::string::npos);
    if (name == "points") {
        std::string w = "[";
        for (int i = r.range(0, 30) * 2; i > 0; --i)
            w += num(r.chance(80) ? r.range(-40, 40) : coordinate(r)) + (i > 1 ? " " : "");
        return w + "]";
    }
    if (name == "bitmap") {
        std::string b = "{";
        for (int i = r.range(1, 48); i > 0; --i)
            b += hex(r.next() & 0xFF).substr(6) + (i > 1 ? " " : "");
        return b + "}";
    }
    if (name == "zoom" || name == "max_zoom")
        return num(r.chance(90) ? r.range(1, 4) : r.range(0, 9));
    if (name == "colour") return num(r.chance(90) ? r.range(0, 15) : r.range(16, 255));
    if (name == "width") return num(r.chance(80) ? r.range(0, 60) : r.range(-400, 2000));
    if (name == "radius" || name == "rx" || name == "ry")
        return num(r.chance(85) ? r.range(0, 200) : r.range(-50, 3000));
    if (name == "size") return num(r.range(-4, 90));
    if (name == "limit") return num(r.range(-2, 40));
    if (name == "count") return num(r.range(0, 32));
    if (name == "step") return num(r.range(0, 48));
    if (name == "rows" || name == "bytes_per_row") return num(r.range(0, 12));
    if (name == "src_last_x" || name == "src_last_y") return num(r.range(-2, 40));
    if (name == "orientation" || name == "mode" || name == "style" || name == "show" ||
        name == "fill")
        return num(r.range(0, 8));
    if (name == "xmin" || name == "ymin")
        return num(r.chance(85) ? r.range(-20, 200) : coordinate(r));
    if (name == "xmax" || name == "ymax")
        return num(r.chance(85) ? r.range(250, 700) : coordinate(r));
    if (entry == "set_origin") return num(r.range(-60, 300));
    if (name == "row_count") return num(r.range(-2, 60));
    if (kind == 'b') return num(r.range(0, 255));
    if (kind == 'u') return num(r.range(0, 65535));
    return num(coordinate(r));
}

// A random script: the display opened on the whole screen, then calls of every entry with
// arguments of their kinds; the calls that clear the screen or drop the buffers come seldom.
std::string random_script(int seed) {
    Rng r{uint64_t(seed) * 0x9E3779B97F4A7C15ull + 1};
    std::string s = "open_display @ " + std::to_string(r.range(1, 4)) +
                    " @\nset_clip_window 0 0 639 399\nset_origin 0 0\n";
    for (int i = 3; i < kRandomCalls; ++i) {
        const EntryInfo* e = &kEntryInfo[r.range(0, kEntryCount - 1)];
        const std::string_view rare[] = {"open_display", "close_display", "alloc_buffers",
                                         "free_buffers"};
        if (std::find(std::begin(rare), std::end(rare), e->name) != std::end(rare) && !r.chance(10))
            e = &kEntryInfo[r.range(0, kEntryCount - 1)];
        std::string line = e->name;
        std::istringstream names(e->arg_names);
        std::string name;
        for (const char* k = e->kinds; *k; ++k) {
            names >> name;
            line += " " + argument(r, e->name, name, *k);
        }
        s += line + "\n";
    }
    return s;
}

struct GoldenScript {
    std::string name; // examples/NAME.calls or random/SEED
    std::string text;
};

std::vector<GoldenScript> golden_scripts() {
    std::vector<GoldenScript> v;
    for (const auto& f : fs::directory_iterator(PC98_SOURCE_DIR "/examples"))
        if (f.path().extension() == ".calls")
            v.push_back({"examples/" + f.path().filename().string(), slurp(f.path())});
    std::sort(v.begin(), v.end(), [](auto& a, auto& b) { return a.name < b.name; });
    for (int seed = 1; seed <= kRandomScripts; ++seed)
        v.push_back({"random/" + std::to_string(seed), random_script(seed)});
    return v;
}

// The record: for every script, the sums after each of its calls.
using Record = std::map<std::string, std::vector<Sums>>;

Record read_record(const std::string& text) {
    Record rec;
    std::istringstream in(text);
    std::vector<Sums>* current = nullptr;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream l(line);
        std::string word;
        l >> word;
        if (word == "script") {
            l >> word;
            current = &rec[word];
            continue;
        }
        if (!current) continue;
        Sums s;
        std::istringstream sums(line);
        sums >> std::hex >> s.planes >> s.workbuf >> s.state >> s.results;
        current->push_back(s);
    }
    return rec;
}

std::vector<Sums> sums_after_each_call(const Script& script, const std::string& name) {
    std::vector<Sums> v;
    for (size_t n = 1; n <= script.calls.size(); ++n)
        v.push_back(sums_of(run_calls(prefix(script, n), name)));
    return v;
}

std::string nth_line(const std::string& text, uint32_t line) {
    std::istringstream in(text);
    std::string l;
    for (uint32_t i = 0; i < line && std::getline(in, l); ++i) {
    }
    return l;
}

TEST(Golden, EveryScriptGivesTheRecordedOutputsAfterEveryCall) {
    const std::vector<GoldenScript> scripts = golden_scripts();
    if (const char* u = std::getenv("PC98_UPDATE_GOLDEN"); u && std::string(u) == "1") {
        std::ofstream out(kGoldenFile, std::ios::binary);
        out << "# Checksums (32-bit FNV-1a) of the planes, the WorkBuffer, the state JSON and the\n"
               "# result lines after every call; written by PC98_UPDATE_GOLDEN=1 pc98gfx_tests\n"
               "# --gtest_filter=Golden.*\n";
        for (const GoldenScript& g : scripts) {
            Script script;
            ParseError err;
            ASSERT_TRUE(parse_script(g.text, script, err)) << format_error(g.name, err);
            out << "script " << g.name << "\n";
            for (const Sums& s : sums_after_each_call(script, g.name))
                out << format_sums(s) << "\n";
        }
        GTEST_SKIP() << "rewrote " << kGoldenFile;
    }
    const Record rec = read_record(slurp(kGoldenFile));
    for (const GoldenScript& g : scripts) {
        SCOPED_TRACE(g.name);
        Script script;
        ParseError err;
        ASSERT_TRUE(parse_script(g.text, script, err)) << format_error(g.name, err);
        const auto it = rec.find(g.name);
        if (it == rec.end() || it->second.size() != script.calls.size()) {
            ADD_FAILURE() << g.name << " has no record of " << script.calls.size()
                          << " calls; rerun with PC98_UPDATE_GOLDEN=1 and review the diff";
            continue;
        }
        const RunOutput out = run_calls(script, g.name);
        EXPECT_EQ(out.status, kRanOk) << out.diagnostics;
        if (sums_of(out) == it->second.back()) continue;
        // Find the first call after which the outputs differ.
        const std::vector<Sums> now = sums_after_each_call(script, g.name);
        for (size_t i = 0; i < now.size(); ++i) {
            if (now[i] == it->second[i]) continue;
            const uint32_t a[4] = {now[i].planes, now[i].workbuf, now[i].state, now[i].results};
            const uint32_t b[4] = {it->second[i].planes, it->second[i].workbuf, it->second[i].state,
                                   it->second[i].results};
            std::string parts;
            for (int k = 0; k < 4; ++k)
                if (a[k] != b[k]) parts += std::string(parts.empty() ? "" : ", ") + kPartNames[k];
            const uint32_t line = script.calls[i].line;
            ADD_FAILURE() << g.name << ": the outputs first differ after call " << i + 1
                          << " (line " << line << ": " << nth_line(g.text, line) << "): " << parts;
            break;
        }
    }
}

// docs/demo.png is the screen of examples/demo.calls, pixel for pixel.
TEST(Golden, DemoPictureIsTheDemoScreen) {
    const std::string file = slurp(PC98_SOURCE_DIR "/docs/demo.png");
    std::vector<uint8_t> colours;
    std::string err;
    ASSERT_TRUE(decode_png(std::vector<uint8_t>(file.begin(), file.end()), colours, err)) << err;
    const RunOutput out = run_script(slurp(PC98_SOURCE_DIR "/examples/demo.calls"), "demo.calls");
    ASSERT_EQ(out.planes.size(), kPlaneFileBytes);
    ASSERT_EQ(colours.size(), 640u * 400u);
    int differing = 0;
    for (unsigned y = 0; y < 400; ++y)
        for (unsigned x = 0; x < 640; ++x)
            if (colours[y * 640 + x] != pixel_colour(out.planes.data(), x, y) && differing++ == 0)
                ADD_FAILURE() << "first differing pixel (" << x << ", " << y << ")";
    EXPECT_EQ(differing, 0);
}

} // namespace
} // namespace pc98::host
