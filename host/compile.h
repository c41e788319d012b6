// The binary call list: a call script compiled for a host program that runs the real image
// under DOS (target/dosbox/host.asm), and the layout of the results that program writes.
//
//   pc98::host::Script script;  ... parse_script(text, script, err) ...
//   std::vector<uint8_t> bin = pc98::host::compile_calls(script);
//
// Call list (all words little-endian):
//   "P98C", u16 number of calls
//   per call: u8 entry (0..51; 0xFF init_driver), u8 number of arguments, then per argument in
//   call order a kind byte and its body:
//     0 word      u16 value (a byte argument passes the whole word)
//     1 data      u16 length, the bytes: copied to a fresh paragraph, passed as segment:0000
//     2 out       nothing: 16 zeroed bytes at a fresh paragraph, passed as segment:0000
//     3 hostblock u16 host_tag, u16 color_count: a 16-byte out area holding a HostBlock with
//                 those two words at offsets 6 and 8
// A script that does not begin with init_driver gets the runner's silent handshake first:
// init_driver with host tag 0xA55A.
//
// Results (OUT.BIN): per call u16 AX, u16 DX, then the 16 bytes of each out or hostblock area
// after the call, in argument order.
#pragma once

#include <cstdint>
#include <vector>

#include "host/script.h"

namespace pc98::host {

inline constexpr uint16_t kSilentHostTag = 0xA55A;
inline constexpr uint32_t kCompiledOutBytes = 16;

// The entry byte of an init_driver call (the others are their EntryTable numbers).
inline constexpr uint8_t kCompiledInitDriver = 0xFF;
enum class CompiledArg : uint8_t { Word = 0, Data = 1, Out = 2, HostBlock = 3 };

// The largest number of calls a list can hold (its count is one word), the handshake included.
inline constexpr uint32_t kMaxCompiledCalls = 0xFFFF;

// Whether the call list can represent `script`: at most kMaxCompiledCalls calls and data literals
// of at most 65535 bytes. When not, `err` names the first call or literal that does not fit.
bool compile_fits(const Script& script, ParseError& err);

// The call list of `script`; empty when compile_fits refuses it (never a list that drops calls).
std::vector<uint8_t> compile_calls(const Script& script);

// One call of a compiled list as the host program played it, read back from OUT.BIN.
struct CompiledResult {
    int16_t entry = 0; // 0..51 or kInitDriver
    uint16_t ax = 0, dx = 0;
    std::vector<std::vector<uint8_t>> outs; // the out areas, 16 bytes each
};

// Splits OUT.BIN by the call list it was played from. Returns false when the two do not match.
bool read_compiled_results(const std::vector<uint8_t>& calls, const std::vector<uint8_t>& out,
                           std::vector<CompiledResult>& results);

} // namespace pc98::host
