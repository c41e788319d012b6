// The call-script parser: one pass over the text, one line at a time, into Script's flat arrays.
#include "host/script.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <type_traits>

#include "pc98gfx/entries.h"

namespace pc98::host {

namespace {

constexpr int kNoEntry = -2;

// What a byte is to the scanner: a blank, or a byte that ends a token (a blank or '#').
constexpr uint8_t kBlank = 1, kEndsToken = 2;
constexpr auto kByteClass = [] {
    std::array<uint8_t, 256> t{};
    for (char c : {' ', '\t', '\r', '\v', '\f'})
        t[uint8_t(c)] = kBlank | kEndsToken;
    t['#'] = kEndsToken;
    return t;
}();

bool is_blank(char c) {
    return kByteClass[uint8_t(c)] & kBlank;
}
bool ends_token_byte(char c) {
    return kByteClass[uint8_t(c)] & kEndsToken;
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

// The entry names, in EntryTable order, then init_driver.
constexpr std::string_view kNames[] = {
#define PC98_ENTRY_NAME(num, name, ...) #name,
    PC98_ENTRY_LIST(PC98_ENTRY_NAME)
#undef PC98_ENTRY_NAME
        "init_driver"};
static_assert(std::size(kNames) == kEntryCount + 1);

// Entry lookup by a perfect hash: a name of up to kNameBytes bytes read as three words, mixed
// into one and multiplied by a constant found at compile time for which the 53 names land in 53
// different slots. One hash, one table read and one comparison per name.
//
// The words, little-endian: for a name of 8 to 24 bytes its first eight bytes, its next eight
// when it is longer than 16 (else 0) and its last eight, all read inside the name and together
// covering it; a shorter name is its bytes in the first word, the others 0.
constexpr size_t kNameBytes = 24;
struct NameKey {
    uint64_t w[3];
    constexpr bool operator==(const NameKey& o) const {
        return w[0] == o.w[0] && w[1] == o.w[1] && w[2] == o.w[2];
    }
};

// The n bytes at p (n at most 8) as a little-endian word; eight at once where the machine is
// little-endian.
constexpr uint64_t le_word(const char* p, size_t n) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    if (n == 8 && !std::is_constant_evaluated()) {
        uint64_t w;
        std::memcpy(&w, p, 8);
        return w;
    }
#endif
    uint64_t w = 0;
    for (size_t k = 0; k < n; ++k)
        w |= uint64_t(uint8_t(p[k])) << (8 * k);
    return w;
}

// The key of the `size` bytes at `p`, size at most kNameBytes.
constexpr NameKey key_at(const char* p, size_t size) {
    if (size < 8) return {{le_word(p, size), 0, 0}};
    return {{le_word(p, 8), size > 16 ? le_word(p + 8, 8) : 0, le_word(p + size - 8, 8)}};
}

struct NameTable {
    static constexpr unsigned kSlotBits = 9;
    uint64_t multiplier = 0;
    int8_t slots[1u << kSlotBits] = {};
    NameKey keys[std::size(kNames)] = {};

