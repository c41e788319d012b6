// What both fuzz targets share: the write guard on for every Session with a handler that stops
// the fuzzer, the work meter that bounds each call, and the count of the calls made.
//
// The work meter sums the execution counters that -fprofile-instr-generate puts into the driver
// core (fuzz/run.sh compiles only the core with it): every executed code region counts one, so a
// loop step, a pixel or a table entry each cost at least one. Neither time nor the sanitizers'
// own work count. A call may take at most kWorkBudget of it.
//
// Call install() once from LLVMFuzzerInitialize.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/write_guard.h"

extern "C" uint64_t __start___llvm_prf_cnts[] __attribute__((weak));
extern "C" uint64_t __stop___llvm_prf_cnts[] __attribute__((weak));

namespace pc98::fuzz {

// The heaviest legitimate calls (a full-screen grid of single-pixel dots, 255 characters of stroke
// text, a 65535-point list) stay well below this; a loop that runs over 16-bit ranges squared
// does not.
inline constexpr uint64_t kWorkBudget = 60'000'000;

inline uint64_t work_meter() {
    uint64_t sum = 0;
    for (const uint64_t* p = __start___llvm_prf_cnts; p < __stop___llvm_prf_cnts; ++p)
        sum += *p;
    return sum;
}

struct Totals {
    uint64_t calls = 0;  // entry calls made under the guard
    uint64_t inputs = 0; // inputs run
    uint64_t max_work = 0;
    const char* what = "calls";
    ~Totals() {
        std::fprintf(stderr,
                     "fuzzed %s: %llu in %llu inputs without a finding, at most %llu "
                     "steps of work in one call\n",
                     what, (unsigned long long)calls, (unsigned long long)inputs,
                     (unsigned long long)max_work);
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

inline void install(const char* what) {
    totals().what = what;
    sim::WriteGuard::set_enabled_by_default(true);
    sim::WriteGuard::set_handler(&finding);
    if (+__start___llvm_prf_cnts == +__stop___llvm_prf_cnts) {
        std::fprintf(stderr, "the driver core carries no execution counters: no work meter\n");
        std::abort();
    }
    sim::WriteGuard::set_work_meter(&work_meter, kWorkBudget);
}

} // namespace pc98::fuzz
