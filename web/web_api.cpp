// The playground's entry into the host runner: plain C functions that a WebAssembly page calls.
// One run at a time; the outputs of the last run stay readable until the next run.
//
//   int status = pc98_run(text, length, "scene.calls"); // 0 ran, 2 refused, 3 a call failed,
//                                                       // 1 out of memory
//   const uint8_t* rgba = pc98_rgba();      // 640 x 400 x 4 bytes, null when refused
//   const char* lines = pc98_results();     // the result lines, as the tool prints them
//   const char* why = pc98_diagnostics();   // the refusal, exactly as the tool says it
//
// The script runs through pc98::host::run_script, the same function the command line uses, so
// the page shows what the tool writes: the same result lines, the same diagnostics, the same
// pixels (each pixel is the hardware colour of its three plane bits, as in the tool's PNG).
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "host/outputs.h"
#include "host/runner.h"

namespace {

constexpr unsigned kScreenWidth = 640;
constexpr unsigned kScreenHeight = 400;

// A run that could not finish (the simulated machine ran out of host memory); the command line
// would stop with an error too.
constexpr int kRunFailed = 1;

// The message of a run that failed when even its message could not be allocated.
constexpr const char* kOutOfMemory = "out of memory\n";

struct LastRun {
    pc98::host::RunOutput out;
    std::vector<uint8_t> rgba;     // empty when there is no screen to show
    const char* failure = nullptr; // shown instead of out.diagnostics when set
};

LastRun& last_run() {
    static LastRun run;
    return run;
}

// Gives back the memory of the last run's outputs.
void release(LastRun& run) {
    run.out = pc98::host::RunOutput{};
    std::vector<uint8_t>().swap(run.rgba);
    run.failure = nullptr;
}

void paint(LastRun& run) {
    run.rgba.clear();
    if (run.out.planes.size() != pc98::host::kPlaneFileBytes) return;
    run.rgba.resize(kScreenWidth * kScreenHeight * 4);
    uint8_t* px = run.rgba.data();
    for (unsigned y = 0; y < kScreenHeight; ++y) {
        for (unsigned x = 0; x < kScreenWidth; ++x) {
            pc98::host::Rgb c =
                pc98::host::hardware_rgb(pc98::host::pixel_colour(run.out.planes.data(), x, y));
            *px++ = c.r;
            *px++ = c.g;
            *px++ = c.b;
            *px++ = 255;
        }
    }
}

} // namespace

extern "C" {

// Runs `length` bytes of script text; `file_name` names it in diagnostics. Returns the status
// of the run: the exit status the command line would give.
int pc98_run(const char* text, int length, const char* file_name) {
    LastRun& run = last_run();
    release(run);
    const char* name = file_name ? file_name : "";
    try {
        run.out =
            pc98::host::run_script(std::string_view(text, length > 0 ? size_t(length) : 0), name);
        paint(run);
    } catch (const std::exception& e) {
        // What the failed run held is given back first, so that the message has room.
        release(run);
        run.out.status = kRunFailed;
        try {
            run.out.diagnostics = std::string(name) + ": " + e.what() + "\n";
        } catch (const std::exception&) {
            run.failure = kOutOfMemory;
        }
    }
    return run.out.status;
}

const uint8_t* pc98_rgba() {
    return last_run().rgba.empty() ? nullptr : last_run().rgba.data();
}

const uint8_t* pc98_planes() {
    return last_run().out.planes.empty() ? nullptr : last_run().out.planes.data();
}

int pc98_planes_size() {
    return int(last_run().out.planes.size());
}

const char* pc98_results() {
    return last_run().out.results.c_str();
}

const char* pc98_diagnostics() {
    return last_run().failure ? last_run().failure : last_run().out.diagnostics.c_str();
}

const char* pc98_notice() {
    return last_run().out.notice.c_str();
}

const char* pc98_state() {
    return last_run().out.state.c_str();
}

} // extern "C"