    constexpr unsigned slot(const NameKey& k) const {
        const uint64_t mixed = k.w[0] + k.w[1] * 0x9E3779B97F4A7C15u + k.w[2] * 0xC2B2AE3D27D4EB4Fu;
        return unsigned((mixed * multiplier) >> (64 - kSlotBits));
    }
};

constexpr NameTable make_name_table() {
    NameTable t;
    for (size_t i = 0; i < std::size(kNames); ++i)
        t.keys[i] = key_at(kNames[i].data(), kNames[i].size());
    for (uint64_t m = 0x9E3779B97F4A7C15u;; m += 0x632BE59BD9B4E019u) {
        t.multiplier = m | 1;
        for (int8_t& s : t.slots)
            s = -1;
        bool clash = false;
        for (size_t i = 0; i < std::size(kNames) && !clash; ++i) {
            int8_t& s = t.slots[t.slot(t.keys[i])];
            clash = s >= 0;
            s = int8_t(i);
        }
        if (!clash) return t;
    }
}

constexpr NameTable kNameTable = make_name_table();

// The entry for a name whose first kNameBytes bytes are `k` and whose length is `size`.
int entry_by_key(const NameKey& k, size_t size) {
    if (size == 0 || size > kNameBytes) return kNoEntry;
    const int8_t i = kNameTable.slots[kNameTable.slot(k)];
    if (i < 0 || kNames[i].size() != size || !(kNameTable.keys[i] == k)) return kNoEntry;
    return i == kEntryCount ? kInitDriver : i;
}

// The number of arguments of each entry.
constexpr uint8_t kArgCount[] = {
#define PC98_ENTRY_ARGS(num, name, bytes, result, kinds, ...) uint8_t(sizeof(kinds) - 1),
    PC98_ENTRY_LIST(PC98_ENTRY_ARGS)
#undef PC98_ENTRY_ARGS
};
constexpr unsigned kMostArgs = *std::max_element(std::begin(kArgCount), std::end(kArgCount));

// Whether an entry's arguments are all integers (no data literal, no `@`).
constexpr bool kIntegersOnly[] = {
#define PC98_ENTRY_INTEGERS(num, name, bytes, result, kinds, ...)                                  \
    std::string_view(kinds).find_first_of("do") == std::string_view::npos,
    PC98_ENTRY_LIST(PC98_ENTRY_INTEGERS)
#undef PC98_ENTRY_INTEGERS
};

static_assert(kMostArgs >= 2, "room for init_driver's TAG and COUNT");

// Appends a call and its argument block: `values` holds the arguments in call order (integers'
// words, data literals' DataSpan indexes, 0 for `@`), laid out in the block from the last one up.
void append_call(Script& out, int entry, std::string_view kinds, const uint32_t* values,
                 uint32_t lineno) {
    Call call;
    call.entry = int16_t(entry);
    call.arg_count = uint8_t(kinds.size());
    call.first_word = uint32_t(out.words.size());
    call.line = lineno;
    for (size_t k = kinds.size(); k-- > 0;) {
        out.words.push_back(uint16_t(values[k]));
        if (is_far_kind(kinds[k])) out.words.push_back(uint16_t(values[k] >> 16));
    }
    call.words = uint8_t(out.words.size() - call.first_word);
    out.calls.push_back(call);
}

// The common line read in one pass over the text: an entry whose
// arguments are all integers, each in the short decimal form (an optional '-', at most five
// digits, in range, ended by a blank, '#' or the end), one or more blanks before each, nothing but
// blanks or a comment after the last. Each value goes to its place in the call's block as it is
// read; the block is appended once the whole line is read. Appends the call and returns true. Any
// other line, and any fault, returns false with nothing appended: LineParser then reads the line
// from its start, with the same result for the lines taken here and its messages for the rest.
bool quick_line(std::string_view text, uint32_t lineno, Script& out) {
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p < end && is_blank(*p))
        ++p;
    const char* const name = p;
    while (p < end && !ends_token_byte(*p))
        ++p;
    const size_t length = size_t(p - name);
    if (length > kNameBytes) return false;
    const int entry = entry_by_key(key_at(name, length), length);
    if (entry < 0 || !kIntegersOnly[entry]) return false; // init_driver or no entry as well
    const unsigned n = kArgCount[entry];
    uint16_t block[kMostArgs];
    uint16_t* slot = block + n; // past the first argument's word, the highest
    for (unsigned k = 0; k < n; ++k) {
        if (p == end || !is_blank(*p)) return false;
        do
            ++p;
        while (p < end && is_blank(*p));
        const bool neg = p < end && *p == '-';
        if (neg) ++p;
        const char* const first = p;
        uint32_t v = 0; // wraps for a long run of digits, which is not taken here
        for (unsigned d; p < end && (d = unsigned(*p - '0')) < 10; ++p)
            v = v * 10 + d;
        if (p == first || p - first > 5 || (p < end && !ends_token_byte(*p)) ||
            v > (neg ? 32768u : 65535u))
            return false;
        *--slot = uint16_t(neg ? 0x10000u - v : v);
    }
    while (p < end && is_blank(*p))
        ++p;
    if (p < end && *p != '#') return false;
    Call call;
    call.entry = int16_t(entry);
    call.arg_count = uint8_t(n);
    call.words = uint8_t(n);
    call.first_word = uint32_t(out.words.size());
    call.line = lineno;
    for (unsigned k = 0; k < n; ++k)
        out.words.push_back(block[k]);
    out.calls.push_back(call);
    return true;
}

// Edit distance (insertions, deletions, substitutions, transpositions of neighbours) between a
// name as typed, compared without case, and an entry name; names are short.
unsigned distance(std::string_view typed, std::string_view name) {
    constexpr size_t kLongest = 32;
    if (typed.size() > kLongest || name.size() > kLongest) return UINT32_MAX;
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    unsigned d[kLongest + 1][kLongest + 1];
    for (size_t i = 0; i <= typed.size(); ++i)
        d[i][0] = unsigned(i);
    for (size_t j = 0; j <= name.size(); ++j)
        d[0][j] = unsigned(j);
    for (size_t i = 1; i <= typed.size(); ++i) {
        for (size_t j = 1; j <= name.size(); ++j) {
            unsigned cost = lower(typed[i - 1]) == name[j - 1] ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
            if (i > 1 && j > 1 && lower(typed[i - 1]) == name[j - 2] &&
                lower(typed[i - 2]) == name[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    }
    return d[typed.size()][name.size()];
}

// "; did you mean NAME?" for the entry name nearest to an unknown one, when it is near enough
// to be a slip (a third of the name's letters at most, and at most 3), or "".
std::string suggestion(std::string_view typed) {
    unsigned best = UINT32_MAX;
    const char* best_name = nullptr;
    auto consider = [&](const char* name) {
        unsigned d = distance(typed, name);
        if (d < best) {
            best = d;
            best_name = name;
        }
    };
    for (int i = 0; i < kEntryCount; ++i)
        consider(kEntryInfo[i].name);
    consider("init_driver");
    const unsigned allowed =
        std::min<unsigned>(3, std::max<unsigned>(1, unsigned(typed.size() / 3)));
    if (!best_name || best > allowed) return "";
    return std::string("; did you mean ") + best_name + "?";
}

class LineParser {
  public:
    LineParser(std::string_view line, uint32_t lineno, Script& out, ParseError& err)
        : line_(line), lineno_(lineno), out_(out), err_(err) {}

    bool parse() {
        if (at_end()) return true;
        const size_t name_start = pos_;
        pos_ = token_end(pos_);
        std::string_view name = line_.substr(name_start, pos_ - name_start);
        int entry = entry_by_name(name);
        if (entry == kNoEntry)
            return fail(name_start, "unknown entry " + quoted(name) + ": expected one of the " +
                                        std::to_string(kEntryCount) +
                                        " entry names or init_driver" + suggestion(name));
        std::string_view kinds;
        if (entry == kInitDriver) {
            if (!init_driver_args()) return false;
            kinds = std::string_view("ww").substr(0, count_);
        } else if (!entry_args(kEntryInfo[entry])) {
            return false;
        } else {
            kinds = kEntryInfo[entry].kinds;
        }
        append_call(out_, entry, kinds, values_, lineno_);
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

    // The scanning loops run on locals: the compiler then keeps them in registers.
    size_t scan(size_t i, uint8_t while_class) const {
        const char* const text = line_.data();
        const size_t n = line_.size();
        while (i < n && (kByteClass[uint8_t(text[i])] & while_class) == while_class)
            ++i;
        return i;
    }
    size_t token_end(size_t i) const {
        const char* const text = line_.data();
        const size_t n = line_.size();
        while (i < n && !(kByteClass[uint8_t(text[i])] & kEndsToken))
            ++i;
        return i;
    }
    void skip_blanks() { pos_ = scan(pos_, kBlank); }
    bool at_end() {
        skip_blanks();
        return ends_token(pos_);
    }
    bool ends_token(size_t i) const { return i >= line_.size() || ends_token_byte(line_[i]); }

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

    // The arguments in call order, laid out in the call's block once the line is read whole.
    void push_arg(uint32_t v) { values_[count_++] = v; }

    bool entry_args(const EntryInfo& e) {
        const unsigned n = kArgCount[e.number];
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
                push_arg(0);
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
        return true;
    }

    bool init_driver_args() {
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
        return true;
    }

    std::string_view token_here() const {
        size_t e = pos_;
        while (!ends_token(e))
            ++e;
        return line_.substr(pos_, e - pos_);
    }

    // The common form of an integer, decimal in range followed by the end of its token, read in
    // one pass; anything else (hexadecimal, a fault) takes the full path with its messages.
    // In a list (`close` its closing bracket) the item must end in a blank or the bracket.
    bool short_decimal(size_t i, char close, size_t& end, uint16_t& value) const {
        const char* const text = line_.data();
        const size_t n = line_.size();
        bool neg = i < n && text[i] == '-';
        if (neg) ++i;
        const size_t first = i, last = std::min(n, first + 5);
        uint32_t v = 0;
        for (unsigned d; i < last && (d = unsigned(text[i] - '0')) < 10; ++i)
            v = v * 10 + d;
        const bool ended =
            close ? i < line_.size() && (is_blank(line_[i]) || line_[i] == close) : ends_token(i);
        if (i == first || !ended || v > (neg ? 32768u : 65535u)) return false;
        end = i;
        value = uint16_t(neg ? 0x10000u - v : v);
        return true;
    }

    bool integer_arg() {
        size_t end = 0;
        uint16_t fast = 0;
        if (short_decimal(pos_, 0, end, fast)) {
            pos_ = end;
            push_arg(fast);
            return true;
        }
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
        push_arg(v);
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
        if (out_.data.size() > UINT32_MAX)
            return fail(start, "too much literal data in the script: expected at most 4 GiB");
        uint32_t size = uint32_t(out_.data.size()) - offset;
        if (size > kMaxLiteralBytes)
            return fail(start, "literal of " + std::to_string(size) +
                                   " bytes is too long: expected at most " +
                                   std::to_string(kMaxLiteralBytes));
        if (!ends_token(pos_))
            return fail(pos_, "expected a blank after the literal, found " +
                                  quoted(line_.substr(pos_, 1)));
        push_arg(uint32_t(out_.spans.size()));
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
            size_t item = i, end = 0;
            uint16_t fast = 0;
            if (!bytes && short_decimal(i, close, end, fast)) {
                out_.data.push_back(uint8_t(fast));
                out_.data.push_back(uint8_t(fast >> 8));
                i = end;
                continue;
            }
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
    uint32_t values_[kMostArgs] = {};
    unsigned count_ = 0;
};

} // namespace

int entry_by_name(std::string_view name) {
    if (name.size() > kNameBytes) return kNoEntry;
    return entry_by_key(key_at(name.data(), name.size()), name.size());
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

std::string_view call_kinds(const Call& c) {
    if (c.entry == kInitDriver) return std::string_view("ww").substr(0, c.arg_count);
    return kEntryInfo[c.entry].kinds;
}

unsigned block_word(std::string_view kinds, unsigned k) {
    unsigned at = 0;
    for (size_t j = k + 1; j < kinds.size(); ++j)
        at += is_far_kind(kinds[j]) ? 2 : 1;
    return at;
}

uint32_t Script::arg(const Call& c, unsigned k) const {
    const std::string_view kinds = call_kinds(c);
    const uint16_t* w = block(c) + block_word(kinds, k);
    return is_far_kind(kinds[k]) ? w[0] | uint32_t(w[1]) << 16 : w[0];
}

const char* entry_name(int entry) {
    if (entry >= 0 && entry < kEntryCount) return kEntryInfo[entry].name;
    return "init_driver";
}

ScriptParser::ScriptParser(Script& out) : out_(out) {
    out_ = Script{};
}

bool ScriptParser::line(std::string_view text) {
    if (lineno_ == UINT32_MAX) {
        err_ = {lineno_, 1, "too many lines: expected at most 4294967295"};
        return ok_ = false;
    }
    ++lineno_;
    if (lineno_ == 1 && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3); // a BOM
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    if (text.size() > kMaxLineBytes) {
        err_ = {lineno_, uint32_t(kMaxLineBytes + 1),
                "line too long: expected at most " + std::to_string(kMaxLineBytes) + " bytes"};
        return ok_ = false;
    }
    if (quick_line(text, lineno_, out_)) return true;
    if (!LineParser(text, lineno_, out_, err_).parse()) return ok_ = false;
    return true;
}

bool ScriptParser::feed(std::string_view piece) {
    while (ok_ && !piece.empty()) {
        size_t nl = piece.find('\n');
        if (nl == std::string_view::npos) {
            // The line goes on in the next piece; past the limit only its first bytes matter.
            if (pending_.size() <= kMaxLineBytes)
                pending_.append(piece.substr(0, kMaxLineBytes + 2 - pending_.size()));
            return true;
        }
        if (pending_.empty()) {
            line(piece.substr(0, nl));
        } else {
            if (pending_.size() <= kMaxLineBytes)
                pending_.append(piece.substr(0, std::min(nl, kMaxLineBytes + 2 - pending_.size())));
            line(pending_);
            pending_.clear();
        }
        piece.remove_prefix(nl + 1);
    }
    return ok_;
}

bool ScriptParser::finish() {
    if (ok_ && !pending_.empty()) line(pending_);
    pending_.clear();
    return ok_;
}

bool parse_script(std::string_view text, Script& out, ParseError& err) {
    ScriptParser p(out);
    bool ok = p.feed(text) && p.finish();
    if (!ok) err = p.error();
    return ok;
}

std::string format_error(std::string_view file, const ParseError& err) {
    return printable(file) + ":" + std::to_string(err.line) + ":" + std::to_string(err.column) +
           ": " + err.message + "\n";
}

} // namespace pc98::host
