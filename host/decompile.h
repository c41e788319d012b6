// The call script back from a binary call list (host/compile.h): `pc98gfx decompile CALLS.BIN`.
//
//   std::string script, error;
//   if (!pc98::host::decompile_calls(bin, script, error)) report(error);
//
// Compiling the script again gives the same bytes. The list keeps the bytes of a data literal but
// not how it was written, so each literal comes back in one form chosen by its entry: p"text"
// for the length-prefixed text entries, "text" for characters ending in a NUL, [words] for the
// points of plot_points, {bytes} otherwise. Integers come back in decimal (signed for a signed
// word), init_driver's tag in hexadecimal. The silent handshake that compile puts first is left
// out (compile puts it back), unless the next call is an init_driver of its own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pc98::host {

// False, with what is wrong and its byte offset in `error`, when `bin` is no call list or a call
// in it does not match its entry's arguments.
bool decompile_calls(const std::vector<uint8_t>& bin, std::string& script, std::string& error);

} // namespace pc98::host
