// The runner: one fresh Session per run, the handshake, then every call of the script pushed
// onto the host stack and far-called through the EntryTable offsets.
#include "host/runner.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "harness/session.h"
#include "host/outputs.h"
#include "pc98gfx/entries.h"

namespace pc98::host {

namespace {

constexpr uint16_t kSilentTag = 0xA55A;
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

// The most words of an argument block: the stack bytes of the entry with the most.
#define PC98_ARG_BYTES(num, name, bytes, ...) bytes,
constexpr uint8_t kArgBytes[] = {PC98_ENTRY_LIST(PC98_ARG_BYTES)};
#undef PC98_ARG_BYTES
constexpr unsigned kMostWords = *std::max_element(std::begin(kArgBytes), std::end(kArgBytes)) / 2;

// How the runner reads back an `@` argument, by the size of its area in the entry's contract.
enum class OutKind : uint8_t { Word, Byte, Band };

OutKind out_kind(uint16_t mask) {
    const uint16_t bytes = out_area_bytes(mask);
    return bytes == 1 ? OutKind::Byte : bytes == 6 ? OutKind::Band : OutKind::Word;
}

// What the runner knows of one entry, prepared once per run from kEntryInfo.
struct EntryPlan {
    const char* name = nullptr;
    const char* kinds = nullptr;
    char result = 'v';
    bool prints = false;   // a result, or an `@` argument
    bool pointers = false; // a data literal or an `@` argument: host areas to set up
    std::string_view arg_names[9];
    OutKind out[9] = {};
    uint8_t at[9] = {}; // where each argument's first word lies in the call's block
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
            p.pointers = std::strpbrk(info.kinds, "do") != nullptr;
            std::string_view names = info.arg_names;
            for (size_t k = 0, outs = 0; info.kinds[k] && k < 9; ++k) {
                size_t sp = names.find(' ');
                p.arg_names[k] = names.substr(0, sp);
                if (info.kinds[k] == 'o' && outs < 2)
                    p.out[k] = out_kind(info.contract.out_masks[outs++]);
                p.at[k] = uint8_t(block_word(info.kinds, unsigned(k)));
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
           const sim::SessionOptions& session, CallObserver* observer)
        : script_(script), file_(file_name), out_(out), s_(session), observer_(observer) {}

    void run() {
        if (observer_) {
            const uint8_t* planes[3] = {s_.plane(0), s_.plane(1), s_.plane(2)};
            observer_->begin(planes);
        }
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
        handshake(uint16_t(script_.arg(c, 0)), c.arg_count > 1 ? uint16_t(script_.arg(c, 1)) : 0,
                  &c);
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
        const size_t line_start = out_.results.size();
        if (!c) return observe(c, line_start, h.call.ok);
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
        observe(c, line_start, h.call.ok);
    }

    // Hands the call just made to the observer, with the result line it added from `line_start`.
    void observe(const Call* c, size_t line_start, bool ok) {
        if (!observer_) return;
        CallRecord rec;
        rec.call = c;
        rec.ok = ok;
        std::string_view results = out_.results;
        if (results.size() > line_start)
            rec.result = results.substr(line_start, results.size() - line_start - 1);
        for (unsigned k = 0; k < 3; ++k)
            rec.planes[k] = s_.plane(k);
        observer_->after_call(rec);
    }

    void entry_call(const Call& c) {
        const EntryPlan& p = plans().e[c.entry];
        const uint16_t* block = script_.block(c); // past the end when no arguments
        const uint16_t sp = s_.sp();
        const size_t mark = s_.host_mark();
        if (!p.pointers) // words only, the common call: the block onto the stack at once
            s_.push_block(block, c.words);
        else
            push_with_areas(p, c, block);
        sim::CallResult r = s_.far_call(code_segment_, offsets_[c.entry]);
        if (r.ok && s_.sp() != sp)
            r.fail("the driver left the stack off by " +
                   std::to_string(int(int16_t(uint16_t(sp - s_.sp())))) + " bytes");
        s_.set_sp(sp);
        if (!r.ok) check(r, c.line, p.name);
        const size_t line_start = out_.results.size();
        if (p.prints) result_line(p, r, c);
        s_.host_release(mark);
        if (observer_) observe(&c, line_start, r.ok);
    }

    // The arguments of a call with data literals or `@` pointers: each literal copied to a host
    // area of its own, each `@` a zero-filled area, in argument order; the block with their far
    // pointers in place of the span indexes and zeros pushed at once.
    void push_with_areas(const EntryPlan& p, const Call& c, const uint16_t* block) {
        uint16_t frame[kMostWords];
        std::copy(block, block + c.words, frame);
        for (unsigned k = 0; k < c.arg_count; ++k) {
            uint16_t* const at = frame + p.at[k];
            FarPtr area;
            if (p.kinds[k] == 'd') {
                const DataSpan& span = script_.spans[at[0] | uint32_t(at[1]) << 16];
                area = s_.host_alloc(span.size);
                s_.machine().write_bytes(linear(area), script_.bytes(span), span.size);
            } else if (p.kinds[k] == 'o') {
                area = out_at_[k] = s_.host_alloc(kOutAreaBytes); // zero-filled
            } else {
                continue;
            }
            at[0] = area.off;
            at[1] = area.seg;
        }
        s_.push_block(frame, c.words);
    }

    void result_line(const EntryPlan& p, const sim::CallResult& r, const Call& c) {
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
                append_uint(s, s_.read8(out_at_[k]));
                break;
            case OutKind::Word:
                append_uint(s, s_.read16(out_at_[k]));
                break;
            case OutKind::Band:
                append_far(s, {s_.read16(out_at_[k]), s_.read16(far_add(out_at_[k], 2))});
                s += " bytes_per_row=";
                append_uint(s, s_.read16(far_add(out_at_[k], 4)));
                break;
            }
        }
        s += '\n';
    }

    // A call that the machine refused or that failed its checks is reported, never passed over.
    void check(const sim::CallResult& r, uint32_t line, const char* name) {
        if (r.ok) return;
        where(line);
        out_.diagnostics += std::string(name) + ": the call failed: " + r.error() + "\n";
        failed_ = true;
    }

    void where(uint32_t line) {
        out_.diagnostics += printable(file_);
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
    FarPtr out_at_[9]; // the areas of the `@` arguments of the call being made
    CallObserver* observer_;
    bool failed_ = false;
};

} // namespace

RunOutput run_calls(const Script& script, std::string_view file_name,
                    const sim::SessionOptions& session, CallObserver* observer) {
    RunOutput out;
    Runner(script, file_name, out, session, observer).run();
    return out;
}

RunOutput run_script(std::string_view text, std::string_view file_name,
                     const sim::SessionOptions& session, CallObserver* observer) {
    Script script;
    ParseError err;
    if (!parse_script(text, script, err)) {
        RunOutput out;
        out.status = kRefused;
        out.diagnostics = format_error(file_name, err);
        return out;
    }
    return run_calls(script, file_name, session, observer);
}

} // namespace pc98::host
