// The binary entry of the driver: a far call into its code segment, as the host makes it.
//
// The host pushes the arguments in EntryTable order (first argument first; a far pointer as its
// segment word, then its offset word), then far-calls the driver's code segment at an offset: 0
// for init_driver, or the EntryTable word of an entry. far_call runs the procedure at that offset
// with the stack as the call left it: the return address (IP, then CS) at SS:SP, the last argument
// just above it. Like the entry's far return it pops the return address and removes the entry's
// argument bytes, and leaves the result in AL (byte), AX (word) or DX:AX (far pointer, DX the
// segment). No other register of the host changes.
//
// The unpacking for each entry is generated from PC98_ENTRY_LIST and the parameter types of the
// typed entry (entries.h): the binary path and the direct API run the same procedures.
#pragma once

#include <array>
#include <cstdint>

#include "frame/image.h"
#include "pc98gfx/driver_state.h"
#include "pc98gfx/entries.h"

#if defined(PC98_REAL_MODE)
namespace pc98 {
extern DriverState real_image_state; // target/runtime.cpp
}
#endif

namespace pc98::frame {

struct FarCallRegs {
    uint16_t ax = 0, dx = 0;
    uint16_t ss = 0, sp = 0; // in: SS:SP at the return address; out: past the arguments
    uint16_t cs = 0, ip = 0; // out: the return address popped
};

enum class FarCallTarget : uint8_t { NoEntry, InitDriver, Entry };

// What starts at each offset of the code segment, as a slot: the entry number + 1, 0 for
// init_driver (offset 0), kNoSlot where nothing the host may call starts. One table read per far
// call; the offsets past the last entry's hold nothing.
inline constexpr uint8_t kNoSlot = kEntryCount + 1;
inline constexpr uint16_t kSlotOffsets = uint16_t(kEntryOffsets[kEntryCount - 1] + 1);
inline constexpr std::array<uint8_t, kSlotOffsets> kSlotAtOffset = [] {
    std::array<uint8_t, kSlotOffsets> t{};
    for (uint8_t& slot : t)
        slot = kNoSlot;
    t[0] = 0;
    for (int i = 0; i < kEntryCount; ++i)
        t[kEntryOffsets[size_t(i)]] = uint8_t(i + 1);
    return t;
}();
static_assert(kEntryOffsets[0] != 0 && kNoSlot <= 0xFF);
constexpr unsigned call_slot(uint16_t offset) {
    return offset < kSlotOffsets ? kSlotAtOffset[offset] : kNoSlot;
}

// What lies at `offset` of the code segment: init_driver (offset 0), entry `*number`, or nothing
// the host may call.
FarCallTarget far_call_target(uint16_t offset, int* number = nullptr);

// Runs the procedure at `offset`. Returns false, and changes nothing, when no procedure starts
// there.
bool far_call(DriverState& st, uint16_t offset, FarCallRegs& regs);
// The same for a target already known: entry `number` (0..kEntryCount - 1), or init_driver for
// -1.
void far_call_entry(DriverState& st, int number, FarCallRegs& regs);

#if !defined(PC98_REAL_MODE)
// The thunks for a host stack whose arguments lie in one run of memory (no wrap at the end of the
// segment or of the megabyte), by slot: `args` points at the last argument, just above the
// return address, which the caller pops itself. Each reads every argument once in place and
// returns DX:AX as the real image's thunks do (AH 0 for a byte result, 0:0 for none), the
// registers a far call with AX = DX = 0 on entry leaves.
using RunThunk = uint32_t (*)(DriverState& st, const uint8_t* args);
extern const RunThunk kRunThunks[kEntryCount + 1];
#endif

#if defined(PC98_REAL_MODE)
// The real image's binary entry (target/entry.asm). For a far call to entry N (init_driver:
// N = -1) the entry code copies pc98_arg_words[N + 1] words of arguments from the host stack,
// from the last argument on, to pc98_real_args, and calls kRealThunks[N + 1], which reads
// them there, runs the procedure on real_image_state and returns DX:AX.
inline constexpr uint16_t kRealArgWords = 9;
extern "C" uint16_t pc98_real_args[kRealArgWords];
extern "C" const uint8_t pc98_arg_words[kEntryCount + 1];
using RealThunk = uint32_t (*)();
extern const RealThunk kRealThunks[kEntryCount + 1];
#endif

} // namespace pc98::frame
