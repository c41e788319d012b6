// The entry reference, the header listing and the call-script form of arguments. See reference.h.
#include "host/reference.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "frame/image.h"
#include "harness/session.h"
#include "harness/x86_engine.h"
#include "host/outputs.h"
#include "host/script.h"
#include "pc98gfx/entries.h"

namespace pc98::host {

namespace {

// Builds the texts that describe the driver's calls: the entry reference, a bash completion
// script, a dump of the driver header and the script form of single arguments. Nearly all of it is
// read from kEntryInfo, where the k-th letter of `kinds` goes with the k-th blank-separated word
// of `arg_names`, so the two must stay in step. The functions return or fill strings and print
// nothing. One header_listing reads the bytes from a freshly made Session and hands them to the
// other, which formats them.
constexpr uint16_t kHeaderBytes = frame::kInitDriverOffset; // offsets 0x00 to 0xDA

// The blank-separated argument names of an entry, one at a time.
std::string_view nth_name(std::string_view names, unsigned k) {
    // Each pass drops one name and its blank: for "x y" and k = 1, "y" is left. A k past the last
    // name gives an empty view. The result points into `names` and owns nothing.
    for (unsigned i = 0; i < k; ++i) {
        size_t sp = names.find(' ');
        if (sp == std::string_view::npos) return {};
        names.remove_prefix(sp + 1);
    }
    return names.substr(0, names.find(' '));
}

// "name:kind name:kind ..." for an entry, or "(none)".
std::string signature(const EntryInfo& e) {
    std::string s;
    // The letters in `kinds` end the loop, not the names.
    for (unsigned k = 0; e.kinds[k]; ++k) {
        if (k) s += ' ';
        s += nth_name(e.arg_names, k);
        s += ':';
        s += kind_name(e.kinds[k]);
    }
    return s.empty() ? "(none)" : s;
}

// Only the low eight bits of `v` are written, always as two digits: 10 gives "0A".
void append_hex2(std::string& s, unsigned v) {
    static const char digits[] = "0123456789ABCDEF";
    s += digits[v >> 4 & 15];
    s += digits[v & 15];
}

} // namespace

// An unknown letter shows as "?" in the listing instead of stopping it.
const char* kind_name(char kind) {
    switch (kind) {
    case 'w':
        return "int";
    case 'u':
        return "uint";
    case 'b':
        return "byte";
    case 'd':
        return "data";
    case 'o':
        return "@";
    default:
        return "?";
    }
}

// Any letter not listed, such as the 'v' of an entry without a result, gives "-".
const char* result_name(char result) {
    switch (result) {
    case 'b':
        return "byte";
    case 'w':
        return "word";
    case 'p':
        return "far";
    default:
        return "-";
    }
}

namespace {

// The last line's columns match the widths in entry_line's format; change them together.
constexpr const char* kListingHead =
    "The driver's entries, in EntryTable order. A call-script line is the entry's name and\n"
    "its arguments in the order shown. Kinds: int a signed word, uint an unsigned word, byte\n"
    "a byte (passed as a word), data a literal (\"text\", p\"text\", {bytes}, [words]), @ a\n"
    "pointer the driver writes. Result: - none, byte, word, far (SSSS:OOOO).\n"
    "\n"
    " #  entry                 result  arguments\n";
// Kept as fixed text in the same columns, because the loop over kEntryInfo does not produce this
// line.
constexpr const char* kInitDriverLine = "    init_driver           word    TAG:uint [COUNT:uint]\n";

// `i` indexes kEntryInfo and must be below kEntryCount. snprintf cuts a line at 159 characters,
// newline included, so a longer signature needs a larger buffer.
std::string entry_line(int i) {
    const EntryInfo& e = kEntryInfo[i];
    char line[160];
    std::snprintf(line, sizeof line, "%2d  %-20s  %-6s  %s\n", e.number, e.name,
                  result_name(e.result), signature(e).c_str());
    return line;
}

} // namespace

std::string entries_listing() {
    std::string out = kListingHead;
    for (int i = 0; i < kEntryCount; ++i)
        out += entry_line(i);
    out += kInitDriverLine;
    out += "\n"
           "init_driver is reached through offset 0 of the image; its result line also shows\n"
           "reply_code, entry_table and color_count. A script that does not begin with\n"
           "init_driver gets a silent 'init_driver 0xA55A' first.\n";
    return out;
}

// Stops at the first unknown name, with the lines before it already in `out`. A name given twice
// is listed twice, and the closing note on init_driver is not added.
bool entries_listing(const std::vector<std::string>& names, std::string& out,
                     std::string& unknown) {
    out = kListingHead;
    for (const std::string& n : names) {
        const int found = entry_by_name(n);
        // Compared before the index test, so that kInitDriver is never used as an index into
        // kEntryInfo.
        if (found == kInitDriver) {
            out += kInitDriverLine;
        } else if (found >= 0) {
            out += entry_line(found);
        } else {
            unknown = n;
            return false;
        }
    }
    return true;
}

// The word lists are joined with blanks because compgen -W splits them there. They are built from
// the tables on each call, so a new entry, engine or scale shows up without a change here.
std::string completion_script(const std::vector<CommandHelp>& commands) {
    std::string names, entries = "init_driver";
    for (const CommandHelp& c : commands)
        names += std::string(names.empty() ? "" : " ") + c.name;
    for (int i = 0; i < kEntryCount; ++i)
        entries += std::string(" ") + kEntryInfo[i].name;
    std::string engines = "native", scales = "1";
    for (const char* e : sim::kX86EngineNames)
        engines += std::string(" ") + e;
    for (unsigned k = 2; k <= kMaxScale; ++k)
        scales += " " + std::to_string(k);
    // The value of --engine, --scale or --frames is completed first, by the word before the
    // cursor, and returns; only then does the command in COMP_WORDS[1] choose the options.
    std::string s = "# bash completion of pc98gfx, as 'pc98gfx completion' prints it.\n"
                    "_pc98gfx() {\n"
                    "    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}\n"
                    "    local commands=\"" +
                    names +
                    "\"\n"
                    "    if [ \"$COMP_CWORD\" -eq 1 ]; then\n"
                    "        COMPREPLY=($(compgen -W \"$commands --help --version\" -- \"$cur\"))\n"
                    "        return\n"
                    "    fi\n"
                    "    case $prev in\n"
                    "    --engine) COMPREPLY=($(compgen -W \"" +
                    engines +
                    "\" -- \"$cur\")); return ;;\n"
                    "    --scale) COMPREPLY=($(compgen -W \"" +
                    scales +
                    "\" -- \"$cur\")); return ;;\n"
                    "    --frames) COMPREPLY=($(compgen -d -- \"$cur\")); return ;;\n"
                    "    esac\n"
                    "    local opts= words=\n"
                    "    case ${COMP_WORDS[1]} in\n";
    for (const CommandHelp& c : commands) {
        // Every --name the help shows, once each, in the order shown.
        std::string opts;
        std::string_view h = c.help;
        // The name runs over lower-case letters and hyphens, so "--png FILE" yields "--png". The
        // search resumes two characters on, past the dashes just found.
        for (size_t at = h.find("--"); at != std::string_view::npos; at = h.find("--", at + 2)) {
            size_t end = at + 2;
            while (end < h.size() && (std::islower(uint8_t(h[end])) || h[end] == '-'))
                ++end;
            std::string opt(h.substr(at, end - at));
            // A bare "--" is dropped. The blanks around both sides make whole names compare, so a
            // short name is not taken for a repeat of a longer one that contains it.
            if (opt.size() > 2 && (" " + opts + " ").find(" " + opt + " ") == std::string::npos)
                opts += (opts.empty() ? "" : " ") + opt;
        }
        s += std::string("    ") + c.name + ") opts=\"" + opts + "\"";
        // $commands is left for bash to expand when completing; the entry names are written out in
        // the script.
        if (std::string_view(c.name) == "help") s += "; words=$commands";
        if (std::string_view(c.name) == "entries") s += "; words=\"" + entries + "\"";
        s += " ;;\n";
    }
    // A word starting with "-" gets the options, then `words` is used if the command set it, and
    // otherwise file names are offered.
    s += "    esac\n"
         "    if [[ $cur == -* ]]; then\n"
         "        COMPREPLY=($(compgen -W \"$opts\" -- \"$cur\"))\n"
         "    elif [ -n \"$words\" ]; then\n"
         "        COMPREPLY=($(compgen -W \"$words\" -- \"$cur\"))\n"
         "    else\n"
         "        COMPREPLY=($(compgen -f -- \"$cur\"))\n"
         "    fi\n"
         "}\n"
         "complete -o filenames -F _pc98gfx pc98gfx\n";
    return s;
}

std::string header_listing(const std::vector<uint8_t>& image, std::string_view title) {
    std::string out(title);
    char range[40];
    std::snprintf(range, sizeof range, " (offsets 0x00 to 0x%02X)\n", unsigned(kHeaderBytes - 1));
    out += range;
    // Caps the dump at the header and keeps the reads inside a shorter image; an empty image gives
    // no rows.
    const size_t shown = image.size() < kHeaderBytes ? image.size() : kHeaderBytes;
    for (size_t row = 0; row < shown; row += 16) {
        char at[8];
        std::snprintf(at, sizeof at, "%04X ", unsigned(row & 0xFFFF));
        out += at;
        std::string ascii;
        for (size_t i = row; i < row + 16; ++i) {
            // Three blanks take the place of " XX", so the text column of a short last row stays
            // aligned.
            if (i >= shown) {
                out += "   ";
                continue;
            }
            out += ' ';
            append_hex2(out, image[i]);
            // Bytes outside 0x20..0x7E become dots, which keeps control characters out of the
            // listing.
            ascii += image[i] >= 0x20 && image[i] < 0x7F ? char(image[i]) : '.';
        }
        out += "  |" + ascii + "|\n";
    }
    // Each entry takes two bytes. This test covers every image[at + 1] read below.
    if (image.size() < frame::kEntryTableOffset + 2u * kEntryCount) {
        out += "\nThe image ends before its EntryTable.\n";
        return out;
    }
    char line[200];
    std::snprintf(line, sizeof line, "\nEntryTable at offset 0x%04X\n",
                  unsigned(frame::kEntryTableOffset));
    out += line;
    out += " #  entry                 offset  argument bytes and names\n";
    for (int i = 0; i < kEntryCount; ++i) {
        const EntryInfo& e = kEntryInfo[i];
        const size_t at = frame::kEntryTableOffset + 2u * unsigned(i);
        // Offsets are stored low byte first: 34 12 reads as 0x1234.
        const unsigned off = image[at] | image[at + 1] << 8;
        std::snprintf(line, sizeof line, "%2d  %-20s  0x%04X  %2d", i, e.name, off, e.arg_bytes);
        out += line;
        if (*e.arg_names) out += std::string("  ") + e.arg_names;
        out += '\n';
    }
    return out;
}

// Only the header's bytes are copied, so the table is listed only if it ends within kHeaderBytes.
std::string header_listing() {
    sim::Session s;
    const uint16_t cs = s.code_segment();
    std::vector<uint8_t> bytes(kHeaderBytes);
    for (uint16_t i = 0; i < kHeaderBytes; ++i)
        bytes[i] = s.read8({i, cs});
    char title[64];
    std::snprintf(title, sizeof title, "DriverHeader of the image loaded at %04X:0000", cs);
    return header_listing(bytes, title);
}

// The forms are tried in order: prefixed, text, words, hex. Zero bytes are covered too, as "[]"
// with `words` and "{}" without.
std::string data_literal(const uint8_t* bytes, size_t size, bool prefer_prefixed, bool words) {
    // Escapes the bytes from `from` up to but not including `to`; what is neither printable ASCII
    // nor a named escape becomes \x and two digits.
    auto text = [&](size_t from, size_t to) {
        std::string s;
        for (size_t i = from; i < to; ++i) {
            const uint8_t c = bytes[i];
            switch (c) {
            case '\\':
                s += "\\\\";
                break;
            case '"':
                s += "\\\"";
                break;
            case '\n':
                s += "\\n";
                break;
            case '\r':
                s += "\\r";
                break;
            case '\t':
                s += "\\t";
                break;
            case 0:
                s += "\\0";
                break;
            default:
                if (c >= 0x20 && c < 0x7F) {
                    s += char(c);
                } else {
                    s += "\\x";
                    append_hex2(s, c);
                }
            }
        }
        return s;
    };
    // With 03 41 42 43 the first byte counts the other three, giving p"ABC". If the count does not
    // match, the later forms are tried.
    if (prefer_prefixed && size >= 1 && bytes[0] == size - 1) return "p\"" + text(1, size) + "\"";
    // 41 42 00 gives "AB", the final zero being implied by the quotes. Word data is kept out, as a
    // small last word also ends in a zero byte.
    if (!words && size >= 1 && bytes[size - 1] == 0) return "\"" + text(0, size - 1) + "\"";
    std::string s;
    if (words && size % 2 == 0) {
        s = "[";
        for (size_t i = 0; i < size; i += 2) {
            if (i) s += ' ';
            // Low byte first and signed: 80 02 gives 640, FF FF gives -1.
            s += std::to_string(int16_t(uint16_t(bytes[i] | bytes[i + 1] << 8)));
        }
        return s + "]";
    }
    // Also reached by word data of odd size, which cannot be split into pairs.
    s = "{";
    for (size_t i = 0; i < size; ++i) {
        if (i) s += ' ';
        append_hex2(s, bytes[i]);
    }
    return s + "}";
}

// `entry` is not checked and must be a kEntryInfo index; a `k` past the last argument gives an
// empty name.
std::string_view argument_name(int entry, unsigned k) {
    return nth_name(kEntryInfo[entry].arg_names, k);
}

// `word` is read for integer kinds only, `bytes` and `size` for data only. The word 0xFFFF prints
// as -1 for kind 'w' and as 65535 for 'u'.
std::string argument_text(int entry, unsigned k, uint16_t word, const uint8_t* bytes, size_t size) {
    const EntryInfo& e = kEntryInfo[entry];
    switch (e.kinds[k]) {
    case 'w':
        return std::to_string(int16_t(word));
    case 'd': {
        const std::string_view name = nth_name(e.arg_names, k);
        // The table has no kind of its own for these forms, so names decide: "pstr" in the entry's
        // name asks for the prefixed form, an argument called "points" for words. Renaming either
        // changes the output.
        const bool prefixed = std::strstr(e.name, "pstr") != nullptr;
        return data_literal(bytes, size, prefixed, name == "points");
    }
    case 'o':
        return "@";
    default:
        return std::to_string(word);
    }
}

} // namespace pc98::host
