// Fuzz target: a fresh machine and driver per input, then a sequence of entry calls through the
// binary far-call path with arbitrary words, arbitrary far pointers and arbitrary host data, with
// DOS memory sizes, refused allocations and a damaged MCB chain mixed in.
//
// Seeds: PC98_FUZZ_SEEDS=DIR entries_fuzz LIST... writes each binary call list (`pc98gfx
// compile`) or call script given into DIR in the input form below and exits; fuzz/run.sh does so
// for the examples, which become the second corpus of every run.
//
// Every call runs under the strict write guard (harness/write_guard.h) with the work budget of
// fuzz_support.h; a finding aborts. After the last call the host closes the display: then the
// driver must hold no block.
//
// Input, read from the front (missing bytes read as 0):
//   byte 0        setup: bits 0-1 the free memory (all, a chosen amount, near one of the sizes
//                 the blocks need), bits 2-3 the handshake (tag A55Ah, A55Bh, any word, none)
//   then records  op byte: below kEntryCount (52) the entry of that number with its arguments;
//                 from kEntryCount on the host's own steps of enum HostOp (init_driver, set the
//                 free memory, refuse a later allocation, damage the MCB chain, write bytes into
//                 the WorkBuffer or into the ScaleTable); others are entries (op mod kEntryCount)
//   a word        selector byte: 0-63 a small signed value (the next byte), 64-127 one of the
//                 interesting values, otherwise the next two bytes
//   a far pointer selector byte (mod 10): a host area filled from the input, any segment and
//                 offset, a host area at the end of its segment, the WorkBuffer, the ScaleTable,
//                 the driver's image, a plane, 0000:0000, an MCB, the host stack
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "harness/session.h"
#include "host/decompile.h"
#include "host/script.h"
#include "pc98gfx/entries.h"

namespace {

// The records that are no entry, numbered on from the last entry so that a new entry takes the
// next number and these move up with it.
enum HostOp : int {
    kOpInitDriver = pc98::kEntryCount,
    kOpFreeMemory,
    kOpFailAllocation,
    kOpDamageChain,
    kOpWriteWorkBuffer,
    kOpWriteScaleTable,
};
static_assert(kOpWriteScaleTable < 256, "op codes are one byte");

} // namespace

namespace pc98::fuzz {
namespace {

class Reader {
  public:
    Reader(const uint8_t* d, size_t n) : d_(d), n_(n) {}
    bool empty() const { return i_ >= n_; }
    uint8_t byte() { return i_ < n_ ? d_[i_++] : 0; }
    uint16_t raw16() {
        const uint16_t lo = byte();
        return uint16_t(lo | byte() << 8);
    }

  private:
    const uint8_t* d_;
    size_t n_;
    size_t i_ = 0;
};

constexpr uint16_t kInteresting[] = {
    0,      1,      2,      3,      7,      8,      15,     16,     51,     52,     80,
    102,    103,    204,    205,    255,    256,    399,    400,    401,    639,    640,
    641,    1000,   1279,   4095,   4096,   8190,   8191,   8192,   16383,  16384,  16385,
    32766,  32767,  0x8000, 0x8001, 0xFFFF, 0xFFFE, 0xFFF8, 0xFF00, 0x00FF, 0x7FFF, 0x0400,
    0x0401, 0x0402, 0x1000, 0x4000, 0xC000, 0xFC18, 0xFE70, 0xFD80, 0x5555, 0xAAAA};

uint16_t word(Reader& in) {
    const uint8_t sel = in.byte();
    if (sel < 64) return uint16_t(int16_t(int8_t(in.byte())));
    if (sel < 128) return kInteresting[in.byte() % std::size(kInteresting)];
    return in.raw16();
}

// Free memory amounts near what the blocks need: the WorkBuffer with filler room (0x402), the
// largest ScaleTable (4097 + 2), both, and a little less and more.
uint32_t memory_amount(Reader& in, uint32_t all) {
    static constexpr uint32_t kNear[] = {0x402, 0x401, 4099, 4099 + 0x402, 161 + 2 + 0x402,
                                         163,   0,     1,    0x400,        4098};
    const uint8_t sel = in.byte();
    uint32_t v = sel < 128 ? kNear[sel % std::size(kNear)] + (in.byte() % 5) - 2 : in.raw16();
    return v > all ? all : v;
}

std::string hex4(uint16_t v) {
    char b[8];
    std::snprintf(b, sizeof b, "%04X", v);
    return b;
}

// PC98_FUZZ_TRACE=1 prints every call with its arguments (words as unsigned), for replaying a
// finding: fuzz/run.sh --replay FILE. PC98_FUZZ_WORK=N prints the calls that take N or more
// steps of work.
const bool trace = std::getenv("PC98_FUZZ_TRACE") != nullptr;
const uint64_t work_report =
    std::getenv("PC98_FUZZ_WORK") ? std::strtoull(std::getenv("PC98_FUZZ_WORK"), nullptr, 10) : 0;

std::string call_text(int n, const std::vector<sim::Arg>& args) {
    std::string line = kEntryInfo[n].name;
    for (const sim::Arg& a : args) {
        line += ' ';
        line += a.is_far ? hex4(a.ptr.seg) + ":" + hex4(a.ptr.off) : std::to_string(a.word);
    }
    return line;
}

struct Harness {
    sim::Session s;
    uint32_t all_free = 0;

