// The runner: one fresh Session per run, the handshake, then every call of the script pushed
// onto the host stack and far-called through the EntryTable offsets.
#include "host/runner.h"

#include <charconv>
#include <cstdio>
#include <cstring>

#include "harness/session.h"
#include "host/outputs.h"
#include "pc98gfx/entries.h"

namespace pc98::host {

namespace {

constexpr uint16_t kSilentTag = 0xA55A;
constexpr uint16_t kEntryTableOffset = 0x73;
constexpr uint16_t kHeaderBytes = 0xDB; // offsets 0x00 to 0xDA
// Room for what the driver writes through one `@` pointer: a status byte, a word, or the six
// bytes of a BandDescriptor.
constexpr size_t kOutAreaBytes = 16;

void append_uint(std::string& s, unsigned v) {
    char buf[12];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    s.append(buf, r.ptr);
}

void append_hex4(std::string& s, uint16_t v) {
    static const char digits[] = "0123456789ABCDEF";
    char buf[4];
    for (int i = 3; i >= 0; --i, v = uint16_t(v >> 4))
        buf[i] = digits[v & 15];
    s.append(buf, 4);
}

void append_far(std::string& s, FarPtr p) {
    append_hex4(s, p.seg);
    s += ':';
    append_hex4(s, p.off);
}

// How the runner reads back an `@` argument, by its EntryTable name.
enum class OutKind : uint8_t { Word, Byte, Band };

OutKind out_kind(std::string_view name) {
    if (name == "status") return OutKind::Byte;
    if (name == "band") return OutKind::Band;
    return OutKind::Word;
}

// What the runner knows of one entry, prepared once per run from kEntryInfo.
struct EntryPlan {
    const char* name = nullptr;
    const char* kinds = nullptr;
    char result = 'v';
    bool prints = false; // a result, or an `@` argument
    std::string_view arg_names[9];
    OutKind out[9] = {};
};

struct Plans {
    EntryPlan e[kEntryCount];
    Plans() {
        for (int i = 0; i < kEntryCount; ++i) {
            const EntryInfo& info = kEntryInfo[i];
            EntryPlan& p = e[i];
            p.name = info.name;
            p.kinds = info.kinds;
            p.result = info.result;
            p.prints = info.result != 'v' || std::strchr(info.kinds, 'o') != nullptr;
            std::string_view names = info.arg_names;
            for (size_t k = 0; info.kinds[k] && k < 9; ++k) {
                size_t sp = names.find(' ');
                p.arg_names[k] = names.substr(0, sp);
                p.out[k] = out_kind(p.arg_names[k]);
                names = sp == std::string_view::npos ? std::string_view{} : names.substr(sp + 1);
            }
        }
    }
};

const Plans& plans() {
    static const Plans p;
    return p;
}

class Runner {
  public:
    Runner(const Script& script, std::string_view file_name, RunOutput& out,
           const sim::SessionOptions& session)
        : script_(script), file_(file_name), out_(out), s_(session) {}

    void run() {
        size_t first = 0;
        if (!script_.calls.empty() && script_.calls[0].entry == kInitDriver) {
            init_driver(script_.calls[0]);
            first = 1;
        } else {
            handshake(kSilentTag, 0, nullptr);
        }
        for (size_t i = first; i < script_.calls.size(); ++i) {
            const Call& c = script_.calls[i];
            if (c.entry == kInitDriver)
                init_driver(c);
            else
                entry_call(c);
        }
        finish();
    }

  private:
    void init_driver(const Call& c) {
        const uint32_t* a = &script_.args[c.first_arg];
        handshake(uint16_t(a[0]), c.arg_count > 1 ? uint16_t(a[1]) : 0, &c);
    }

    // init_driver through offset 0 with a fresh HostBlock; the EntryTable far pointer it leaves
    // there is where every later call goes.
    void handshake(uint16_t tag, uint16_t count, const Call* c) {
        size_t mark = s_.host_mark();
        sim::Handshake h = s_.init_driver(tag, count);
        s_.host_release(mark);
        check(h.call, c ? c->line : 0, "init_driver");
        for (int i = 0; i < kEntryCount; ++i)
            offsets_[i] = s_.read16(far_add(h.entry_table, uint16_t(2 * i)));
        code_segment_ = h.entry_table.seg;
        if (!c) return;
        std::string& r = out_.results;
        r += "init_driver -> ";
        append_uint(r, h.size);
        r += " reply_code=";
        append_uint(r, h.reply_code);
        r += " entry_table=";
        append_far(r, h.entry_table);
        r += " color_count=";
        append_uint(r, h.color_count);
        r += '\n';
    }

