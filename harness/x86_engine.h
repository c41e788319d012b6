// The x86 engine: runs the real 16-bit driver image (target/) on an emulated 386 in real mode
// or in virtual-8086 mode, with the simulated machine's 1 MiB as its memory and the machine's
// DOS and BIOS serving INT 21h and INT 18h.
//
// Give a Session one through SessionOptions::engine; the Session then loads the real image and
// every far call runs its machine code:
//   pc98::sim::X86Options o;                        // o.strict = true for the strict mode
//   std::string why;
//   auto engine = pc98::sim::make_x86_engine(o, &why);
//   if (!engine) report(why);                       // no Unicorn in this build, or no image
//   pc98::sim::SessionOptions so;
//   so.engine = engine;
//   pc98::sim::Session s(so);
//
// Each far call starts with the registers as a host leaves them, with canaries in every register
// (upper halves included), DS the host's segment, DF clear and interrupts enabled, and runs until
// the CPU reaches the host's return address. The call then fails, with the reason, when
//   - the CPU faults, executes a breakpoint, raises another interrupt or runs too long;
//   - SP is not past the return address and exactly the entry's argument bytes, or SS moved;
//   - a register the convention keeps changed: EBX ECX ESI EDI EBP and DS (init_driver: ESI EBP
//     DS; wide_line_rel: not EBX), all 32 bits;
//   - DF is set.
// In the strict mode every read and write of the driver must fall into memory the call may
// touch: the image, the host stack frame of the call, the DOS blocks the driver holds, the text
// and plane windows, the words and bytes the call's out-pointers name, and the segments of its
// in-pointers (read only). Anything else stops the call as a stray access. Every write must
// also lie less than 64 KiB past the base of DS, ES, SS, FS or GS: an offset beyond a real-mode
// segment's limit, which the emulated CPU would not refuse itself, stops the call.
//
// In the virtual-8086 mode (X86Options::v86, engine "x86-v86") the CPU runs the image as a
// memory manager of the EMM386 kind runs DOS programs: protected mode with EFLAGS.VM set and
// IOPL 3, entered once through an IRETD from ring 0. Software interrupts still reach the
// machine's DOS and BIOS; any privileged or protected-mode instruction (MOV to or from a control
// register, LGDT, HLT, ...) raises a general protection fault there and fails the call. The
// strict mode's checks apply as well.
//
// The image is read from X86Options::image_path, else from the file named by the environment
// variable PC98GFX_REAL_IMAGE, else from beside the running program (real_image_path()).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "harness/session.h"

namespace pc98::sim {

struct X86Options {
    std::string image_path; // empty: PC98GFX_REAL_IMAGE, then the build's image
    bool strict = false;
    bool v86 = false;                 // virtual-8086 mode instead of real mode
    uint64_t timeout_us = 60'000'000; // per far call
    bool count = false;               // count the instructions of every call (slower)
    bool profile = false;             // with count: also per address (x86_take_profile)
};

// What the last far call cost on an engine made with X86Options::count: the instructions the
// emulated CPU executed from the entry to the return to the host, the services of INT 21h and
// INT 18h not included. A repeated string instruction (REP STOSB, ...) counts once, however many
// times it repeats. Beside them, when the build has the decoder (Capstone), an estimate of the
// clocks an 80386 takes for them (harness/x86_cycles.h): the return to the host included, the
// far call from the host not.
struct X86CallCost {
    uint64_t instructions = 0;
    bool timed = false;   // cycles estimated (false: no decoder in this build)
    uint64_t cycles = 0;  // 80386 clocks
    uint64_t untimed = 0; // instructions the clock table has no entry for
};
// False for an engine that is no x86 engine or counts nothing.
bool x86_last_call_cost(const FarCallEngine& engine, X86CallCost& cost);
// The distinct bytes of code a counting engine executed since the last time this was asked
// (the host's return address and the engine's own code not included); 0 for an engine that is
// no x86 engine or counts nothing.
uint64_t x86_take_code_bytes(FarCallEngine& engine);

// Where a counting engine made with X86Options::profile spent its instructions and estimated
// cycles since the last time this was asked, per linear address of the megabyte (a repeated
// string instruction, a jump's transfer: at the instruction's own address).
struct X86Profile {
    uint16_t code_segment = 0; // of the last call: the image lies from code_segment * 16
    std::vector<uint64_t> instructions, cycles;
};
// False (and the profile left alone) for an engine that keeps none.
bool x86_take_profile(FarCallEngine& engine, X86Profile& profile);

// The engines of the host tool's --engine option and the tests, by name: "x86" (real mode),
// "x86-strict" (real mode, strict) and "x86-v86" (virtual-8086 mode, strict).
inline constexpr const char* kX86EngineNames[] = {"x86", "x86-strict", "x86-v86"};
// The options of the engine `name`; false when no x86 engine has that name.
bool x86_options_for(std::string_view name, X86Options& options);

// True when this build has the emulated CPU.
bool x86_engine_available();
// pc98gfx.drv in the running program's folder (where the build puts the tool and the tests),
// else in ../share/pc98gfx from it (where an installation puts it); empty when neither exists.
std::string real_image_path();
// The image file's bytes; empty, with the reason, when it cannot be read.
std::vector<uint8_t> read_real_image(const X86Options& options, std::string* error);

// A new engine, or null with the reason (no emulated CPU in this build, no image).
std::shared_ptr<FarCallEngine> make_x86_engine(const X86Options& options = {},
                                               std::string* error = nullptr);

} // namespace pc98::sim
