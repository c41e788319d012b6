// The runner: plays a call script against a freshly loaded driver on a fresh simulated machine,
// through the binary far-call path the host application uses, and hands back what the driver
// left behind. It touches no file and no stream, so that any front end (the command line, a
// browser playground) can call it.
//
//   pc98::host::RunOutput out = pc98::host::run_script(text, "scene.calls");
//   if (out.status == pc98::host::kRefused) show(out.diagnostics);   // nothing was called
//   else { print(out.results); paint(out.planes); }
//
// Before the first call the runner makes the handshake: the script's own init_driver when its
// first call is one, otherwise a silent init_driver with host tag 0xA55A that prints nothing and
// yields no result line. Every later call goes through the EntryTable far pointer that the
// handshake left in the HostBlock.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "harness/session.h"
#include "host/script.h"

namespace pc98::host {

// RunOutput::status values; they are also the command line's exit statuses.
inline constexpr int kRanOk = 0;
inline constexpr int kRefused = 2;   // malformed script: no call was made
inline constexpr int kRanFailed = 3; // ran, but the machine refused or failed a call

struct RunOutput {
    int status = kRanOk;
    std::string results;          // the result lines, in call order
    std::string notice;           // text the driver printed through DOS
    std::string diagnostics;      // the refusal, or the report of failed calls
    std::vector<uint8_t> planes;  // plane 0, 1, 2: kPlaneFileBytes bytes (empty when refused)
    std::vector<uint8_t> workbuf; // the 16384 bytes of the WorkBuffer, empty while there is none
    std::string state;            // the driver state as JSON (empty when refused)
};

// What a run shows of each call as it is made, for tracing and animating a script. The planes
// are those the driver left after the call; `result` is the call's result line without its
// newline, empty when the call prints none.
struct CallRecord {
    const Call* call = nullptr; // null for the silent handshake
    std::string_view result;
    bool ok = true;
    const uint8_t* planes[3] = {};
};

class CallObserver {
  public:
    virtual ~CallObserver() = default;
    // Once before the first call, with the planes as the fresh machine has them.
    virtual void begin(const uint8_t* const planes[3]) = 0;
    virtual void after_call(const CallRecord& record) = 0;
};

// Parses and runs a script. `file_name` is used in diagnostics only. `session` sets up the
// machine; its engine, when given, runs the calls (the x86 engine: the real image on an emulated
// CPU, harness/x86_engine.h).
RunOutput run_script(std::string_view text, std::string_view file_name,
                     const sim::SessionOptions& session = {}, CallObserver* observer = nullptr);

// Runs an already parsed script.
RunOutput run_calls(const Script& script, std::string_view file_name,
                    const sim::SessionOptions& session = {}, CallObserver* observer = nullptr);

} // namespace pc98::host
