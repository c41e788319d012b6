// The call-script parser: one pass over the text, one line at a time, into Script's flat arrays.
#include "host/script.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "pc98gfx/entries.h"

namespace pc98::host {

namespace {

constexpr int kNoEntry = -2;

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

enum class IntFault { None, Malformed, Range };

// An integer token: optional '-', then decimal digits or 0x and hexadecimal digits. The value
// must lie in -32768..65535; it is returned modulo 65536.
IntFault parse_int(std::string_view tok, uint16_t& value) {
    size_t i = 0;
    bool neg = false;
    if (i < tok.size() && tok[i] == '-') {
        neg = true;
        ++i;
    }
    int base = 10;
    if (i + 1 < tok.size() && tok[i] == '0' && (tok[i + 1] == 'x' || tok[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    if (i == tok.size()) return IntFault::Malformed;
    int64_t mag = 0;
    for (; i < tok.size(); ++i) {
        int d =
            base == 16 ? hex_digit(tok[i]) : (tok[i] >= '0' && tok[i] <= '9' ? tok[i] - '0' : -1);
        if (d < 0) return IntFault::Malformed;
        if (mag <= 0x10000) mag = mag * base + d; // saturates past the range, keeps scanning
    }
    int64_t v = neg ? -mag : mag;
    if (v < -32768 || v > 65535) return IntFault::Range;
    value = uint16_t(v & 0xFFFF);
    return IntFault::None;
}

// A byte of a {…} literal: hexadecimal digits with or without 0x, value 00..FF.
bool parse_hex_byte(std::string_view tok, uint8_t& value) {
    size_t i = 0;
    if (tok.size() > 2 && tok[0] == '0' && (tok[1] == 'x' || tok[1] == 'X')) i = 2;
    if (i == tok.size()) return false;
    unsigned v = 0;
    for (; i < tok.size(); ++i) {
        int d = hex_digit(tok[i]);
        if (d < 0) return false;
        v = v * 16 + unsigned(d);
        if (v > 0xFF) return false;
    }
    value = uint8_t(v);
    return true;
}

std::string_view arg_name(const EntryInfo& e, unsigned index) {
    std::string_view names = e.arg_names;
    for (unsigned k = 0; k < index; ++k) {
        size_t sp = names.find(' ');
        if (sp == std::string_view::npos) return {};
        names.remove_prefix(sp + 1);
    }
    return names.substr(0, names.find(' '));
}

const char* kind_words(char kind) {
    switch (kind) {
    case 'd':
        return "a data literal";
    case 'o':
        return "@";
    default:
        return "an integer";
    }
}

const char* kind_hint(char kind) {
    switch (kind) {
    case 'd':
        return " (\"text\", p\"text\", {bytes} or [words])";
    case 'o':
        return " (a pointer the driver writes through)";
    default:
        return "";
    }
}

// What an argument token is, from its first characters.
enum class TokenClass { Integer, Text, PText, Bytes, Words, Out };

const char* class_words(TokenClass c) {
    switch (c) {
    case TokenClass::Text:
        return "a text literal";
    case TokenClass::PText:
        return "a length-prefixed text literal";
    case TokenClass::Bytes:
        return "a byte literal";
    case TokenClass::Words:
        return "a word literal";
    case TokenClass::Out:
        return "@";
    default:
        return "an integer";
    }
}

class LineParser {
  public:
    LineParser(std::string_view line, uint32_t lineno, Script& out, ParseError& err)
        : line_(line), lineno_(lineno), out_(out), err_(err) {}

    bool parse() {
        if (at_end()) return true;
        size_t name_start = pos_;
        while (pos_ < line_.size() && !is_blank(line_[pos_]) && line_[pos_] != '#')
            ++pos_;
        std::string_view name = line_.substr(name_start, pos_ - name_start);
        int entry = entry_by_name(name);
        if (entry == kNoEntry)
            return fail(name_start, "unknown entry " + quoted(name) +
                                        ": expected one of the 52 entry names or init_driver");
        Call call;
        call.entry = int16_t(entry);
        call.first_arg = uint32_t(out_.args.size());
        call.line = lineno_;
        if (entry == kInitDriver) {
            if (!init_driver_args(call)) return false;
        } else if (!entry_args(kEntryInfo[entry], call)) {
            return false;
        }
        out_.calls.push_back(call);
        return true;
    }

  private:
    bool fail(size_t index, std::string message) {
        err_.line = lineno_;
        err_.column = uint32_t(index + 1);
        err_.message = std::move(message);
        return false;
    }
    // The column just past the end of the line's text.
    bool fail_at_end(std::string message) { return fail(line_.size(), std::move(message)); }

    void skip_blanks() {
        while (pos_ < line_.size() && is_blank(line_[pos_]))
            ++pos_;
    }
    bool at_end() {
        skip_blanks();
        return pos_ >= line_.size() || line_[pos_] == '#';
    }
    bool ends_token(size_t i) const {
        return i >= line_.size() || is_blank(line_[i]) || line_[i] == '#';
    }

    TokenClass classify() const {
        char c = line_[pos_];
        if (c == '"') return TokenClass::Text;
        if (c == 'p' && pos_ + 1 < line_.size() && line_[pos_ + 1] == '"') return TokenClass::PText;
        if (c == '{') return TokenClass::Bytes;
        if (c == '[') return TokenClass::Words;
        if (c == '@') return TokenClass::Out;
        return TokenClass::Integer;
    }

    std::string signature(const EntryInfo& e) const {
        std::string s = std::string(e.name) + " takes ";
        size_t n = std::strlen(e.kinds);
        if (n == 0) return s + "no arguments";
        s += std::to_string(n) + (n == 1 ? " argument (" : " arguments (");
        s += e.arg_names;
        return s + ")";
    }

    bool entry_args(const EntryInfo& e, Call& call) {
        unsigned n = unsigned(std::strlen(e.kinds));
        for (unsigned k = 0; k < n; ++k) {
            // What argument k is, for a message; built only on a fault.
            auto what = [&] {
                return std::string(kind_words(e.kinds[k])) + " for " + std::string(arg_name(e, k)) +
                       kind_hint(e.kinds[k]);
            };
            if (at_end())
                return fail_at_end("missing argument: expected " + what() + "; " + signature(e));
            TokenClass c = classify();
            bool ok = false;
            switch (e.kinds[k]) {
            case 'd':
                if (c == TokenClass::Integer || c == TokenClass::Out) break;
                ok = true;
                if (!data_literal(c)) return false;
                break;
            case 'o':
                if (c != TokenClass::Out) break;
                ok = true;
                if (!ends_token(pos_ + 1))
                    return fail(pos_, "expected " + what() + ", found " + quoted(token_here()));
                ++pos_;
                out_.args.push_back(0);
                break;
            default:
                if (c != TokenClass::Integer) break;
                ok = true;
                if (!integer_arg()) return false;
                break;
            }
            if (!ok) return fail(pos_, "expected " + what() + ", found " + class_words(c));
        }
        if (!at_end())
            return fail(pos_, "too many arguments: expected the end of the line; " + signature(e));
        call.arg_count = uint8_t(n);
        return true;
    }

    bool init_driver_args(Call& call) {
        static constexpr const char* kSig = "init_driver takes TAG, or TAG and COUNT";
        unsigned n = 0;
        while (!at_end()) {
            if (n == 2)
                return fail(
                    pos_, std::string("too many arguments: expected the end of the line; ") + kSig);
            TokenClass c = classify();
            if (c != TokenClass::Integer)
                return fail(pos_, std::string("expected an integer for ") +
                                      (n == 0 ? "TAG" : "COUNT") + ", found " + class_words(c));
            if (!integer_arg()) return false;
            ++n;
        }
        if (n == 0)
            return fail_at_end(std::string("missing argument: expected an integer for TAG; ") +
                               kSig);
        call.arg_count = uint8_t(n);
        return true;
    }

    std::string_view token_here() const {
        size_t e = pos_;
        while (!ends_token(e))
            ++e;
        return line_.substr(pos_, e - pos_);
    }

    bool integer_arg() {
        size_t start = pos_;
        std::string_view tok = token_here();
        pos_ += tok.size();
        uint16_t v = 0;
        switch (parse_int(tok, v)) {
        case IntFault::Malformed:
            return fail(start, "expected an integer (decimal, or hexadecimal with 0x), found " +
                                   quoted(tok));
        case IntFault::Range:
            return fail(start, "integer " + quoted(tok) + " out of range: expected -32768..65535");
        case IntFault::None:
            break;
        }
        out_.args.push_back(v);
        return true;
    }

    bool data_literal(TokenClass c) {
        size_t start = pos_;
        uint32_t offset = uint32_t(out_.data.size());
        bool ok = false;
        switch (c) {
        case TokenClass::Text:
            ok = text_literal(start, false);
            break;
        case TokenClass::PText:
            ok = text_literal(start, true);
            break;
        case TokenClass::Bytes:
            ok = list_literal(start, '}');
            break;
        default:
            ok = list_literal(start, ']');
            break;
        }
        if (!ok) return false;
        uint32_t size = uint32_t(out_.data.size()) - offset;
        if (size > kMaxLiteralBytes)
            return fail(start, "literal of " + std::to_string(size) +
                                   " bytes is too long: expected at most " +
                                   std::to_string(kMaxLiteralBytes));
        if (!ends_token(pos_))
            return fail(pos_, "expected a blank after the literal, found " +
                                  quoted(line_.substr(pos_, 1)));
        out_.args.push_back(uint32_t(out_.spans.size()));
        out_.spans.push_back({offset, size});
        return true;
    }

    // "…" or p"…" starting at `start`. Leaves pos_ just past the closing quote.
    bool text_literal(size_t start, bool prefixed) {
        const char* what = prefixed ? "length-prefixed text literal" : "text literal";
        size_t i = start + (prefixed ? 2 : 1);
        size_t length_at = out_.data.size();
        if (prefixed) out_.data.push_back(0);
        bool closed = false;
        while (i < line_.size()) {
            char ch = line_[i];
            if (ch == '"') {
                closed = true;
                ++i;
                break;
            }
            if (ch != '\\') {
                out_.data.push_back(uint8_t(ch));
                ++i;
                continue;
            }
            if (i + 1 >= line_.size()) break; // unterminated
            char esc = line_[i + 1];
            uint8_t byte = 0;
            switch (esc) {
            case '\\':
                byte = '\\';
                break;
            case '"':
                byte = '"';
                break;
            case 'n':
                byte = '\n';
                break;
            case 'r':
                byte = '\r';
                break;
            case 't':
                byte = '\t';
                break;
            case '0':
                byte = 0;
                break;
            case 'x': {
                int hi = i + 2 < line_.size() ? hex_digit(line_[i + 2]) : -1;
                int lo = i + 3 < line_.size() ? hex_digit(line_[i + 3]) : -1;
                if (hi < 0 || lo < 0)
                    return fail(start, std::string("escape \\x in ") + what +
                                           ": expected two hexadecimal digits");
                byte = uint8_t(hi * 16 + lo);
                i += 2;
                break;
            }
            default:
                return fail(start, std::string("unknown escape ") + quoted(line_.substr(i, 2)) +
                                       " in " + what +
                                       ": expected \\\\, \\\", \\n, \\r, \\t, \\0 or \\xNN");
            }
            out_.data.push_back(byte);
            i += 2;
        }
        if (!closed) return fail_at_end(std::string("unterminated ") + what + ": expected \"");
        if (prefixed) {
            size_t n = out_.data.size() - length_at - 1;
            if (n > 255)
                return fail(start, "length-prefixed text of " + std::to_string(n) +
                                       " characters: expected at most 255");
            out_.data[length_at] = uint8_t(n);
        } else {
            out_.data.push_back(0);
        }
        pos_ = i;
        return true;
    }

    // {…} of hexadecimal bytes or […] of 16-bit words. Leaves pos_ just past the closing bracket.
    bool list_literal(size_t start, char close) {
        const bool bytes = close == '}';
        size_t i = start + 1;
        for (;;) {
            while (i < line_.size() && is_blank(line_[i]))
                ++i;
            if (i >= line_.size() || line_[i] == '#')
                return fail_at_end(std::string("unterminated ") +
                                   (bytes ? "byte literal" : "word literal") + ": expected " +
                                   close);
            if (line_[i] == close) break;
            size_t item = i;
            while (i < line_.size() && !is_blank(line_[i]) && line_[i] != close && line_[i] != '#')
                ++i;
            std::string_view tok = line_.substr(item, i - item);
            if (bytes) {
                uint8_t b = 0;
                if (!parse_hex_byte(tok, b))
                    return fail(item, "expected a hexadecimal byte 00..FF, found " + quoted(tok));
                out_.data.push_back(b);
            } else {
                uint16_t w = 0;
                switch (parse_int(tok, w)) {
                case IntFault::Malformed:
                    return fail(item, "expected an integer (decimal, or hexadecimal with 0x), "
                                      "found " +
                                          quoted(tok));
                case IntFault::Range:
                    return fail(item,
                                "integer " + quoted(tok) + " out of range: expected -32768..65535");
                case IntFault::None:
                    break;
                }
                out_.data.push_back(uint8_t(w));
                out_.data.push_back(uint8_t(w >> 8));
            }
        }
        pos_ = i + 1;
        return true;
    }

    std::string_view line_;
    uint32_t lineno_;
    size_t pos_ = 0;
    Script& out_;
    ParseError& err_;
};

} // namespace

int entry_by_name(std::string_view name) {
    // An open-addressing hash table of the 53 names, built once: one hash and one comparison per
    // line in the common case.
    struct Slot {
        std::string_view name;
        int entry = kNoEntry;
    };
    constexpr size_t kSlots = 256; // a power of two, well above 53
    auto hash = [](std::string_view n) {
        uint32_t h = 2166136261u;
        for (char c : n)
            h = (h ^ uint8_t(c)) * 16777619u;
        return h;
    };
    static const auto table = [&] {
        std::array<Slot, kSlots> t{};
        auto put = [&](std::string_view n, int entry) {
            size_t i = hash(n) & (kSlots - 1);
            while (t[i].entry != kNoEntry)
                i = (i + 1) & (kSlots - 1);
            t[i] = {n, entry};
        };
        for (int i = 0; i < kEntryCount; ++i)
            put(kEntryInfo[i].name, i);
        put("init_driver", kInitDriver);
        return t;
    }();
    for (size_t i = hash(name) & (kSlots - 1);; i = (i + 1) & (kSlots - 1)) {
        if (table[i].entry == kNoEntry) return kNoEntry;
        if (table[i].name == name) return table[i].entry;
    }
}

std::string printable(std::string_view s) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string r;
    r.reserve(s.size());
    for (char ch : s) {
        auto b = uint8_t(ch);
        if (b >= 0x20 && b < 0x7F) {
            r += ch;
        } else {
            r += "\\x";
            r += kHex[b >> 4];
            r += kHex[b & 15];
        }
    }
    return r;
}

std::string quoted(std::string_view s, size_t shown) {
    std::string r(1, '\'');
    r += printable(s.substr(0, shown));
    if (s.size() > shown) r += "...";
    r += '\'';
    return r;
}

const char* entry_name(int entry) {
    if (entry >= 0 && entry < kEntryCount) return kEntryInfo[entry].name;
    return "init_driver";
}

bool parse_script(std::string_view text, Script& out, ParseError& err) {
    out = Script{};
    size_t lines = size_t(std::count(text.begin(), text.end(), '\n')) + 1;
    out.calls.reserve(lines);
    out.args.reserve(lines * 4);
    out.data.reserve(text.size() / 8);
    uint32_t lineno = 0;
    size_t pos = 0;
    while (pos < text.size()) {
        ++lineno;
        size_t nl = text.find('\n', pos);
        size_t end = nl == std::string_view::npos ? text.size() : nl;
        std::string_view line = text.substr(pos, end - pos);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (!LineParser(line, lineno, out, err).parse()) return false;
        pos = end + 1;
    }
    return true;
}

std::string format_error(std::string_view file, const ParseError& err) {
    return std::string(file) + ":" + std::to_string(err.line) + ":" + std::to_string(err.column) +
           ": " + err.message + "\n";
}

} // namespace pc98::host