    void entry_call(const Call& c) {
        const EntryPlan& p = plans().e[c.entry];
        const uint32_t* a = &script_.args[c.first_arg];
        const size_t mark = s_.host_mark();
        const uint16_t sp = s_.sp();
        FarPtr out_at[9];
        for (unsigned k = 0; k < c.arg_count; ++k) {
            switch (p.kinds[k]) {
            case 'd': {
                const DataSpan& span = script_.spans[a[k]];
                FarPtr at = s_.host_alloc(span.size);
                s_.machine().write_bytes(linear(at), script_.bytes(span), span.size);
                s_.push(at);
                break;
            }
            case 'o':
                out_at[k] = s_.host_alloc(kOutAreaBytes); // zero-filled
                s_.push(out_at[k]);
                break;
            default:
                s_.push(uint16_t(a[k]));
                break;
            }
        }
        sim::CallResult r = s_.far_call(code_segment_, offsets_[c.entry]);
        if (r.ok && s_.sp() != sp) {
            r.ok = false;
            r.error = "the driver left the stack off by " +
                      std::to_string(int(int16_t(uint16_t(sp - s_.sp())))) + " bytes";
        }
        s_.set_sp(sp);
        check(r, c.line, p.name);
        if (p.prints) result_line(p, r, c, out_at);
        s_.host_release(mark);
    }

    void result_line(const EntryPlan& p, const sim::CallResult& r, const Call& c,
                     const FarPtr* out_at) {
        std::string& s = out_.results;
        s += p.name;
        s += " -> ";
        switch (p.result) {
        case 'b':
            append_uint(s, r.al());
            break;
        case 'w':
            append_uint(s, r.ax);
            break;
        case 'p':
            append_far(s, r.dx_ax());
            break;
        default:
            s += '-';
            break;
        }
        for (unsigned k = 0; k < c.arg_count; ++k) {
            if (p.kinds[k] != 'o') continue;
            s += ' ';
            s += p.arg_names[k];
            s += '=';
            switch (p.out[k]) {
            case OutKind::Byte:
                append_uint(s, s_.read8(out_at[k]));
                break;
            case OutKind::Word:
                append_uint(s, s_.read16(out_at[k]));
                break;
            case OutKind::Band:
                append_far(s, {s_.read16(out_at[k]), s_.read16(far_add(out_at[k], 2))});
                s += " bytes_per_row=";
                append_uint(s, s_.read16(far_add(out_at[k], 4)));
                break;
            }
        }
        s += '\n';
    }

    // A call that the machine refused or that failed its checks is reported, never passed over.
    void check(const sim::CallResult& r, uint32_t line, const char* name) {
        if (r.ok) return;
        where(line);
        out_.diagnostics += std::string(name) + ": the call failed: " + r.error + "\n";
        failed_ = true;
    }

    void where(uint32_t line) {
        out_.diagnostics += file_;
        if (line) {
            out_.diagnostics += ':';
            append_uint(out_.diagnostics, line);
        }
        out_.diagnostics += ": ";
    }

    void finish() {
        out_.status = failed_ ? kRanFailed : kRanOk;
        out_.notice = s_.console();
        out_.planes.resize(kPlaneFileBytes);
        for (unsigned k = 0; k < 3; ++k)
            std::memcpy(out_.planes.data() + k * kPlaneBytes, s_.plane(k), kPlaneBytes);
        const DriverState& st = s_.state();
        out_.workbuf.clear();
        if (st.WorkBuffer.seg != 0) out_.workbuf = s_.read(st.WorkBuffer, kWorkBufferBytes);
        out_.state = state_json(st);
    }

    const Script& script_;
    std::string_view file_;
    RunOutput& out_;
    sim::Session s_;
    uint16_t code_segment_ = 0;
    uint16_t offsets_[kEntryCount] = {};
    bool failed_ = false;
};

} // namespace

RunOutput run_calls(const Script& script, std::string_view file_name,
                    const sim::SessionOptions& session) {
    RunOutput out;
    Runner(script, file_name, out, session).run();
    return out;
}

RunOutput run_script(std::string_view text, std::string_view file_name,
                     const sim::SessionOptions& session) {
    Script script;
    ParseError err;
    if (!parse_script(text, script, err)) {
        RunOutput out;
        out.status = kRefused;
        out.diagnostics = format_error(file_name, err);
        return out;
    }
    return run_calls(script, file_name, session);
}

std::string header_listing() {
    sim::Session s;
    const uint16_t cs = s.code_segment();
    std::string out = "DriverHeader of the image loaded at ";
    append_hex4(out, cs);
    out += ":0000 (offsets 0x00 to 0xDA)\n";
    for (uint16_t row = 0; row < kHeaderBytes; row = uint16_t(row + 16)) {
        append_hex4(out, row);
        out += ' ';
        std::string ascii;
        for (uint16_t i = row; i < row + 16; ++i) {
            if (i >= kHeaderBytes) {
                out += "   ";
                continue;
            }
            uint8_t b = s.read8({i, cs});
            static const char digits[] = "0123456789ABCDEF";
            out += ' ';
            out += digits[b >> 4];
            out += digits[b & 15];
            ascii += b >= 0x20 && b < 0x7F ? char(b) : '.';
        }
        out += "  |" + ascii + "|\n";
    }
    out += "\nEntryTable at offset 0x0073\n";
    out += " #  entry                 offset  argument bytes\n";
    for (int i = 0; i < kEntryCount; ++i) {
        const EntryInfo& e = kEntryInfo[i];
        uint16_t off = s.read16({uint16_t(kEntryTableOffset + 2 * i), cs});
        char line[96];
        std::snprintf(line, sizeof line, "%2d  %-20s  0x%04X  %2d\n", i, e.name, off, e.arg_bytes);
        out += line;
    }
    return out;
}

} // namespace pc98::host
