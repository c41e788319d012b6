/*
 * Works out which linear ranges one driver call may touch and reports the bytes that changed
 * outside them. begin() takes the snapshot and swaps in a guarded platform; DOS calls made through
 * it reach on_dos(), which compares, updates the block lists and refreshes the arena part of the
 * snapshot; end() compares once more, checks the work and builds the report. Each comparison
 * rebuilds the allowed ranges from the driver's current state. The lists of held and freed blocks
 * outlive a call, while the findings start empty at each begin(). The handler, the meter, its
 * budget and the highest work count belong to the whole process.
 */
#include "harness/write_guard.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "frame/far_call.h"
#include "frame/image.h"
#include "pc98gfx/entries.h"

namespace pc98::sim {

namespace {

bool g_enabled_by_default = false;
WriteGuard::Handler g_handler = nullptr;
WriteGuard::WorkMeter g_meter = nullptr;
WriteGuard::WorkBudget g_budget = nullptr;
uint64_t g_most_work = 0;

constexpr size_t kListedFindings = 8; // findings spelled out in one report

} // namespace

const EntryContract& entry_contract(int entry) {
    // Static, because the function returns a reference: an entry number out of range still gets a
    // contract that stays valid.
    static constexpr EntryContract kNone{};
    if (entry == kInitDriverEntry) return kInitDriverContract;
    return entry >= 0 && entry < kEntryCount ? kEntryInfo[entry].contract : kNone;
}

uint16_t out_area_bytes(int entry, size_t k) {
    // The qualifier is needed: an unqualified name would find only the function of this namespace
    // and hide the outer one, which takes a mask. A contract has two out-masks, so a higher k
    // gives 0 bytes.
    return k < 2 ? pc98::out_area_bytes(entry_contract(entry).out_masks[k]) : uint16_t(0);
}

namespace {

constexpr uint32_t kTextChars = uint32_t(kTextCharSegment) << 4;
constexpr uint32_t kTextAttrs = uint32_t(kTextAttrSegment) << 4;
constexpr uint32_t kTextBytes = 4000; // 2000 cells of one word
constexpr uint32_t kPlanesBegin = uint32_t(kPlaneSegment[0]) << 4;
constexpr uint32_t kPlanesEnd = (uint32_t(kPlaneSegment[2]) << 4) + kPlaneBytes;
constexpr uint32_t kArenaBegin = uint32_t(kArenaStart) << 4;
constexpr uint32_t kArenaEnd = uint32_t(kConventionalTop) << 4;

const char* hex_digits = "0123456789ABCDEF";

// Exactly `digits` characters, zero-padded on the left; higher digits are dropped, so hex(0x12345,
// 4) gives "2345".
std::string hex(uint32_t v, int digits) {
    std::string s(size_t(digits), '0');
    for (int i = digits - 1; i >= 0; --i, v >>= 4)
        s[size_t(i)] = hex_digits[v & 15];
    return s;
}

std::string entry_text(int entry) {
    if (entry == kInitDriverEntry) return "init_driver";
    if (entry >= 0 && entry < kEntryCount) return kEntryInfo[entry].name;
    return "entry " + std::to_string(entry);
}

} // namespace

void contract_regions(int entry, const FarPtr* out_areas, size_t count,
                      std::vector<LinearRange>& out) {
    const EntryContract& c = entry_contract(entry);
    if (c.flags & kTextMemory) {
        out.push_back({kTextChars, kTextChars + kTextBytes});
        out.push_back({kTextAttrs, kTextAttrs + kTextBytes});
    }
    // Bit i of a mask stands for byte i of its out-area. Each byte becomes a range of its own
    // because a mask may have holes. For example, mask 0x0005 at 1234:0010 gives [0x12350,
    // 0x12351) and [0x12352, 0x12353), and the byte between them stays forbidden.
    for (size_t k = 0; k < count && k < 2; ++k)
        for (uint16_t i = 0; i < 16; ++i)
            if (c.out_masks[k] >> i & 1) {
                const uint32_t a = linear(far_add(out_areas[k], i));
                out.push_back({a, a + 1});
            }
}

namespace {

// The entry must be kInitDriverEntry or a valid table index; unlike entry_contract(), this does no
// range check. init_driver has one far pointer argument, which matches the 4 argument bytes in
// allowed_regions().
const char* call_kinds(int entry) {
    return entry == kInitDriverEntry ? "o" : kEntryInfo[entry].kinds;
}

// [begin, end) of the address space, wrapped past the first megabyte to its start.
void add_region(std::vector<AllowedRegion>& out, uint32_t begin, uint32_t end, bool write) {
    if (begin >= kAddressSpaceSize || begin >= end) return;
    // A range from 0xFFF00 to 0x10FF00 becomes [0, 0xFF00) and [0xFFF00, 0x100000).
    if (end > kAddressSpaceSize) {
        out.push_back({{0, end - kAddressSpaceSize}, write});
        end = kAddressSpaceSize;
    }
    out.push_back({{begin, end}, write});
}

// The bytes the entry code saves below the return address (the real image's registers), before
// it moves to a stack of its own.
constexpr uint16_t kSavedBelowReturn = 36;

} // namespace

void allowed_regions(const CallFacts& call, std::vector<AllowedRegion>& out) {
    const uint32_t code = uint32_t(call.code_segment) << 4;
    const uint32_t data = uint32_t(call.data_segment) << 4;
    const uint32_t image_end = code + call.image_bytes;
    // The code part ends where the data segment starts, or at the end of the image if that comes
    // first. When the data segment lies at or past the image end, the next region is empty and
    // add_region() drops it.
    add_region(out, code, data < image_end ? data : image_end, false);
    add_region(out, data, image_end, true);
    add_region(out, kPlanesBegin, kPlanesEnd, true);
    for (const LinearRange& b : call.blocks)
        add_region(out, b.begin, b.end, true);
    if (call.far_call) {
        // The frame, within the stack segment: its offsets wrap at 64 KiB.
        const uint16_t arg_bytes =
            call.entry == kInitDriverEntry ? 4 : kEntryInfo[call.entry].arg_bytes;
        const uint32_t ss = uint32_t(call.stack.seg) << 4;
        // With SP 0x0010 and 4 argument bytes, the frame starts at offset 0xFFEC and is 36 + 4 + 4
        // = 44 bytes long. The first 20 bytes reach the end of the segment and the other 24
        // continue at offset 0. Without a wrap the second region is empty and is dropped.
        const uint32_t from = uint16_t(call.stack.off - kSavedBelowReturn);
        const uint32_t bytes = kSavedBelowReturn + 4u + arg_bytes;
        const uint32_t first = from + bytes <= 0x10000 ? bytes : 0x10000 - from;
        add_region(out, ss + from, ss + from + first, true);
        add_region(out, ss, ss + (bytes - first), true);
    }
    // Only the pointer is known here, not how much lies behind it, so the full 64 KiB can be read.
    // These regions are not writable, and allowed_ranges() leaves them out.
    for (const FarPtr& d : call.data)
        add_region(out, uint32_t(d.seg) << 4, (uint32_t(d.seg) << 4) + 0x10000, false);
    std::vector<LinearRange> contract;
    contract_regions(call.entry, call.out_areas.data(), call.out_areas.size(), contract);
    for (const LinearRange& r : contract)
        add_region(out, r.begin, r.end, true);
}

void read_stacked_pointers(const Platform& p, int entry, FarPtr stack, CallFacts& call) {
    const char* kinds = call_kinds(entry);
    call.entry = entry;
    call.far_call = true;
    call.stack = stack;
    call.out_areas.clear();
    call.data.clear();
    FarPtr at = far_add(stack, 4); // the last argument, above the return address
    // Walks the kinds from last to first, since the last argument has the lowest address. For
    // kinds "oo" the second pointer is at stack + 4 and the first at stack + 8. Inserting at the
    // front puts each list back into argument order.
    for (size_t k = std::strlen(kinds); k-- > 0;) {
        if (is_far_kind(kinds[k])) {
            const FarPtr ptr{far_read16(p, at), far_read16(p, far_add(at, 2))};
            auto& list = kinds[k] == 'o' ? call.out_areas : call.data;
            list.insert(list.begin(), ptr);
            at = far_add(at, 4);
        } else {
            // Any other kind takes one word on the stack.
            at = far_add(at, 2);
        }
    }
}

WriteGuard::WriteGuard(Machine& machine) : machine_(machine), snapshot_(kAddressSpaceSize) {}

void WriteGuard::set_enabled_by_default(bool on) {
    g_enabled_by_default = on;
}
bool WriteGuard::enabled_by_default() {
    return g_enabled_by_default;
}
void WriteGuard::set_handler(Handler handler) {
    g_handler = handler;
}
WriteGuard::Handler WriteGuard::handler() {
    return g_handler;
}
// Unlike the handler and the meter, this applies to one guard only.
void WriteGuard::set_strict(bool on) {
    strict_ = on;
}
// A null meter turns the measurement off; a null budget leaves the work unlimited but still
// records the maximum. Change the meter only between calls, because end() subtracts the count that
// begin() read.
void WriteGuard::set_work_meter(WorkMeter meter, WorkBudget budget) {
    g_meter = meter;
    g_budget = budget;
}

uint64_t WriteGuard::most_work() {
    return g_most_work;
}

// Calls must not nest: a second begin() before end() would save the guarded platform as the one to
// restore. `st` must outlive the call, because the comparisons read its block pointers and
// segments.
void WriteGuard::begin(DriverState& st, int entry, const FarPtr* out_areas, size_t count) {
    st_ = &st;
    entry_ = entry;
    // held_ and freed_ are left alone on purpose: a block taken in one call still belongs to the
    // driver in the next.
    findings_.clear();
    suppressed_ = 0;
    call_ = CallFacts{};
    call_.entry = entry;
    call_.out_areas.assign(out_areas, out_areas + count);
    std::memcpy(snapshot_.data(), machine_.memory(), kAddressSpaceSize);
    // Every DOS and BIOS call of the driver passes through the guard while the call runs.
    saved_platform_ = st.platform;
    guarded_platform_ = *st.platform;
    guarded_platform_.int21 = &dos_thunk;
    guarded_platform_.int18 = &bios_thunk;
    guarded_platform_.set_interrupts = &interrupts_thunk;
    // The thunks cast this pointer back to the guard, so it has to change together with them.
    guarded_platform_.context = this;
    st.platform = &guarded_platform_;
    active_ = true;
    ++calls_;
    work_at_begin_ = g_meter ? g_meter() : 0;
}

bool WriteGuard::begin_far_call(DriverState& st, uint16_t offset, uint16_t ss, uint16_t sp) {
    int entry = 0;
    const frame::FarCallTarget target = frame::far_call_target(offset, &entry);
    // Returns before any member changes, so a rejected offset leaves the guard as it was.
    if (target == frame::FarCallTarget::NoEntry) return false;
    if (target == frame::FarCallTarget::InitDriver) entry = kInitDriverEntry;
    CallFacts call;
    read_stacked_pointers(machine_.platform(), entry, {sp, ss}, call);
    // begin() resets call_ and keeps only the entry and the out-areas. The full facts, with the
    // stack and the data pointers, therefore move in afterwards; moving them first would lose the
    // frame region.
    begin(st, entry, call.out_areas.data(), call.out_areas.size());
    call_ = std::move(call);
    return true;
}

std::string WriteGuard::end(DriverState& st) {
    if (!active_) return {};
    // Runs while st_ and call_ still describe this call, since the allowed ranges come from both.
    compare("after the call");
    st.platform = saved_platform_;
    active_ = false;
    if (g_meter) {
        last_work_ = g_meter() - work_at_begin_;
        if (last_work_ > g_most_work) g_most_work = last_work_;
        // Reaching the budget exactly is still within it.
        const uint64_t budget = g_budget ? g_budget(entry_) : UINT64_MAX;
        if (last_work_ > budget)
            add_finding(entry_text(entry_) + " took " + std::to_string(last_work_) +
                        " steps of work, more than the budget of " + std::to_string(budget));
    }
    if (findings_.empty()) return {};
    std::string report = "write guard:";
    for (const std::string& f : findings_)
        report += "\n  " + f;
    if (suppressed_ > 0)
        report += "\n  ... and " + std::to_string(suppressed_) + " more changed bytes";
    if (g_handler) g_handler(report);
    return report;
}

void WriteGuard::add_finding(const std::string& text) {
    if (findings_.size() < kListedFindings)
        findings_.push_back(text);
    else
        ++suppressed_;
}

bool WriteGuard::holds(uint16_t segment, uint32_t bytes) const {
    // A held block is matched by its first segment only, and its size decides the answer: 3
    // paragraphs cover up to 48 bytes. The chain is not consulted for it.
    for (const Block& b : held_)
        if (b.segment == segment) return bytes <= uint32_t(b.paragraphs) * 16;
    if (strict_) return false;
    // A block the guard did not see taken (a test that called a procedure directly, or gave the
    // driver a buffer of its own): it counts when it lies inside an allocated block of the chain
    // and is not one the driver freed.
    for (uint16_t f : freed_)
        if (f == segment) return false;
    // The byte count is rounded up to paragraphs, so 33 bytes need 3.
    const uint32_t first = segment, last = segment + (bytes + 15) / 16; // paragraphs, exclusive
    uint16_t m = kArenaStart;
    // The bound ends the walk on a damaged chain: a size of 0xFFFF makes m + 1 + size wrap back to
    // m, which would otherwise loop forever.
    for (int steps = 0; steps < 0x10000; ++steps) {
        const uint8_t sig = machine_.read8({0, m});
        if (sig != 'M' && sig != 'Z') return false;
        const uint16_t size = machine_.read16({3, m});
        const uint32_t begin = uint32_t(m) + 1, end = begin + size;
        // The word at offset 1 of an MCB is the owner, and 0 marks a free block. The size at
        // offset 3 counts paragraphs without the MCB itself, so the block starts at m + 1.
        if (first >= begin && first < end) return machine_.read16({1, m}) != 0 && last <= end;
        if (sig == 'Z') return false;
        m = uint16_t(m + 1 + size);
    }
    return false;
}

void WriteGuard::allowed_ranges(std::vector<Range>& out) const {
    // The blocks as far as the driver may write them: the ScaleTable's entries and the
    // WorkBuffer, each when it lies in a block the driver holds.
    CallFacts call = call_;
    call.code_segment = st_->code_segment;
    call.data_segment = st_->data_segment;
    call.image_bytes = frame::kImageBytes;
    if (st_->ScaleTable != 0) {
        // Two bytes per entry: only the table itself is writable, not the rest of its block.
        const uint32_t bytes = uint32_t(st_->scale_table_entries) * 2;
        const uint32_t b = uint32_t(st_->ScaleTable) << 4;
        if (holds(st_->ScaleTable, bytes)) call.blocks.push_back({b, b + bytes});
    }
    if (st_->WorkBuffer.seg != 0 && holds(st_->WorkBuffer.seg, kWorkBufferBytes)) {
        const uint32_t b = uint32_t(st_->WorkBuffer.seg) << 4;
        call.blocks.push_back({b, b + kWorkBufferBytes});
    }
    std::vector<AllowedRegion> regions;
    allowed_regions(call, regions);
    out.clear();
    for (const AllowedRegion& r : regions)
        if (r.write) out.push_back(r.range);
    // compare() sweeps the ranges once from low to high and relies on this order.
    std::sort(out.begin(), out.end(), [](Range a, Range b) { return a.begin < b.begin; });
}

void WriteGuard::compare(const char* when) {
    std::vector<Range> allowed;
    allowed_ranges(allowed);
    const uint8_t* now = machine_.memory();
    const uint8_t* was = snapshot_.data();
    uint32_t a = 0;
    auto check_gap = [&](uint32_t from, uint32_t to) {
        // Most gaps are unchanged, so one memcmp settles them before the search byte by byte. An
        // empty or reversed gap, which touching or overlapping ranges produce, is skipped.
        if (from >= to || std::memcmp(now + from, was + from, to - from) == 0) return;
        for (uint32_t i = from; i < to; ++i) {
            if (now[i] == was[i]) continue;
            // Once the list is full, changed bytes are only counted, which spares building text
            // for a large stray write.
            if (findings_.size() >= kListedFindings) {
                ++suppressed_;
                continue;
            }
            // Written as paragraph and remainder, so linear 0x12345 shows as 1234:0005. This need
            // not be the segment the driver used.
            std::string where = hex(i >> 4, 4) + ":" + hex(i & 15, 4);
            std::string what;
            if (i >= kArenaBegin && i < kArenaEnd) {
                // Name the MCB or block the byte belongs to.
                uint16_t m = kArenaStart;
                for (int steps = 0; steps < 0x10000; ++steps) {
                    // The chain is read from the snapshot, since the write being reported may have
                    // damaged the MCBs in memory.
                    const uint8_t sig = was[uint32_t(m) << 4];
                    if (sig != 'M' && sig != 'Z') break;
                    const uint16_t size =
                        uint16_t(was[(uint32_t(m) << 4) + 3] | was[(uint32_t(m) << 4) + 4] << 8);
                    if (i >> 4 == m) {
                        what = ", in the MCB at " + hex(m, 4);
                        break;
                    }
                    if (i >> 4 > m && i >> 4 <= uint32_t(m) + size) {
                        what = ", in the block at " + hex(m + 1u, 4);
                        break;
                    }
                    if (sig == 'Z') break;
                    m = uint16_t(m + 1 + size);
                }
            } else if (i >= kTextChars && i < kPlanesBegin) {
                what = ", in the text memory";
            } else if (i >= kPlanesEnd) {
                what = ", above the plane windows";
            }
            add_finding(entry_text(entry_) + " wrote " + hex(now[i], 2) + " (was " +
                        hex(was[i], 2) + ") at " + where + " (linear " + hex(i, 5) + what + ") " +
                        when);
        }
    };
    for (const Range& r : allowed) {
        check_gap(a, r.begin);
        // The maximum keeps a range nested in an earlier one from moving the position back. For
        // [10, 20), [15, 18) and [30, 40), the gaps checked are [0, 10), [20, 30) and from 40 on.
        a = std::max(a, r.end);
    }
    check_gap(a, kAddressSpaceSize);
}

void WriteGuard::on_dos(Regs& r) {
    // Comes before the lists change, so that writes to a block about to be freed are judged while
    // the driver still holds it.
    compare("before a DOS call");
    const uint8_t function = uint8_t(r.ax >> 8);
    // The DOS service overwrites the registers, but the requested size in BX is needed after it.
    const Regs in = r;
    // Function 49h frees the block whose segment is in ES.
    if (function == 0x49) {
        auto it = std::find_if(held_.begin(), held_.end(),
                               [&](const Block& b) { return b.segment == in.es; });
        if (it != held_.end()) {
            held_.erase(it);
            freed_.push_back(in.es);
        } else if (std::find(freed_.begin(), freed_.end(), in.es) != freed_.end()) {
            add_finding(entry_text(entry_) + " frees the block at " + hex(in.es, 4) +
                        " a second time");
        } else if ((in.es == st_->ScaleTable || in.es == st_->WorkBuffer.seg) && holds(in.es, 16)) {
            // Recording it here makes a second free a finding and stops holds() from accepting the
            // block through the chain. In strict mode holds() refuses such a block, so the free
            // ends up in the branch below.
            freed_.push_back(in.es); // taken while no guard watched
        } else {
            add_finding(entry_text(entry_) + " frees the block at " + hex(in.es, 4) +
                        ", which it does not hold");
        }
    }
    // The service runs between the comparison and the new copy of the arena, so its MCB changes
    // never count as the driver's. The copy also takes in what the driver wrote to a block it now
    // frees; otherwise those bytes would turn up as findings once the block is no longer allowed.
    machine_.dos(r);
    // Function 48h returns the new segment in AX, and carry means that nothing was allocated. DOS
    // may hand out a segment that was freed earlier, so it has to leave freed_.
    if (function == 0x48 && !r.carry) {
        held_.push_back({r.ax, in.bx});
        freed_.erase(std::remove(freed_.begin(), freed_.end(), r.ax), freed_.end());
    }
    // What DOS changed (its MCBs) is allowed: take the arena again.
    std::memcpy(snapshot_.data() + kArenaBegin, machine_.memory() + kArenaBegin,
                kArenaEnd - kArenaBegin);
}

void WriteGuard::dos_thunk(Platform& p, Regs& r) {
    static_cast<WriteGuard*>(p.context)->on_dos(r);
}
void WriteGuard::bios_thunk(Platform& p, Regs& r) {
    // BIOS calls go straight to the machine, without a comparison or a new copy.
    static_cast<WriteGuard*>(p.context)->machine_.bios(r);
}
void WriteGuard::interrupts_thunk(Platform& p, bool on) {
    static_cast<WriteGuard*>(p.context)->machine_.set_interrupts(on);
}

} // namespace pc98::sim
