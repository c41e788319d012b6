// What both fuzz targets share: the write guard on for every Session with a handler that stops
// the fuzzer, the work meter that bounds each call, and the count of the calls made.
//
// The work meter sums the execution counters that -fprofile-instr-generate puts into the driver
// core (fuzz/run.sh compiles only the core with it): every executed code region counts one, so a
// loop step, a pixel or a table entry each cost at least one. Neither time nor the sanitizers'
// own work count. A call may take at most work_budget(entry) of it.
//
// Call install() once from LLVMFuzzerInitialize.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "harness/write_guard.h"

extern "C" uint64_t __start___llvm_prf_cnts[] __attribute__((weak));
extern "C" uint64_t __stop___llvm_prf_cnts[] __attribute__((weak));

namespace pc98::fuzz {

// The budgets, from measurements. The wide-line entries get the larger one: their 45-degree band
// is 4k + 1 clipped diagonals (k up to 11585 for width 32767), which at zoom 51 with a window of
// the whole build length takes about 160 million steps (the heaviest met, 239 million), as the
// algorithm prescribes (at zoom 1, 5 million). Every other entry stays below a tenth of
// kWorkBudget: 255 characters of stroke text take 4.5 million, a filled circle of radius 16384 2
// million, open_display half a million. A loop that runs over 16-bit ranges squared exceeds both.
inline constexpr uint64_t kWorkBudget = 60'000'000;
inline constexpr uint64_t kWideLineWorkBudget = 400'000'000;

inline uint64_t work_budget(int entry) {
    return entry == 41 || entry == 42 ? kWideLineWorkBudget : kWorkBudget;
}

inline uint64_t work_meter() {
    uint64_t sum = 0;
    for (const uint64_t* p = __start___llvm_prf_cnts; p < __stop___llvm_prf_cnts; ++p)
        sum += *p;
    return sum;
}

struct Totals {
    uint64_t calls = 0;  // entry calls made under the guard
    uint64_t inputs = 0; // inputs run
    const char* what = "calls";
    ~Totals() {
        size_t regions = 0, executed = 0;
        for (const uint64_t* p = __start___llvm_prf_cnts; p < __stop___llvm_prf_cnts; ++p) {
            ++regions;
            executed += *p != 0;
        }
        std::fprintf(stderr,
                     "fuzzed %s: %llu in %llu inputs without a finding; %zu of the %zu code "
                     "regions of the driver core executed",
                     what, (unsigned long long)calls, (unsigned long long)inputs, executed,
                     regions);
        std::fprintf(stderr, "; at most %llu steps of work in one call",
                     (unsigned long long)sim::WriteGuard::most_work());
        std::fprintf(stderr, "\n");
    }
};

inline Totals& totals() {
    static Totals t;
    return t;
}

[[noreturn]] inline void finding(const std::string& report) {
    std::fprintf(stderr, "FINDING: %s\n", report.c_str());
    std::fflush(stderr);
    std::abort();
}

// PC98_FUZZ_REGIONS=FILE: one line in FILE for every input run, the input's FNV-1a 64-bit hash in
// hexadecimal, then the numbers of the driver core's code regions that input executed. fuzz/run.sh
// --minimize runs the corpus with it and keeps the fewest inputs that together execute every region
// the whole corpus reaches. Each target opens an InputScope around its input.
inline std::FILE* region_log() {
    static std::FILE* f = [] {
        const char* path = std::getenv("PC98_FUZZ_REGIONS");
        return path ? std::fopen(path, "w") : nullptr;
    }();
    return f;
}

struct InputScope {
    InputScope(const uint8_t* data, size_t size) {
        if (region_log() == nullptr) return;
        hash_ = 0xcbf29ce484222325ull;
        for (size_t i = 0; i < size; ++i)
            hash_ = (hash_ ^ data[i]) * 0x100000001b3ull;
        for (uint64_t* p = __start___llvm_prf_cnts; p < __stop___llvm_prf_cnts; ++p)
            *p = 0;
    }
    ~InputScope() {
        std::FILE* f = region_log();
        if (f == nullptr) return;
        std::fprintf(f, "%016llx", (unsigned long long)hash_);
        for (const uint64_t* p = __start___llvm_prf_cnts; p < __stop___llvm_prf_cnts; ++p)
            if (*p != 0) std::fprintf(f, " %zu", size_t(p - __start___llvm_prf_cnts));
        std::fputc('\n', f);
        std::fflush(f);
    }
    InputScope(const InputScope&) = delete;
    InputScope& operator=(const InputScope&) = delete;

  private:
    uint64_t hash_ = 0;
};

inline void install(const char* what) {
    totals().what = what;
    sim::WriteGuard::set_enabled_by_default(true);
    sim::WriteGuard::set_handler(&finding);
    if (+__start___llvm_prf_cnts == +__stop___llvm_prf_cnts) {
        std::fprintf(stderr, "the driver core carries no execution counters: no work meter\n");
        std::abort();
    }
    sim::WriteGuard::set_work_meter(&work_meter, &work_budget);
}

} // namespace pc98::fuzz
