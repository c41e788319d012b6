// Call scripts: the text form in which the host tool names driver calls, parsed once into a
// compact list that the runner plays without looking at the text again.
//
//   pc98::host::Script script;
//   pc98::host::ParseError err;
//   if (!pc98::host::parse_script(text, script, err))
//       std::fputs(pc98::host::format_error("file.calls", err).c_str(), stderr);
//
// One call per line: an entry name (one of the kEntryCount of the EntryTable, or init_driver) and
// its arguments. Integers are decimal or 0x-hexadecimal in -32768..65535; data literals are "text"
// (NUL-terminated), p"text" (length-prefixed), {hex bytes} and [16-bit words]; `@` stands for a
// pointer the driver writes through. `#` outside a text literal starts a comment. A script with
// any fault is refused as a whole: parse_script reports the first one with its line and column.
//
// No exceptions are thrown on bad input; only allocation failure can throw.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pc98::host {

// Entry number of init_driver in a Call (the kEntryCount entries have their EntryTable numbers).
inline constexpr int16_t kInitDriver = -1;

// The largest data literal: the driver reaches a literal through one far pointer, so it can see
// at most one segment of it.
inline constexpr uint32_t kMaxLiteralBytes = 65535;

struct DataSpan {
    uint32_t offset = 0; // into Script::data
    uint32_t size = 0;
};

struct Call {
    int16_t entry = 0;      // 0..kEntryCount - 1, or kInitDriver
    uint8_t arg_count = 0;  // arguments given (for init_driver 1 or 2)
    uint32_t first_arg = 0; // index of the first argument in Script::args
    uint32_t line = 0;      // 1-based line of the script
};

// Argument slots, one per argument in call order: for an integer the word value (modulo 65536),
// for a data literal the index of its DataSpan, for `@` 0.
struct Script {
    std::vector<Call> calls;
    std::vector<uint32_t> args;
    std::vector<DataSpan> spans;
    std::vector<uint8_t> data;

    const uint8_t* bytes(const DataSpan& s) const { return data.data() + s.offset; }
};

struct ParseError {
    uint32_t line = 0;
    uint32_t column = 0; // 1-based byte column
    std::string message;
};

// Parses the whole text into `out` (cleared first). Returns false with the first fault in `err`.
// A UTF-8 byte order mark at the start of the text is skipped (columns count from after it).
bool parse_script(std::string_view text, Script& out, ParseError& err);

// The same parse fed in pieces of any size (a file read in blocks), so that a script of any
// length parses in memory proportional to its calls and data, not to its text:
//
//   ScriptParser p(script);
//   while (read a block) if (!p.feed(block)) break;
//   if (p.ok() && p.finish()) ... else report(p.error());
//
// Limits, each reported as a fault of the line that passes it: a line of at most kMaxLineBytes
// bytes, at most 4294967295 lines, and at most 4 GiB of literal data in all.
inline constexpr size_t kMaxLineBytes = size_t(1) << 20;

class ScriptParser {
  public:
    explicit ScriptParser(Script& out); // clears out
    bool feed(std::string_view piece);  // false from the first fault on
    bool finish();                      // after the last piece: the last line without a newline
    bool ok() const { return ok_; }
    const ParseError& error() const { return err_; }

  private:
    bool line(std::string_view text);

    Script& out_;
    ParseError err_;
    std::string pending_; // the start of a line whose end has not been fed yet
    uint32_t lineno_ = 0;
    bool ok_ = true;
};

// "FILE:LINE:COLUMN: message\n".
std::string format_error(std::string_view file, const ParseError& err);

// Entry number for a name (0..kEntryCount - 1, kInitDriver), or -2 when the name is none of them.
int entry_by_name(std::string_view name);

// The name of an entry number (0..kEntryCount - 1 or kInitDriver).
const char* entry_name(int entry);

// Input bytes as they may be shown on a terminal: every byte that is not printable ASCII (control
// bytes, NUL, DEL, the bytes of escape sequences and of multi-byte characters) as \xNN.
std::string printable(std::string_view s);

// printable(s) in single quotes, cut after `shown` bytes with "...".
std::string quoted(std::string_view s, size_t shown = 40);

} // namespace pc98::host
