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

// A call of the script. Its arguments lie in Script::words as one block, laid out as they lie on
// the host stack once the host has pushed them (the first argument pushed first): from the lowest
// address up, the last argument's words first and the first argument's last; a far pointer as its
// offset word, then its segment word. The runner copies a call's block onto the stack at once.
struct Call {
    int16_t entry = 0;       // 0..kEntryCount - 1, or kInitDriver
    uint8_t arg_count = 0;   // arguments given (for init_driver 1 or 2)
    uint8_t words = 0;       // words of the argument block
    uint32_t first_word = 0; // index of the block's lowest word in Script::words
    uint32_t line = 0;       // 1-based line of the script
};

// The blocks hold an integer as its word (modulo 65536); a data literal as the index of its
// DataSpan in the two words of its far pointer (low word first), and `@` as 0 there: the runner
// writes the far pointer of the host area it sets up in their place. init_driver's TAG and COUNT
// lie as two word arguments would.
struct Script {
    std::vector<Call> calls;
    std::vector<uint16_t> words;
    std::vector<DataSpan> spans;
    std::vector<uint8_t> data;

    const uint16_t* block(const Call& c) const { return words.data() + c.first_word; }
    // Argument k of call c (0: its first): an integer's word, a data literal's DataSpan index, or
    // 0 for `@`.
    uint32_t arg(const Call& c, unsigned k) const;
    const uint8_t* bytes(const DataSpan& s) const { return data.data() + s.offset; }
};

// The argument kinds of a call (kEntryInfo's letters; init_driver's are one 'w' per argument) and
// where each argument's first word lies in its block: the words of the arguments after it.
std::string_view call_kinds(const Call& c);
unsigned block_word(std::string_view kinds, unsigned k);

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
