#include "harness/session.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>

#include "frame/far_call.h"
#include "frame/image.h"
#include "pc98gfx/entries.h"

namespace pc98::sim {

namespace {

std::string hex4(uint16_t v) {
    static const char* digits = "0123456789ABCDEF";
    std::string s(4, '0');
    for (int i = 3; i >= 0; --i, v = uint16_t(v >> 4))
        s[size_t(i)] = digits[v & 15];
    return s;
}

std::string where(uint16_t seg, uint16_t off) {
    return hex4(seg) + ":" + hex4(off);
}

CallResult refused(std::string why) {
    CallResult r;
    r.fail(std::move(why));
    return r;
}

// Where an entry's far pointers lie among its arguments, laid out once from the entry list: the
// far-call checks read just those slots, and an entry without pointers has nothing to check.
struct PointerArg {
    uint8_t arg = 0;   // its place among the entry's arguments
    uint8_t above = 0; // its offset word's distance from SP once the arguments are pushed
    bool out = false;  // written by the driver ('o'), else only read ('d')
    uint16_t bytes = 0;
};
struct CallPlan {
    uint8_t arg_bytes = 0;
    uint8_t pointers = 0;
    PointerArg pointer[2];
};

constexpr CallPlan plan_of(std::string_view kinds, const EntryContract& contract) {
    CallPlan plan;
    for (char k : kinds)
        plan.arg_bytes = uint8_t(plan.arg_bytes + (is_far_kind(k) ? 4 : 2));
    // The arguments lie from SP up, the last one lowest; a far pointer is offset, then segment.
    uint8_t above = plan.arg_bytes;
    size_t outs = 0;
    for (size_t k = 0; k < kinds.size(); ++k) {
        const bool far = is_far_kind(kinds[k]);
        above = uint8_t(above - (far ? 4 : 2));
        if (!far) continue;
        PointerArg& a = plan.pointer[plan.pointers++];
        a.arg = uint8_t(k);
        a.above = above;
        a.out = kinds[k] == 'o';
        a.bytes = a.out ? pc98::out_area_bytes(contract.out_masks[outs++]) : uint16_t(1);
    }
    return plan;
}

// Index: the entry number + 1 (0: init_driver, whose one argument is the HostBlock).
#define PC98_CALL_PLAN(num, name, bytes, result, kinds, names, contract, params)                   \
    plan_of(kinds, contract),
constexpr CallPlan kCallPlans[kEntryCount + 1] = {plan_of("o", kInitDriverContract),
                                                  PC98_ENTRY_LIST(PC98_CALL_PLAN)};
#undef PC98_CALL_PLAN
#define PC98_CHECK_PLAN(num, name, bytes, result, kinds, names, contract, params)                  \
    static_assert(kCallPlans[num + 1].arg_bytes == bytes, #name);
PC98_ENTRY_LIST(PC98_CHECK_PLAN)
#undef PC98_CHECK_PLAN

const CallPlan& call_plan(int entry) {
    return kCallPlans[entry + 1];
}

// By slot, the argument bytes of a call that needs no check before it is made (an entry without
// far pointers), else more than any stack holds; the same for kNoSlot.
constexpr auto kDirectArgBytes = [] {
    std::array<uint32_t, frame::kNoSlot + 1> t{};
    for (size_t slot = 0; slot < t.size(); ++slot)
        t[slot] = slot < std::size(kCallPlans) && kCallPlans[slot].pointers == 0
                      ? kCallPlans[slot].arg_bytes
                      : 0x20000;
    return t;
}();

} // namespace

Session::Session(const SessionOptions& options) {
    Regs r;
    r.ax = 0x4800;
    r.bx = uint16_t(options.host_stack_paragraphs + options.host_data_paragraphs);
    machine_.dos(r);
    if (r.carry) throw std::runtime_error("the machine has no room for the host block");
    host_segment_ = r.ax;
    stack_ = machine_.memory() + linear({0, host_segment_});
    flat_stack_end_ = std::min<uint32_t>(0x10000, kAddressSpaceSize - linear({0, host_segment_}));
    stack_top_ = uint16_t(options.host_stack_paragraphs * 16u);
    sp_ = stack_top_;
    host_limit_ = options.host_data_paragraphs;

    engine_ = options.engine;
    uint16_t seg = 0;
    if (engine_) {
        engine_->attach(machine_);
        const std::vector<uint16_t> relocations = engine_->relocations();
        seg = machine_.load_image(engine_->image().data(), uint32_t(engine_->image().size()),
                                  relocations.data(), relocations.size(), options.load_paragraphs);
    } else {
        seg =
            machine_.load_image(frame::kDriverImage.data(), frame::kImageBytes, frame::kRelocations,
                                std::size(frame::kRelocations), options.load_paragraphs);
    }
    if (seg == 0) throw std::runtime_error("the machine has no room for the driver image");
    image_bytes_ = engine_ ? uint32_t(engine_->image().size()) : frame::kImageBytes;
    st_.platform = &machine_.platform();
    frame::bind_image(st_, seg);
    if (engine_) engine_->read_state(seg, st_);

    if (options.free_paragraphs != 0 && !machine_.set_free_memory(options.free_paragraphs))
        throw std::runtime_error("the free memory cannot be set to " +
                                 std::to_string(options.free_paragraphs) + " paragraphs");
    machine_.clear_logs();
    set_write_guard(WriteGuard::enabled_by_default() && !engine_);
}

// With an engine the driver runs as machine code, which the engine's strict mode watches.
void Session::set_write_guard(bool on) {
#ifdef PC98_WRITE_GUARD
    if (on && !guard_ && !engine_) guard_ = std::make_unique<WriteGuard>(machine_);
#endif
    if (!on) guard_.reset();
    direct_stack_end_ = engine_ || guard_ ? 0 : flat_stack_end_;
}

FarPtr Session::host_alloc(size_t bytes) {
    size_t paragraphs = (bytes + 15) / 16;
    if (paragraphs == 0) paragraphs = 1;
    if (bytes > 0x10000 || host_next_ + paragraphs > host_limit_)
        throw std::length_error("host data area exhausted (" + std::to_string(bytes) + " bytes)");
    FarPtr p{0, uint16_t(host_segment_ + stack_top_ / 16 + host_next_)};
    host_next_ += paragraphs;
    for (size_t i = 0; i < paragraphs * 16; ++i)
        machine_.memory()[linear(p) + i] = 0;
    return p;
}

FarPtr Session::host_bytes(const std::vector<uint8_t>& bytes) {
    FarPtr p = host_alloc(bytes.size());
    write(p, bytes);
    return p;
}

void Session::host_release(size_t mark) {
    if (mark < host_next_) host_next_ = mark;
}

void Session::write(FarPtr at, const std::vector<uint8_t>& bytes) {
    machine_.write_bytes(linear(at), bytes.data(), bytes.size());
}

std::vector<uint8_t> Session::read(FarPtr at, size_t n) const {
    return machine_.read_bytes(linear(at), n);
}

uint16_t Session::push_return_address() {
    const uint16_t sp = uint16_t(sp_ - 4);
    const uint32_t at = linear({sp, host_segment_});
    if (sp > 0xFFFC || at + 4 > kAddressSpaceSize) { // the four bytes wrap: one at a time
        push(kReturnCs);
        push(kReturnIp);
        return sp_;
    }
    sp_ = sp;
    uint8_t* m = machine_.memory() + at;
    m[0] = uint8_t(kReturnIp), m[1] = uint8_t(kReturnIp >> 8);
    m[2] = uint8_t(kReturnCs), m[3] = uint8_t(kReturnCs >> 8);
    return sp;
}

void Session::push(FarPtr p) {
    push(p.seg);
    push(p.off);
}

uint32_t Session::driver_bytes() const {
    const uint16_t mcb = uint16_t(st_.code_segment - 1);
    const uint8_t sig = machine_.read8({0, mcb});
    const uint32_t block = uint32_t(machine_.read16({3, mcb})) * 16;
    // The block as DOS keeps it, while its MCB is sound; the loaded image otherwise.
    if ((sig == 'M' || sig == 'Z') && block >= image_bytes_ && block <= 0x10000) return block;
    return image_bytes_;
}

std::string Session::out_pointer_misuse(uint16_t offset) const {
    int entry = 0;
    const frame::FarCallTarget target = frame::far_call_target(offset, &entry);
    if (target == frame::FarCallTarget::NoEntry) return {};
    return pointer_misuse(target == frame::FarCallTarget::InitDriver ? kInitDriverEntry : entry);
}

std::string Session::pointer_misuse(int entry) const {
    const CallPlan& plan = call_plan(entry);
    const bool init = entry == kInitDriverEntry;
    const uint32_t image = uint32_t(st_.code_segment) << 4;
    const uint32_t ss = uint32_t(host_segment_) << 4;
    // The call's own frame: the stack below the return address that the call may use, the return
    // address and the arguments.
    const uint16_t frame_begin = uint16_t(sp_ - 4 - kCallFrameBelow);
    const uint32_t frame_bytes = 4u + kCallFrameBelow + plan.arg_bytes;
    uint32_t image_end = 0; // read from DOS's MCB at the first out-pointer
    for (unsigned k = 0; k < plan.pointers; ++k) {
        const PointerArg& a = plan.pointer[k];
        const FarPtr slot{uint16_t(sp_ + a.above), host_segment_};
        const FarPtr p{machine_.read16(slot), machine_.read16(far_add(slot, 2))};
        // The message, built only for a refusal.
        const auto refusal = [&](const std::string& why) {
            std::string_view names = init ? "host_block" : kEntryInfo[entry].arg_names;
            for (unsigned i = 0; i < a.arg; ++i)
                names.remove_prefix(std::min(names.size(), names.find(' ') + 1));
            return std::string(init ? "init_driver" : kEntryInfo[entry].name) +
                   (a.out ? "'s out-pointer " : "'s pointer ") +
                   std::string(names.substr(0, names.find(' '))) + " = " + where(p.seg, p.off) +
                   why;
        };
        // Past FFFFFh a real-mode address reaches the high memory area or wraps to 0, as the
        // machine's A20 line decides: no engine can tell what the host meant.
        if ((uint32_t(p.seg) << 4) + p.off + a.bytes > kAddressSpaceSize)
            return refusal(" names memory past the first megabyte");
        if (!a.out) continue; // the driver only reads through the others
        if (image_end == 0) image_end = image + driver_bytes();
        for (uint16_t i = 0; i < a.bytes; ++i) {
            const uint32_t at = linear(far_add(p, i));
            if (at >= image && at < image_end)
                return refusal(" names the driver's own image (" + where(st_.code_segment, 0) +
                               " to " + where(st_.code_segment, uint16_t(image_end - image - 1)) +
                               ")");
            if (at >= ss && at - ss < 0x10000 && uint16_t(at - ss - frame_begin) < frame_bytes)
                return refusal(" names the call's own stack frame (" +
                               where(host_segment_, frame_begin) + " to " +
                               where(host_segment_, uint16_t(frame_begin + frame_bytes - 1)) + ")");
            // An MCB's signature, owner and size are DOS's: a driver that wrote a status byte
            // there would hand its own block to the next allocation, or DOS's chain to chaos.
            if (at >= uint32_t(kArenaStart) << 4 && at < uint32_t(kConventionalTop) << 4 &&
                (at & 15) < 5) {
                const uint16_t para = uint16_t(at >> 4);
                const uint8_t sig = machine_.read8({0, para});
                if ((sig == 'M' || sig == 'Z') && is_mcb(para))
                    return refusal(" names DOS's memory control block at " + hex4(para));
            }
        }
    }
    return {};
}

bool Session::is_mcb(uint16_t paragraph) const {
    uint16_t m = kArenaStart;
    for (int steps = 0; steps < 0x10000; ++steps) {
        if (m == paragraph) return true;
        const uint8_t sig = machine_.read8({0, m});
        if (sig != 'M' || m > paragraph) return false;
        m = uint16_t(m + 1 + machine_.read16({3, m}));
    }
    return false;
}

CallResult Session::far_call(uint16_t segment, uint16_t offset) {
    CallResult r; // the one result object, returned in place
    // The common call, decided by one compare: an entry without far pointers, the C++ procedures
    // unwatched, the return address and the arguments in one run of memory.
    const unsigned slot = frame::call_slot(offset);
    const uint32_t frame_end = uint32_t(sp_) + kDirectArgBytes[slot];
    if (segment == st_.code_segment && sp_ >= 4 && frame_end <= direct_stack_end_) [[likely]] {
        run_in_place(slot, frame_end, r);
        return r;
    }
    checked_call(segment, offset, slot, r);
    return r;
}

// The call at `slot`, its arguments read where they lie on the stack, which ends at `frame_end`.
inline void Session::run_in_place(unsigned slot, uint32_t frame_end, CallResult& r) {
    uint8_t* const frame = stack_ + sp_ - 4;
    std::memcpy(frame, &kReturnAddress, 4);
    const uint32_t dx_ax = frame::kRunThunks[slot](st_, frame + 4);
    uint32_t popped;
    std::memcpy(&popped, frame, 4);
    sp_ = uint16_t(frame_end);
    r.ok = true;
    r.ax = uint16_t(dx_ax);
    r.dx = uint16_t(dx_ax >> 16);
    if (popped != kReturnAddress) wrong_return(uint16_t(popped >> 16), uint16_t(popped), r);
}

// Every other far call: no entry at the offset, far pointers to check, an engine or the write
// guard watching, a stack that wraps.
[[gnu::noinline]] void Session::checked_call(uint16_t segment, uint16_t offset, unsigned slot,
                                             CallResult& r) {
    if (segment != st_.code_segment || slot == frame::kNoSlot) {
        r.fail(no_entry(segment, offset));
        return;
    }
    static_assert(kInitDriverEntry == -1, "slot 0 is init_driver");
    const int entry = int(slot) - 1;
    const CallPlan& plan = kCallPlans[slot];
    // Only an entry with far pointers has anything to check before the call.
    if (plan.pointers != 0 && !pointers_allowed(entry, r)) return;
    const uint32_t frame_end = uint32_t(sp_) + plan.arg_bytes;
    if (sp_ >= 4 && frame_end <= direct_stack_end_) return run_in_place(slot, frame_end, r);
    frame::FarCallRegs regs;
    regs.ss = host_segment_;
    regs.sp = push_return_address();
    if (engine_ || guard_) {
        run_watched(segment, offset, entry, regs, r);
    } else {
        frame::far_call_entry(st_, entry, regs);
        r.ok = true;
    }
    sp_ = regs.sp;
    r.ax = regs.ax;
    r.dx = regs.dx;
    if (r.ok && (regs.cs != kReturnCs || regs.ip != kReturnIp)) wrong_return(regs.cs, regs.ip, r);
}

// Out-pointers into the driver itself or into the call's own frame are the host's misuse: no
// driver could keep its code, data and stack whole while writing there. The call is not made on
// any engine, and nothing is written.
[[gnu::noinline]] bool Session::pointers_allowed(int entry, CallResult& r) {
    const std::string why = pointer_misuse(entry);
    if (why.empty()) return true;
    // Popped as a call would, so that the host's stack stays where it expects it.
    sp_ = uint16_t(sp_ + call_plan(entry).arg_bytes);
    r.fail("host misuse: " + why + "; the call was not made");
    return false;
}

// A call on an engine, or under the write guard, which watches the C++ procedures (an engine has
// its own strict mode).
[[gnu::noinline]] void Session::run_watched(uint16_t segment, uint16_t offset, int entry,
                                            frame::FarCallRegs& regs, CallResult& r) {
    if (engine_) {
        std::string why;
        r.ok = engine_->far_call(segment, offset, regs, why);
        if (!r.ok) r.fail(std::move(why));
        engine_->read_state(segment, st_);
    } else if (guard_->begin_far_call(st_, offset, host_segment_, sp_)) {
        frame::far_call_entry(st_, entry, regs);
        std::string report = guard_->end(st_);
        r.ok = report.empty();
        if (!r.ok) r.fail(std::move(report));
    } else {
        frame::far_call_entry(st_, entry, regs);
        r.ok = true;
    }
}

[[gnu::noinline]] void Session::wrong_return(uint16_t cs, uint16_t ip, CallResult& r) const {
    r.fail("the driver returned to " + where(cs, ip) + " instead of " +
           where(kReturnCs, kReturnIp));
}

[[gnu::noinline]] std::string Session::no_entry(uint16_t segment, uint16_t offset) const {
    if (segment != st_.code_segment)
        return "far call to " + where(segment, offset) +
               ": no driver code in that segment (the driver is at " + hex4(st_.code_segment) + ")";
    return "far call to " + where(segment, offset) +
           ": no entry of the driver starts at that offset";
}

CallResult Session::push_and_call(uint16_t offset, const Arg* args, size_t count) {
    const uint16_t before = sp_;
    for (size_t i = 0; i < count; ++i) {
        if (args[i].is_far)
            push(args[i].ptr);
        else
            push(args[i].word);
    }
    CallResult r = far_call(st_.code_segment, offset);
    if (r.ok && sp_ != before)
        r.fail("the stack is off by " + std::to_string(int(uint16_t(before - sp_))) +
               " bytes after the call");
    sp_ = before;
    return r;
}

CallResult Session::call_offset(uint16_t offset, std::initializer_list<Arg> args) {
    return push_and_call(offset, args.begin(), args.size());
}

CallResult Session::call(int entry, std::initializer_list<Arg> args) {
    return call(entry, std::vector<Arg>(args));
}

CallResult Session::call(int entry, const std::vector<Arg>& args) {
    if (entry < 0 || entry >= kEntryCount)
        return refused("there is no entry " + std::to_string(entry));
    const EntryInfo& e = kEntryInfo[entry];
    const std::string kinds = e.kinds;
    if (args.size() != kinds.size())
        return refused(std::string(e.name) + " takes " + std::to_string(kinds.size()) +
                       " arguments, not " + std::to_string(args.size()));
    for (size_t i = 0; i < kinds.size(); ++i) {
        const bool far = is_far_kind(kinds[i]);
        if (far != args[i].is_far)
            return refused(std::string(e.name) + ": argument " + std::to_string(i + 1) +
                           (far ? " is a far pointer" : " is a word"));
    }
    return push_and_call(entry_offset(entry), args.data(), args.size());
}

Handshake Session::init_driver(uint16_t host_tag, uint16_t color_count) {
    Handshake h;
    h.block = host_alloc(kHostBlockBytes);
    write16(far_add(h.block, kHostBlockHostTag), host_tag);
    write16(far_add(h.block, kHostBlockColorCount), color_count);
    h.call = call_offset(0, {h.block});
    h.size = h.call.ax;
    h.reply_code = read16(far_add(h.block, kHostBlockReplyCode));
    h.entry_table = {read16(far_add(h.block, kHostBlockEntryTable)),
                     read16(far_add(h.block, kHostBlockEntryTable + 2))};
    h.host_tag = read16(far_add(h.block, kHostBlockHostTag));
    h.color_count = read16(far_add(h.block, kHostBlockColorCount));
    return h;
}

uint16_t Session::entry_offset(int entry) const {
    return read16({uint16_t(frame::kEntryTableOffset + 2 * entry), st_.code_segment});
}

int Session::entry_number(std::string_view name) {
    for (int i = 0; i < kEntryCount; ++i)
        if (name == kEntryInfo[i].name) return i;
    return -1;
}

} // namespace pc98::sim
