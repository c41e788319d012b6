// The seven workloads of the side-by-side benchmark, generated from one seed, and the engines
// that draw them: the driver through its typed entries, the driver through the binary far-call
// path, cairo on three A1 surfaces, pixman on three a1 images, the write floor (the plane writes
// of every workload and nothing else) and tight hand-written loops of the same work for W1
// and W4 to W7.
//
//   Workloads w = make_workloads(kSeed, 1);      // the full sizes; 10 gives a tenth of each
//   std::unique_ptr<Engine> e = make_driver_engine(w);
//   e->set_mode(Mode::Xor);
//   if (e->supports(Work::Lines)) e->run(Work::Lines);
//
// Every primitive has a colour 1 to 7 of the host's palette; its planes are kPlaneMaskTable of
// that colour, the planes the driver's set_color selects. The peers draw the same primitive once
// per selected plane, on that plane's surface.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace pc98::bench {

inline constexpr int kWidth = 640, kHeight = 400;
inline constexpr int kPlaneVisibleBytes = kWidth / 8 * kHeight; // 32000
inline constexpr uint64_t kSeed = 0x9801'0640'0400'0007ull;

enum class Work { Lines, Rects, FullFills, Circles, Glyphs, Dots, OneDots };
enum class Mode { Or, Xor };
inline constexpr Work kAllWorks[] = {Work::Lines,  Work::Rects, Work::FullFills, Work::Circles,
                                     Work::Glyphs, Work::Dots,  Work::OneDots};

const char* work_name(Work w);  // "W1_lines", ...
const char* work_title(Work w); // "W1 lines", ...
const char* unit_name(Work w);  // what the per-unit figure counts: "pixel", "span", ...
const char* mode_name(Mode m);  // "OR", "XOR"

// A small seeded generator (splitmix64), so that the workloads are the same on every machine.
struct Rng {
    uint64_t s;
    uint64_t next() {
        uint64_t z = (s += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    int range(int lo, int hi) { return lo + int(next() % uint64_t(hi - lo + 1)); } // inclusive
};

struct Segment { // a line (ends in any order) or a rectangle (corners ordered)
    int16_t x1, y1, x2, y2;
    uint8_t colour;
};
struct Circle {
    int16_t x, y, r;
    uint8_t colour;
};
inline constexpr int kTextLength = 20;
struct TextRun { // 20 printable characters, the first cell's left edge at x, baseline at y
    int16_t x, y;
    uint8_t colour;
    uint8_t codes[kTextLength];
};
inline constexpr int kDotsPerList = 1000;
struct DotList { // absolute screen points, all distinct from the first
    uint8_t colour;
    std::vector<int16_t> xy; // x0, y0, x1, y1, ...
};

struct Workloads {
    std::vector<Segment> lines;  // W1: both ends random on the screen
    std::vector<Segment> rects;  // W2: two random corners, ordered
    std::vector<uint8_t> fills;  // W3: the colour of each full-screen fill
    std::vector<Circle> circles; // W4: radius 1 to 60, centres on the screen
    std::vector<TextRun> texts;  // W5: half of them at byte-aligned columns
    std::vector<DotList> dots;   // W6: lists of 1000 points
    size_t one_dot_lists = 0;    // W7: the dots of the first lists of W6, one call per dot
    int64_t line_pixels = 0;     // pixels of all lines (the longer axis + 1 each)
    int64_t circle_spans = 0;    // spans of all filled circles (2r + 2 each)

    size_t primitives(Work w) const; // calls of the workload
    int64_t units(Work w) const;     // pixels, rectangles, fills, spans, glyphs or dots
};

// The workloads with every count divided by `divisor` (1 for the benchmark, 50 for the reduced
// callgrind run): the first primitives of the same random sequence.
Workloads make_workloads(uint64_t seed, int divisor);

// The planes (bit k = plane k) that host colour c selects.
uint8_t planes_of(uint8_t colour);

// Plane k of the machine lies kPlaneStride * k bytes after plane 0 (its segments A800, B000, B800).
inline constexpr int kPlaneStride = 0x8000;

// Three planes laid out as the machine's, for the contenders that draw into planes (the tight loop
// and the write floor): 32 KiB apart, plane 0 at the same offset within a 4 KiB page as the
// driver's (to a multiple of 8 bytes: the planes may be read as 64-bit words). Where the planes lie
// matters on this machine's cores: the same byte of the next plane, 32 KiB on, falls in the same
// cache set and shares the low 12 bits of its address with the one just stored (a load is held back
// for it), which planes packed 32,000 bytes apart would not.
class PlaneMemory {
  public:
    explicit PlaneMemory(const uint8_t* like); // like: the driver's plane 0; cleared planes
    uint8_t* plane(unsigned k) { return reinterpret_cast<uint8_t*>(words(k)); }
    uint64_t* words(unsigned k) { return base_ + k * (kPlaneStride / 8); }
    std::vector<uint8_t> visible() const; // the three planes' visible bytes one after another

  private:
    std::vector<uint64_t> block_;
    uint64_t* base_;
};

class Engine {
  public:
    virtual ~Engine() = default;
    virtual std::string name() const = 0; // "driver", "cairo", ...
    virtual bool supports(Work w) const = 0;
    virtual void set_mode(Mode m) = 0;
    virtual void run(Work w) = 0; // the whole workload once
    // The three planes' visible bytes one after another, for the engines that draw into planes
    // laid out as the driver's (the driver, the tight loop and the write floor); empty for the
    // others.
    virtual std::vector<uint8_t> planes() const { return {}; }
    // Plane k's 32,000 visible bytes, to read or set between runs, on the same engines; null on
    // the others.
    virtual uint8_t* plane_memory(unsigned) { return nullptr; }
    // Primitive i of the workload alone, with its colour (W7: dot i of the one-dot calls); the
    // driver only.
    virtual void run_one(Work, size_t) {}
};

std::unique_ptr<Engine> make_driver_engine(const Workloads& w);   // typed entries
std::unique_ptr<Engine> make_far_call_engine(const Workloads& w); // binary far-call path
std::unique_ptr<Engine> make_cairo_engine(const Workloads& w);
std::unique_ptr<Engine> make_pixman_engine(const Workloads& w);
// The write floor: for W3 memset / an XOR loop; for the others the plane writes of each primitive,
// read back once from `driver` (left with clear planes), replayed with no geometry.
std::unique_ptr<Engine> make_floor_engine(const Workloads& w, Engine& driver);
// Tight loops, W1 and W4 to W7, into planes laid out as those of `driver`.
std::unique_ptr<Engine> make_loop_engine(const Workloads& w, Engine& driver);
// W7's loop with each dot a call of its own, into planes laid out as those of `driver`.
std::unique_ptr<Engine> make_call_engine(const Workloads& w, Engine& driver);
// The same, each call made through the mode's table of writers.
std::unique_ptr<Engine> make_writer_call_engine(const Workloads& w, Engine& driver);

// The host tool against the typed entries on one script of line_abs calls: each run is the
// whole script, on a fresh machine.
inline constexpr int kToolLines = 1'000'000;
class ToolComparison {
  public:
    virtual ~ToolComparison() = default;
    virtual void run_tool() = 0;  // run_script: the script's text parsed and run
    virtual void run_typed() = 0; // the same calls through the typed entries
};
std::unique_ptr<ToolComparison> make_tool_comparison(int lines);

} // namespace pc98::bench
