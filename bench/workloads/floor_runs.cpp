// The write floor: the plane writes of every workload and nothing else.
//
// W3 (full fills): memset (OR) or a loop that XORs 16 bytes at a time (XOR) over the 32,000
// visible bytes of each plane the colour selects.
//
// W1, W2 and W4 to W7: before anything is timed, every primitive is drawn alone by the driver on
// clear planes, in each mode, and the bytes it changed are read back: for OR the pixels it sets,
// for XOR the pixels it flips an odd number of times. In each row of a plane, the changed aligned
// 64-bit words are kept as runs (a first word, whole words, a last word), one such run repeated
// over the rows below it where they change the same way; a run of one word that changes one byte
// as a byte write (offset and mask, 4 bytes). Calls in a row that change the same planes the
// same way form one group. The timed part replays the groups in call order, each through a loop
// made for its planes: its byte writes, then its word runs, each byte or word combined into every
// plane of the group in turn (a load of the mask, and per plane a combine and a store; a store
// alone for a whole word in OR). No clipping, mapping, stepping, glyph
// lookup or call per primitive is left: only the bytes that change, once per call that changes
// them. Within a group the order of the writes differs from the driver's; OR and XOR commute, so
// the planes come out the same (main.cpp checks this before timing). The planes lie as the
// machine's do (PlaneMemory, workloads.h).
#include <cstring>

#include <benchmark/benchmark.h>

#include "workloads.h"