    uint16_t offsets[kEntryCount] = {};

    Harness() {
        s.write_guard()->set_strict(true);
        for (int i = 0; i < kEntryCount; ++i)
            offsets[i] = s.entry_offset(i);
    }

    // A host area of `bytes`, its first `filled` bytes from the input, the rest 0; released
    // after the call.
    FarPtr area(Reader& in, size_t filled, size_t bytes) {
        FarPtr p = s.host_alloc(bytes);
        for (size_t i = 0; i < filled; ++i)
            s.write8(far_add(p, uint16_t(i)), in.byte());
        return p;
    }

    FarPtr pointer(Reader& in) {
        const DriverState& st = s.state();
        switch (in.byte() % 10) {
        case 0: {
            const size_t n = size_t(in.byte()) * 4 + 1;
            FarPtr p = area(in, n, n + 16);
            return far_add(p, uint16_t(in.byte() & 15));
        }
        case 1: {
            const uint16_t off = in.raw16();
            return {off, in.raw16()};
        }
        case 2: {
            // The data lies at the end of a segment whose offsets wrap to its start.
            FarPtr p = area(in, 16, 64);
            return {uint16_t(0xFFF0 + (in.byte() & 15)), uint16_t(p.seg - 0x0FFF)};
        }
        case 3:
            return {uint16_t(word(in) & 0x3FFF), st.WorkBuffer.seg};
        case 4:
            return {word(in), st.ScaleTable};
        case 5:
            return {word(in), st.code_segment};
        case 6:
            return {uint16_t(word(in) & 0x7FFF), kPlaneSegment[in.byte() % 3]};
        case 7:
            return {0, 0};
        case 8:
            return {uint16_t(in.byte() & 15),
                    uint16_t(st.WorkBuffer.seg != 0 ? st.WorkBuffer.seg - 1 : sim::kArenaStart)};
        default:
            return {uint16_t(s.sp() - 16 + (in.byte() & 31)), s.ss()};
        }
    }

    void check(const sim::CallResult& r, int entry) {
        // A call whose out-pointers name the driver's image or the call's frame is refused by
        // the harness before the driver runs: the host's misuse, not a finding.
        if (!r.ok && r.error().rfind("host misuse:", 0) != 0)
            finding(std::string("entry ") + std::to_string(entry) + ": " + r.error());
        ++totals().calls;
    }

    void entry(Reader& in, int n) {
        const char* kinds = kEntryInfo[n].kinds;
        std::vector<sim::Arg> args;
        const size_t mark = s.host_mark();
        for (const char* k = kinds; *k; ++k) {
            if (is_far_kind(*k))
                args.emplace_back(pointer(in));
            else
                args.emplace_back(int32_t(word(in)));
        }
        if (trace) std::fprintf(stderr, "%s\n", call_text(n, args).c_str());
        // Through the EntryTable offsets learnt at loading. An out-pointer the host passes may
        // name the driver's own image: the harness refuses that call.
        const uint16_t sp = s.sp();
        for (const sim::Arg& a : args) {
            if (a.is_far)
                s.push(a.ptr);
            else
                s.push(a.word);
        }
        const sim::CallResult r = s.far_call(s.code_segment(), offsets[size_t(n)]);
        check(r, n);
        if (work_report > 0 && s.write_guard()->last_work() >= work_report)
            std::fprintf(stderr, "work %llu: %s\n",
                         (unsigned long long)s.write_guard()->last_work(),
                         call_text(n, args).c_str());
        if (s.sp() != sp) finding(std::string(kEntryInfo[n].name) + " left the stack off");
        if ((n == entry_id::open_display || n == entry_id::alloc_buffers) && r.ax != 0)
            finding("the buffer entries return 0");
        s.host_release(mark);
    }

