// What the host tool tells a user about the driver's calls, all of it derived from the one entry
// list (PC98_ENTRY_LIST through kEntryInfo): the entry reference of `pc98gfx entries`, the header
// listing of `pc98gfx header`, and the call-script form of one call's arguments, which
// `pc98gfx decompile` and `--trace` both print.
//
//   std::fputs(pc98::host::entries_listing().c_str(), stdout);
//   std::string text = pc98::host::argument_text(entry, k, word, bytes, size);
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pc98::host {

// Every entry with its number, its arguments (name and kind) and its result, then init_driver.
std::string entries_listing();

// The lines of entries_listing() for the named entries (init_driver among them), in the order
// given; false with the first unknown name in `unknown`.
bool entries_listing(const std::vector<std::string>& names, std::string& out, std::string& unknown);

// A command of the tool and its help text, from which its options are taken.
struct CommandHelp {
    const char* name;
    const char* help;
};

// The bash completion of the tool: the commands, each command's options (every --name its help
// text shows), the values of --engine and --scale, and the entry names after `entries`.
std::string completion_script(const std::vector<CommandHelp>& commands);

// A word for an argument kind letter of PC98_ENTRY_LIST ("int", "uint", "byte", "data", "@") and
// for a result letter ("-", "byte", "word", "far").
const char* kind_name(char kind);
const char* result_name(char result);

// The DriverHeader bytes (offsets 0x00 to 0xDA) of `image` as a hex dump, then its EntryTable:
// number, name, code offset, argument bytes and argument names. `title` heads the listing. An
// image shorter than the header is listed as far as it goes.
std::string header_listing(const std::vector<uint8_t>& image, std::string_view title);

// The header listing of the image the native driver loads, as it lies in memory once loaded.
std::string header_listing();

// The name of argument `k` of entry `entry` (0..51), as the EntryTable lists it.
std::string_view argument_name(int entry, unsigned k);

// Argument `k` of entry `entry` (0..51) in call-script form: an integer for a word or byte
// argument (signed for a signed word), a data literal for data (`bytes`, `size`), `@` for a
// pointer the driver writes. Parsing the text gives the same word or bytes back.
std::string argument_text(int entry, unsigned k, uint16_t word, const uint8_t* bytes, size_t size);

// A data literal for `size` bytes: "text" when the bytes are characters ending in one NUL,
// p"text" when `prefer_prefixed` and the first byte counts the rest, [words] when `words` and
// the size is even, otherwise {hex bytes}.
std::string data_literal(const uint8_t* bytes, size_t size, bool prefer_prefixed, bool words);

} // namespace pc98::host
