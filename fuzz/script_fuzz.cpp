// Fuzz target: the call-script parser of the host tool on arbitrary text, and every script it
// accepts played by the runner, whose calls run under the write guard and the work budget.
//
// The parser must refuse or accept without fault. A refusal names a line and a column of the
// text (the column may be just past the end of the line's text) and a message; an accepted
// script has every entry number, argument index and data span inside its lists.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "host/runner.h"
#include "host/script.h"
#include "pc98gfx/entries.h"

namespace pc98::fuzz {
namespace {

constexpr size_t kMaxCallsPlayed = 400; // longer scripts are parsed but not played

void check_accepted(const host::Script& s) {
    for (const host::Call& c : s.calls) {
        if (c.entry != host::kInitDriver && (c.entry < 0 || c.entry >= kEntryCount))
            finding("parser: entry number " + std::to_string(c.entry));
        const size_t want =
            c.entry == host::kInitDriver ? 0 : std::string_view(kEntryInfo[c.entry].kinds).size();
        if (c.entry != host::kInitDriver && c.arg_count != want)
            finding("parser: " + std::to_string(c.arg_count) + " arguments for " +
                    kEntryInfo[c.entry].name);
        if (c.entry == host::kInitDriver && (c.arg_count < 1 || c.arg_count > 2))
            finding("parser: init_driver with " + std::to_string(c.arg_count) + " arguments");
        size_t block_words = 0; // two for each far pointer, one for each other argument
        for (char kind : host::call_kinds(c))
            block_words += is_far_kind(kind) ? 2 : 1;
        if (c.words != block_words || size_t(c.first_word) + c.words > s.words.size())
            finding("parser: argument block");
        if (c.line == 0) finding("parser: line 0");
        if (c.entry == host::kInitDriver) continue;
        const char* kinds = kEntryInfo[c.entry].kinds;
        for (size_t k = 0; k < want; ++k)
            if (kinds[k] == 'd' && s.arg(c, k) >= s.spans.size())
                finding("parser: data span index");
    }
    for (const host::DataSpan& d : s.spans)
        if (size_t(d.offset) + d.size > s.data.size() || d.size > host::kMaxLiteralBytes)
            finding("parser: data span outside the data");
}

void check_refused(std::string_view text, const host::ParseError& e) {
    if (e.line == 0 || e.column == 0 || e.message.empty())
        finding("parser: refusal without line, column or message");
    // The line must exist in the text.
    uint32_t lines = 1;
    for (char ch : text)
        lines += ch == '\n';
    if (e.line > lines) finding("parser: refusal on line " + std::to_string(e.line));
    if (host::format_error("f", e).empty()) finding("parser: empty diagnostic");
}

// The libFuzzer dictionary of the script format: every entry name from the one entry list, and
// the tokens of arguments and literals. fuzz/run.sh has the target write it (PC98_FUZZ_DICT=FILE)
// before fuzzing, so that it never falls behind the list.
void write_entry(std::FILE* f, std::string_view token) {
    std::fputc('"', f);
    for (const char ch : token) {
        if (ch == '\\' || ch == '"')
            std::fprintf(f, "\\%c", ch);
        else if (ch < 0x20 || ch > 0x7E)
            std::fprintf(f, "\\x%02X", unsigned(uint8_t(ch)));
        else
            std::fputc(ch, f);
    }
    std::fputs("\"\n", f);
}

void write_dictionary(const char* path) {
    std::FILE* f = std::fopen(path, "w");
    if (f == nullptr) {
        std::perror(path);
        std::exit(1);
    }
    for (int i = 0; i < kEntryCount; ++i)
        write_entry(f, std::string(kEntryInfo[i].name) + " ");
    static const char* const kTokens[] = {
        "init_driver ", "\n",     " @",   " p\"", " \"",     "\"",      " {",           "}",
        " [",           "]",      " 0x",  " -0x", " -",      "#",       "\\\\",         "\\\"",
        "\\n",          "\\r",    "\\t",  "\\0",  "\\x",     " 0xA55A", " 0xA55B",      " 65535",
        " -32768",      " 32767", " 639", " 399", " 0xFFFF", "{00 FF}", "[0 0 639 399]"};
    for (const char* t : kTokens)
        write_entry(f, t);
    std::fclose(f);
}

} // namespace
} // namespace pc98::fuzz

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (const char* dict = std::getenv("PC98_FUZZ_DICT")) {
        pc98::fuzz::write_dictionary(dict);
        std::exit(0);
    }
    pc98::fuzz::install("scripts");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const pc98::fuzz::InputScope scope(data, size);
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    pc98::host::Script script;
    pc98::host::ParseError err;
    ++pc98::fuzz::totals().inputs;
    if (!pc98::host::parse_script(text, script, err)) {
        pc98::fuzz::check_refused(text, err);
        return 0;
    }
    pc98::fuzz::check_accepted(script);
    if (script.calls.size() > pc98::fuzz::kMaxCallsPlayed) return 0;
    const pc98::host::RunOutput out = pc98::host::run_calls(script, "fuzz.calls");
    pc98::fuzz::totals().calls += script.calls.size();
    return 0;
}