    void run(Reader& in) {
        all_free = s.machine().free_paragraphs();
        const uint8_t setup = in.byte();
        if ((setup & 3) == 1 || (setup & 3) == 2)
            s.machine().set_free_memory(memory_amount(in, all_free));
        switch (setup >> 2 & 3) {
        case 0:
            check(s.init_driver(0xA55A).call, -1);
            break;
        case 1:
            check(s.init_driver(0xA55B).call, -1);
            break;
        case 2:
            check(s.init_driver(in.raw16(), in.raw16()).call, -1);
            break;
        default:
            break; // no handshake: the entries work on the state of a freshly loaded image
        }
        bool damaged = false;
        for (int calls = 0; calls < 96 && !in.empty(); ++calls) {
            const uint8_t op = in.byte();
            DriverState& st = s.state();
            switch (op) {
            case kOpInitDriver: {
                const size_t mark = s.host_mark();
                check(s.call_offset(0, {pointer(in)}), -1);
                s.host_release(mark);
                break;
            }
            case kOpFreeMemory:
                if (!damaged) s.machine().set_free_memory(memory_amount(in, all_free));
                break;
            case kOpFailAllocation: {
                const uint8_t b = in.byte();
                s.machine().fail_allocation(b & 7,
                                            b & 8 ? sim::kDosChainDamaged : sim::kDosNoMemory);
                break;
            }
            case kOpDamageChain:
                if (in.byte() < 32) {
                    s.machine().damage_mcb_chain();
                    damaged = true;
                }
                break;
            case kOpWriteWorkBuffer:
            case kOpWriteScaleTable: {
                // The host scribbles on a block of the driver: the WorkBuffer it may read, or the
                // ScaleTable it should leave alone. The driver must stay within its bounds.
                const uint16_t seg = op == kOpWriteWorkBuffer ? st.WorkBuffer.seg : st.ScaleTable;
                const uint32_t bytes = op == kOpWriteWorkBuffer
                                           ? kWorkBufferBytes
                                           : uint32_t(st.scale_table_entries) * 2;
                const uint16_t at = in.raw16();
                const uint8_t n = in.byte();
                for (unsigned i = 0; i < n; ++i) {
                    const uint8_t v = in.byte();
                    if (seg == 0 || bytes == 0) continue;
                    const uint32_t b = (uint32_t(at) + i) % bytes;
                    s.machine().memory()[(uint32_t(seg) << 4) + b] = v;
                }
                break;
            }
            default:
                entry(in, op % kEntryCount);
                break;
            }
        }
        // The host ends as it should: the display closed, every block given back.
        check(s.far_call(s.code_segment(), offsets[1]), 1);
        if (!s.write_guard()->held_blocks().empty())
            finding("after close_display the driver still holds " +
                    std::to_string(s.write_guard()->held_blocks().size()) + " block(s)");
    }
};

// The input form of a parsed call script, as the Harness reads it: no handshake in the setup
// byte, then one record per call, init_driver as kOpInitDriver with its HostBlock; every word
// whole, every literal and out area a host area filled from the input. Pieces of at most
// kSeedCalls calls; every piece after the first opens the display again first.
class SeedWriter {
  public:
    static constexpr size_t kSeedCalls = 90;

    std::vector<std::vector<uint8_t>> pieces(const host::Script& script) {
        std::vector<std::vector<uint8_t>> out;
        size_t in_piece = 0;
        for (const host::Call& c : script.calls) {
            if (out.empty() || in_piece == kSeedCalls) {
                out.emplace_back(1, uint8_t(3 << 2)); // setup: all free memory, no handshake
                b_ = &out.back();
                in_piece = 0;
                if (out.size() > 1) in_piece = reopen();
            }
            call(script, c);
            ++in_piece;
        }
        return out;
    }

  private:
    std::vector<uint8_t>* b_ = nullptr;

