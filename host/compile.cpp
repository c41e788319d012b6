// The binary call list for the DOS host program, and its results. See compile.h.
#include "host/compile.h"

#include <string>

#include "pc98gfx/entries.h"

namespace pc98::host {

namespace {

// Turns a parsed script into one flat byte list, and later uses that same list to cut the raw
// results apart. compile_calls first asks compile_fits whether the call count and literal lengths
// fit in 16 bits, then appends the calls through put8 and put16, which keep only the low bits of
// what they get. read_compiled_results walks the list and the results side by side, because the
// results carry no lengths or markers of their own. Its steps must therefore match the argument
// sizes that compile_calls writes.
void put8(std::vector<uint8_t>& b, uint32_t v) {
    b.push_back(uint8_t(v));
}
// Low byte first: 0xA55A is appended as 5A A5.
void put16(std::vector<uint8_t>& b, uint32_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
// Reads two bytes without a bounds test, so the caller must have made sure that at + 1 is inside.
uint16_t get16(const std::vector<uint8_t>& b, size_t at) {
    return uint16_t(b[at] | b[at + 1] << 8);
}

} // namespace

bool compile_fits(const Script& script, ParseError& err) {
    const bool handshake = !script.calls.empty() && script.calls[0].entry == kInitDriver;
    // The handshake that compile_calls adds takes one of the 65535 places, so a script without its
    // own init_driver in front may hold 65534 calls. calls[limit] is then the first one too many.
    const size_t limit = kMaxCompiledCalls - (handshake ? 0 : 1);
    if (script.calls.size() > limit) {
        err.line = script.calls[limit].line;
        err.column = 1;
        err.message = "too many calls for the call list: expected at most " +
                      std::to_string(kMaxCompiledCalls) +
                      (handshake ? "" : " with the silent init_driver");
        return false;
    }
    for (const Call& c : script.calls) {
        if (c.entry == kInitDriver) continue;
        const char* kinds = kEntryInfo[c.entry].kinds;
        for (unsigned k = 0; k < c.arg_count; ++k) {
            if (kinds[k] != 'd') continue;
            // For a 'd' argument the script's value is an index into spans, not the data itself.
            const DataSpan& s = script.spans[script.arg(c, k)];
            if (s.size > 0xFFFF) {
                err.line = c.line;
                err.column = 1;
                err.message = "literal of " + std::to_string(s.size) +
                              " bytes does not fit the call list: expected at most 65535";
                return false;
            }
        }
    }
    return true;
}

std::vector<uint8_t> compile_calls(const Script& script) {
    ParseError unused;
    if (!compile_fits(script, unused)) return {};
    // The two zeros keep the place of the call count, which is filled in after the loop.
    std::vector<uint8_t> b = {'P', '9', '8', 'C', 0, 0};
    uint32_t count = 0;
    const bool handshake = !script.calls.empty() && script.calls[0].entry == kInitDriver;
    if (!handshake) {
        put8(b, kCompiledInitDriver);
        put8(b, 1);
        put8(b, uint8_t(CompiledArg::HostBlock));
        put16(b, kSilentHostTag);
        put16(b, 0);
        ++count;
    }
    for (const Call& c : script.calls) {
        const auto args = [&](unsigned k) { return script.arg(c, k); };
        if (c.entry == kInitDriver) {
            put8(b, kCompiledInitDriver);
            // Both script arguments travel inside one HostBlock, so the argument count is 1 even
            // when the script gives two. A missing colour count is written as 0.
            put8(b, 1);
            put8(b, uint8_t(CompiledArg::HostBlock));
            put16(b, args(0));
            put16(b, c.arg_count > 1 ? args(1) : 0);
        } else {
            const char* kinds = kEntryInfo[c.entry].kinds;
            put8(b, uint32_t(c.entry));
            put8(b, c.arg_count);
            for (unsigned k = 0; k < c.arg_count; ++k) {
                if (kinds[k] == 'd') {
                    const DataSpan& s = script.spans[args(k)];
                    put8(b, uint8_t(CompiledArg::Data));
                    put16(b, s.size);
                    b.insert(b.end(), script.bytes(s), script.bytes(s) + s.size);
                } else if (kinds[k] == 'o') {
                    put8(b, uint8_t(CompiledArg::Out));
                } else {
                    put8(b, uint8_t(CompiledArg::Word));
                    put16(b, args(k));
                }
            }
        }
        ++count;
    }
    b[4] = uint8_t(count);
    b[5] = uint8_t(count >> 8);
    return b;
}

// `at` moves through the call list and `o` through the results. A call with one word and one out
// area moves `at` by 2 + 3 + 1 = 6 and `o` by 4 + 16 = 20. On false, `results` may still hold the
// calls split so far.
bool read_compiled_results(const std::vector<uint8_t>& calls, const std::vector<uint8_t>& out,
                           std::vector<CompiledResult>& results) {
    results.clear();
    if (calls.size() < 6 || calls[0] != 'P' || calls[1] != '9' || calls[2] != '8' ||
        calls[3] != 'C')
        return false;
    const uint16_t count = get16(calls, 4);
    size_t at = 6, o = 0;
    for (uint16_t i = 0; i < count; ++i) {
        if (at + 2 > calls.size() || o + 4 > out.size()) return false;
        CompiledResult r;
        r.entry = calls[at] == kCompiledInitDriver ? kInitDriver : int16_t(calls[at]);
        const unsigned nargs = calls[at + 1];
        at += 2;
        r.ax = get16(out, o);
        r.dx = get16(out, o + 2);
        o += 4;
        for (unsigned k = 0; k < nargs; ++k) {
            if (at >= calls.size()) return false;
            const auto kind = CompiledArg(calls[at++]);
            switch (kind) {
            case CompiledArg::Word:
                // This may step past the end of a list that was cut short; the test before the
                // next read, or the final comparison, then rejects it.
                at += 2;
                break;
            case CompiledArg::Data:
                if (at + 2 > calls.size()) return false;
                at += 2 + get16(calls, at);
                break;
            case CompiledArg::HostBlock:
                // Skips the tag and colour count. The block's area comes back in the results like
                // an out area, hence the fallthrough.
                at += 4;
                [[fallthrough]];
            case CompiledArg::Out:
                if (o + kCompiledOutBytes > out.size()) return false;
                r.outs.emplace_back(out.begin() + long(o),
                                    out.begin() + long(o + kCompiledOutBytes));
                o += kCompiledOutBytes;
                break;
            default:
                return false;
            }
        }
        results.push_back(std::move(r));
    }
    // Both must be used up exactly: leftover bytes in either mean that they do not belong
    // together.
    return at == calls.size() && o == out.size();
}

} // namespace pc98::host
