// The call script of a binary call list. See decompile.h.
#include "host/decompile.h"

#include <cstdio>
#include <cstring>

#include "host/compile.h"
#include "host/reference.h"
#include "pc98gfx/entries.h"

namespace pc98::host {

namespace {

constexpr uint8_t kInitDriverCode = 0xFF;

// A cursor over bytes it does not own, so the vector must outlive it. u8, u16 and take do not test
// bounds: call has() first.
class Reader {
  public:
    explicit Reader(const std::vector<uint8_t>& b) : b_(b) {}

    // The subtraction cannot wrap as long as at_ stays within the size, which holds when each read
    // follows a has() for its length.
    bool has(size_t n) const { return b_.size() - at_ >= n; }
    size_t at() const { return at_; }
    uint8_t u8() { return b_[at_++]; }
    uint16_t u16() {
        uint16_t v = uint16_t(b_[at_] | b_[at_ + 1] << 8);
        at_ += 2;
        return v;
    }
    const uint8_t* take(size_t n) {
        const uint8_t* p = b_.data() + at_;
        at_ += n;
        return p;
    }

  private:
    const std::vector<uint8_t>& b_;
    size_t at_ = 0;
};

struct Decoded {
    bool init = false;
    uint16_t tag = 0, count = 0;
    std::string line;
};

// Returns false so that a caller can report and leave in one statement.
bool fail(std::string& error, size_t at, const std::string& what) {
    char where[32];
    std::snprintf(where, sizeof where, "byte %zu: ", at);
    error = where + what;
    return false;
}

std::string hex_word(uint16_t v) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "0x%04X", v);
    return buf;
}

bool decode_call(Reader& r, Decoded& d, std::string& error) {
    const size_t start = r.at();
    if (!r.has(2)) return fail(error, start, "the call list ends inside a call");
    const uint8_t entry = r.u8(), nargs = r.u8();
    if (entry == kInitDriverCode) {
        // The five bytes are the kind byte and two words. The order of the tests matters: the kind
        // is read only once all five are known to be there.
        if (nargs != 1 || !r.has(5) || r.u8() != uint8_t(CompiledArg::HostBlock))
            return fail(error, start, "init_driver takes one HostBlock argument");
        d.init = true;
        d.tag = r.u16();
        d.count = r.u16();
        d.line = "init_driver " + hex_word(d.tag);
        // A zero colour count is left out, since compile_calls writes 0 when the argument is
        // absent and the bytes come out the same.
        if (d.count) d.line += " " + std::to_string(d.count);
        return true;
    }
    if (entry >= kEntryCount) return fail(error, start, "no entry " + std::to_string(entry));
    const EntryInfo& e = kEntryInfo[entry];
    // `kinds` has one letter per argument, so its length is the number of arguments the entry
    // takes.
    if (nargs != std::strlen(e.kinds))
        return fail(error, start,
                    std::string(e.name) + " takes " + std::to_string(std::strlen(e.kinds)) +
                        " arguments, the list gives " + std::to_string(nargs));
    d.line = e.name;
    for (unsigned k = 0; k < nargs; ++k) {
        const size_t arg_at = r.at();
        if (!r.has(1)) return fail(error, arg_at, "the call list ends inside a call");
        const auto kind = CompiledArg(r.u8());
        const char want = e.kinds[k];
        const CompiledArg expected = want == 'd'   ? CompiledArg::Data
                                     : want == 'o' ? CompiledArg::Out
                                                   : CompiledArg::Word;
        // A kind byte outside the enum matches none of the expected values and is refused here
        // too.
        if (kind != expected)
            return fail(error, arg_at,
                        std::string("argument ") + std::to_string(k + 1) + " of " + e.name +
                            " is of the wrong kind: expected " + kind_name(want));
        uint16_t word = 0;
        const uint8_t* bytes = nullptr;
        size_t size = 0;
        if (kind == CompiledArg::Word) {
            if (!r.has(2)) return fail(error, arg_at, "the call list ends inside a word");
            word = r.u16();
        } else if (kind == CompiledArg::Data) {
            if (!r.has(2)) return fail(error, arg_at, "the call list ends inside a literal");
            size = r.u16();
            if (!r.has(size)) return fail(error, arg_at, "the call list ends inside a literal");
            bytes = r.take(size);
        }
        d.line += ' ';
        // An out argument has no body, so it arrives here with word 0, no bytes and size 0.
        d.line += argument_text(entry, k, word, bytes, size);
    }
    return true;
}

} // namespace

bool decompile_calls(const std::vector<uint8_t>& bin, std::string& script, std::string& error) {
    script.clear();
    Reader r(bin);
    if (!r.has(6) || std::memcmp(bin.data(), "P98C", 4) != 0)
        return fail(error, 0, "not a call list (it starts with \"P98C\")");
    r.take(4);
    const uint16_t count = r.u16();
    std::vector<Decoded> calls(count);
    // Text is added to `script` only after the whole list has decoded, so a failure leaves it
    // empty.
    for (Decoded& d : calls)
        if (!decode_call(r, d, error)) return false;
    if (r.has(1))
        return fail(error, r.at(),
                    "bytes after the last of the " + std::to_string(count) + " calls");
    size_t first = 0;
    // The handshake can go only if compile_calls would add it again. When the second call is also
    // an init_driver, dropping the first would leave a script that starts with init_driver, and
    // compiling it would give one call fewer. A list of the handshake alone becomes an empty
    // script, which compiles back to it.
    if (count > 0 && calls[0].init && calls[0].tag == kSilentHostTag && calls[0].count == 0 &&
        !(count > 1 && calls[1].init))
        first = 1;
    for (size_t i = first; i < calls.size(); ++i)
        script += calls[i].line + "\n";
    return true;
}

} // namespace pc98::host