namespace pc98::bench {

namespace {

constexpr int kStride = kWidth / 8;                 // 80
constexpr int kRowWords = kStride / 8;              // 10
constexpr int kPlaneWords = kPlaneVisibleBytes / 8; // 4000
constexpr uint64_t kWhole = ~uint64_t{0};

// Word `at` of a plane, then `words - 1` words to its right in the same row; repeated `rows`
// times, a row further down each time. With one word only `first` applies.
struct WordRun {
    uint64_t first, last;
    uint16_t at, words, rows;
};

// Consecutive calls that change the same planes: their byte writes and word runs end at these
// indices (they begin where the previous group's end).
struct Group {
    uint32_t bytes_end, runs_end;
    uint8_t planes;
};

struct Record {
    std::vector<uint32_t> bytes; // offset in the plane | mask << 16
    std::vector<WordRun> runs;
    std::vector<Group> groups;
};

struct Or {
    static void byte(uint8_t& b, uint8_t m) { b = uint8_t(b | m); }
    static void word(uint64_t& v, uint64_t m) { v |= m; }
    static void whole(uint64_t& v) { v = kWhole; }
};
struct Xor {
    static void byte(uint8_t& b, uint8_t m) { b = uint8_t(b ^ m); }
    static void word(uint64_t& v, uint64_t m) { v ^= m; }
    static void whole(uint64_t& v) { v ^= kWhole; }
};

// One group's writes to the planes of `Planes` (bit k = plane k), each byte or word to all of
// them at once, a word run through a loop made for its number of words.
// A word run of N words, plane by plane of `Planes`, row by row.
template <class Op, unsigned Planes, unsigned N>
[[gnu::always_inline]] inline void run_rows(uint64_t* mem, const WordRun& run) {
    const uint64_t first = run.first, last = run.last;
    for (unsigned k = 0; k < 3; ++k) {
        if (!(Planes >> k & 1)) continue;
        uint64_t* q = mem + k * (kPlaneStride / 8) + run.at;
        for (unsigned row = run.rows; row != 0; --row, q += kRowWords) {
            Op::word(q[0], first);
            for (unsigned j = 1; j + 1 < N; ++j)
                Op::whole(q[j]);
            if (N > 1) Op::word(q[N - 1], last);
        }
    }
}

template <class Op, unsigned Planes>
void replay_group(uint64_t* mem, const uint32_t* bytes, const uint32_t* bytes_end,
                  const WordRun* run, const WordRun* runs_end) {
    uint8_t* mem8 = reinterpret_cast<uint8_t*>(mem);
    for (; bytes != bytes_end; ++bytes) {
        uint8_t* p = mem8 + (*bytes & 0xFFFF);
        const uint8_t m = uint8_t(*bytes >> 16);
        for (unsigned k = 0; k < 3; ++k)
            if (Planes >> k & 1) Op::byte(p[k * kPlaneStride], m);
    }
    for (; run != runs_end; ++run) {
        switch (run->words) {
        case 1:
            run_rows<Op, Planes, 1>(mem, *run);
            break;
        case 2:
            run_rows<Op, Planes, 2>(mem, *run);
            break;
        case 3:
            run_rows<Op, Planes, 3>(mem, *run);
            break;
        case 4:
            run_rows<Op, Planes, 4>(mem, *run);
            break;
        case 5:
            run_rows<Op, Planes, 5>(mem, *run);
            break;
        case 6:
            run_rows<Op, Planes, 6>(mem, *run);
            break;
        case 7:
            run_rows<Op, Planes, 7>(mem, *run);
            break;
        case 8:
            run_rows<Op, Planes, 8>(mem, *run);
            break;
        case 9:
            run_rows<Op, Planes, 9>(mem, *run);
            break;
        default:
            run_rows<Op, Planes, 10>(mem, *run);
            break;
        }
    }
}

template <class Op> void replay(uint64_t* mem, const Record& rec) {
    using Replay =
        void (*)(uint64_t*, const uint32_t*, const uint32_t*, const WordRun*, const WordRun*);
    static constexpr Replay kByPlanes[8] = {
        replay_group<Op, 0>, replay_group<Op, 1>, replay_group<Op, 2>, replay_group<Op, 3>,
        replay_group<Op, 4>, replay_group<Op, 5>, replay_group<Op, 6>, replay_group<Op, 7>};
    const uint32_t* bytes = rec.bytes.data();
    const WordRun* runs = rec.runs.data();
    uint32_t b = 0, r = 0;
    for (const Group& g : rec.groups) {
        kByPlanes[g.planes](mem, bytes + b, bytes + g.bytes_end, runs + r, runs + g.runs_end);
        b = g.bytes_end, r = g.runs_end;
    }
}

uint64_t load64(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

// The byte of v that is not zero when it is the only one, or -1.
int only_byte(uint64_t v) {
    int at = -1;
    for (int j = 0; j < 8; ++j)
        if (v >> 8 * j & 0xFF) {
            if (at >= 0) return -1;
            at = j;
        }
    return at;
}

// Adds the changes of one plane image (32,000 bytes, the change of one call) to `rec`, under the
// group the caller closes after: per row, the changed words as word runs, a word with one changed
// byte that is no run's first or last word as a byte write. A word run is
// extended down a row where the next row repeats it and both are this call's (at `first_run` or
// later).
void take_changes(const uint8_t* image, Record& rec, size_t first_run) {
    for (int row = 0; row < kHeight; ++row) {
        const uint8_t* line = image + row * kStride;
        auto word = [line](int w) { return load64(line + 8 * w); };
        for (int w = 0; w < kRowWords; ++w) {
            if (word(w) == 0) continue;
            // A run is a first word, whole words and a last word; a first and a last word meet
            // without whole words between only if neither changes just one byte.
            auto joins = [&](int last) {
                const uint64_t next = word(last + 1);
                if (next == 0) return false;
                if (word(last) == kWhole) return true;
                return last == w &&
                       (next == kWhole || (only_byte(word(w)) < 0 && only_byte(next) < 0));
            };
            int last = w;
            while (last + 1 < kRowWords && joins(last))
                ++last;
            const int only = last == w ? only_byte(word(w)) : -1;
            if (only >= 0) {
                rec.bytes.push_back(uint32_t(row * kStride + 8 * w + only) |
                                    uint32_t(line[8 * w + only]) << 16);
                continue;
            }
            const WordRun run{word(w), last > w ? word(last) : 0, uint16_t(row * kRowWords + w),
                              uint16_t(last - w + 1), 1};
            w = last;
            if (rec.runs.size() > first_run) {
                WordRun& prev = rec.runs.back();
                if (prev.first == run.first && prev.last == run.last && prev.words == run.words &&
                    prev.at + prev.rows * kRowWords == run.at) {
                    ++prev.rows;
                    continue;
                }
            }
            rec.runs.push_back(run);
        }
    }
}

// The record of one workload in one mode, drawn call by call on the driver's planes (clear
// before and after each call).
Record record(const Workloads& w, Work work, Mode m, Engine& driver, uint8_t* const planes[3]) {
    Record rec;
    driver.set_mode(m);
    // Ends the group of the changes just taken: the last group goes on if it has the same planes.
    auto close_group = [&rec](uint8_t planes) {
        const Group g{uint32_t(rec.bytes.size()), uint32_t(rec.runs.size()), planes};
        if (!rec.groups.empty() && rec.groups.back().planes == planes)
            rec.groups.back() = g;
        else
            rec.groups.push_back(g);
    };
    for (size_t i = 0; i < w.primitives(work); ++i) {
        driver.run_one(work, i);
        // The planes this call changed; those that changed as the first did share its writes.
        uint8_t changed = 0;
        for (unsigned k = 0; k < 3; ++k)
            for (int j = 0; j < kPlaneVisibleBytes && !(changed >> k & 1); j += 8)
                if (load64(planes[k] + j) != 0) changed = uint8_t(changed | 1u << k);
        for (unsigned k = 0; k < 3; ++k) {
            if (!(changed >> k & 1)) continue;
            uint8_t same = uint8_t(1u << k);
            for (unsigned l = k + 1; l < 3; ++l)
                if (changed >> l & 1 &&
                    std::memcmp(planes[k], planes[l], kPlaneVisibleBytes) == 0) {
                    same = uint8_t(same | 1u << l);
                    changed = uint8_t(changed & ~(1u << l));
                }
            take_changes(planes[k], rec, rec.runs.size());
            close_group(same);
        }
        for (unsigned k = 0; k < 3; ++k)
            std::memset(planes[k], 0, kPlaneVisibleBytes);
    }
    return rec;
}

// The XOR of a full fill: 16 bytes at a time, in a function that starts a 64-byte line of code
// so that the loop's speed does not depend on where the linker puts it.
__attribute__((noinline, aligned(64))) void invert_plane(uint64_t* p) {
    using Pair = uint64_t __attribute__((vector_size(16)));
    for (int i = 0; i < kPlaneWords; i += 2) {
        Pair v;
        std::memcpy(&v, p + i, 16);
        v ^= kWhole;
        std::memcpy(p + i, &v, 16);
    }
}

class FloorEngine : public Engine {
  public:
    FloorEngine(const Workloads& w, Engine& driver) : w_(w), mem_(driver.plane_memory(0)) {
        uint8_t* planes[3];
        for (unsigned k = 0; k < 3; ++k) {
            planes[k] = driver.plane_memory(k);
            std::memset(planes[k], 0, kPlaneVisibleBytes);
        }
        for (Work work : kAllWorks)
            if (work != Work::FullFills)
                for (Mode m : {Mode::Or, Mode::Xor})
                    records_[int(work)][int(m)] = record(w, work, m, driver, planes);
    }
    std::string name() const override { return "floor"; }
    bool supports(Work) const override { return true; }
    void set_mode(Mode m) override { mode_ = m; }
    void run(Work work) override {
        if (work == Work::FullFills) return full_fills();
        const Record& rec = records_[int(work)][int(mode_)];
        if (mode_ == Mode::Or)
            replay<Or>(mem_.words(0), rec);
        else
            replay<Xor>(mem_.words(0), rec);
        benchmark::ClobberMemory();
    }
    std::vector<uint8_t> planes() const override { return mem_.visible(); }
    uint8_t* plane_memory(unsigned k) override { return mem_.plane(k); }

  private:
    void full_fills() {
        for (uint8_t c : w_.fills) {
            const uint8_t planes = planes_of(c);
            for (int k = 0; k < 3; ++k) {
                if (!(planes >> k & 1)) continue;
                uint64_t* p = mem_.words(unsigned(k));
                if (mode_ == Mode::Or)
                    std::memset(p, 0xFF, kPlaneVisibleBytes);
                else
                    invert_plane(p);
                benchmark::ClobberMemory();
            }
        }
    }

    const Workloads& w_;
    PlaneMemory mem_;
    Record records_[std::size(kAllWorks)][2];
    Mode mode_ = Mode::Or;
};

} // namespace

std::unique_ptr<Engine> make_floor_engine(const Workloads& w, Engine& driver) {
    return std::make_unique<FloorEngine>(w, driver);
}

} // namespace pc98::bench