    void word(uint16_t v) {
        b_->push_back(0xFF); // a selector of 128 on: the next two bytes
        b_->push_back(uint8_t(v));
        b_->push_back(uint8_t(v >> 8));
    }
    // Pointer selector 0: a host area of 4n + 1 bytes from the input (n at most 255: a longer
    // literal is cut), at offset 0.
    void area(const uint8_t* p, size_t size) {
        const size_t n = size <= 1 ? 0 : (size - 1 + 3) / 4 > 255 ? 255 : (size - 1 + 3) / 4;
        b_->push_back(0);
        b_->push_back(uint8_t(n));
        for (size_t i = 0; i < 4 * n + 1; ++i)
            b_->push_back(i < size ? p[i] : 0);
        b_->push_back(0);
    }
    void init_driver(uint16_t tag, uint16_t colors) {
        uint8_t block[kHostBlockBytes] = {};
        block[kHostBlockHostTag] = uint8_t(tag);
        block[kHostBlockHostTag + 1] = uint8_t(tag >> 8);
        block[kHostBlockColorCount] = uint8_t(colors);
        block[kHostBlockColorCount + 1] = uint8_t(colors >> 8);
        b_->push_back(uint8_t(kOpInitDriver));
        area(block, sizeof block);
    }
    void entry(int n, std::initializer_list<uint16_t> words) {
        b_->push_back(uint8_t(n));
        const char* k = kEntryInfo[n].kinds;
        const uint8_t zeros[16] = {};
        for (uint16_t w : words) {
            if (*k++ == 'o')
                area(zeros, sizeof zeros);
            else
                word(w);
        }
    }
    size_t reopen() {
        init_driver(0xA55A, 0);
        entry(entry_id::open_display, {0, 4, 0});
        entry(entry_id::set_clip_window, {0, 0, 639, 399});
        return 3;
    }
    void call(const host::Script& script, const host::Call& c) {
        const auto a = [&](unsigned k) { return script.arg(c, k); };
        if (c.entry == host::kInitDriver) {
            init_driver(uint16_t(a(0)), c.arg_count > 1 ? uint16_t(a(1)) : 0);
            return;
        }
        b_->push_back(uint8_t(c.entry));
        const char* kinds = kEntryInfo[c.entry].kinds;
        const uint8_t zeros[16] = {};
        for (unsigned k = 0; k < c.arg_count; ++k) {
            if (kinds[k] == 'd') {
                const host::DataSpan& d = script.spans[a(k)];
                area(script.bytes(d), d.size);
            } else if (kinds[k] == 'o') {
                area(zeros, sizeof zeros);
            } else {
                word(uint16_t(a(k)));
            }
        }
    }
};

[[noreturn]] void seed_error(const std::string& what) {
    std::fprintf(stderr, "entries_fuzz: %s\n", what.c_str());
    std::exit(1);
}

// Writes the seeds of the call list or script at `path` into `dir`: NAME_00, NAME_01, ...
void write_seeds(const std::string& path, const std::string& dir) {
    std::ifstream f(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    if (!f.good() && !f.eof()) seed_error("cannot read " + path);
    if (text.rfind("P98C", 0) == 0) {
        std::string script, error;
        if (!host::decompile_calls(std::vector<uint8_t>(text.begin(), text.end()), script, error))
            seed_error(path + ": " + error);
        text = script;
    }
    host::Script script;
    host::ParseError err;
    if (!host::parse_script(text, script, err))
        seed_error(path + ":" + std::to_string(err.line) + ": " + err.message);
    std::string name = path.substr(path.find_last_of('/') + 1);
    name = name.substr(0, name.find('.'));
    const std::vector<std::vector<uint8_t>> pieces = SeedWriter().pieces(script);
    for (size_t i = 0; i < pieces.size(); ++i) {
        char suffix[8];
        std::snprintf(suffix, sizeof suffix, "_%02zu", i);
        std::ofstream o(dir + "/" + name + suffix, std::ios::binary);
        o.write(reinterpret_cast<const char*>(pieces[i].data()), std::streamsize(pieces[i].size()));
        if (!o) seed_error("cannot write into " + dir);
    }
}

} // namespace
} // namespace pc98::fuzz

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    if (const char* dir = std::getenv("PC98_FUZZ_SEEDS")) {
        for (int i = 1; i < *argc; ++i)
            if ((*argv)[i][0] != '-') pc98::fuzz::write_seeds((*argv)[i], dir);
        std::exit(0);
    }
    pc98::fuzz::install("entry calls");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const pc98::fuzz::InputScope scope(data, size);
    pc98::fuzz::Reader in(data, size);
    pc98::fuzz::Harness h;
    h.run(in);
    ++pc98::fuzz::totals().inputs;
    return 0;
}
