// Session: a host application with the driver loaded, on a simulated machine.
//
// A Session owns a Machine (platform/machine.h) and the driver's DriverState. Constructing it
// does what the host does before its first call: it takes a DOS block of its own (the host block:
// the host stack, then the host data area), loads the driver image into a DOS block of its own
// through the loader (code at offset 0 of the block's segment, the relocation applied) and binds
// the DriverState to that image. The driver is loaded, not yet initialised: init_driver is the
// host's first call. The machine's logs are cleared after loading, so they show the driver's
// calls only.
//
// Calling the driver, from the lowest level up:
//   push(word), push(FarPtr)         push arguments on the host stack (a far pointer as its
//                                    segment word, then its offset word)
//   push_block(words, n)             a call's arguments at once, as they lie once pushed
//   far_call(segment, offset)        far call with the arguments already pushed; the driver pops
//                                    them. Refused (nothing changes) for anything but offset 0 or
//                                    an EntryTable offset of the driver's code segment.
//   call_offset(offset, {args})      pushes the arguments and far-calls the driver's code segment
//   call(entry, {args})              the same at the offset of EntryTable word `entry` as it lies
//                                    in the loaded image; checks the arguments against the entry's
//                                    kinds first (a FarPtr for each far pointer, an integer for
//                                    each word or byte) and refuses a mismatch before pushing
//   init_driver(tag, color_count)    the handshake with a fresh HostBlock; returns its fields
// Every call returns a CallResult: ok, or the reason for the refusal; AX and DX as the driver left
// them.
//
// The typed entries (pc98gfx/entries.h) work on the same state: pc98::set_color(s.state(), 3).
//
// Write guard (harness/write_guard.h): a Session constructed while
// WriteGuard::enabled_by_default() is set runs every far call under a guard; a call that writes
// where it may not comes back not ok, with the guard's report as its error.
//
// Host memory: host_alloc(n) gives a zero-filled, paragraph-aligned area of the host data area as
// a far pointer (offset 0); host_bytes(...) copies bytes into a new area. host_mark() and
// host_release(mark) give back everything allocated after the mark. Areas stay valid until they
// are released. read/write reach any address of the machine.
//
// Example:
//   pc98::sim::Session s;
//   auto hs = s.init_driver(0xA55B);                     // hs.size == 1193
//   FarPtr ws = s.host_alloc(2), status = s.host_alloc(1);
//   auto r = s.call(0, {ws, 2, status});                 // open_display @ 2 @
//   if (!r.ok) report(r.error());
//   uint16_t work_segment = s.read16(ws);
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "frame/far_call.h"
#include "harness/write_guard.h"
#include "pc98gfx/driver_state.h"
#include "platform/machine.h"

namespace pc98::sim {

// Runs a Session's far calls on machine code in place of the C++ procedures: the x86 engine
// (harness/x86_engine.h) runs the real 16-bit image on an emulated CPU. An engine brings its own
// image, which the Session loads in place of the native one; after each far call the Session's
// DriverState is refreshed from the engine (it is then a copy: the typed entries on state() do
// not reach the engine's driver).
class FarCallEngine {
  public:
    virtual ~FarCallEngine() = default;
    // Binds the engine to the machine it runs on, before the image is loaded.
    virtual void attach(Machine& m) = 0;
    // The image to load, and the offsets of its relocations.
    virtual const std::vector<uint8_t>& image() const = 0;
    virtual std::vector<uint16_t> relocations() const = 0;
    // Runs the far call to cs:offset with the host stack at regs.ss:regs.sp (the return address
    // on top), and fills regs as frame::far_call does. Returns false, with the reason, when the
    // call does not come back as the calling convention demands.
    virtual bool far_call(uint16_t cs, uint16_t offset, frame::FarCallRegs& regs,
                          std::string& error) = 0;
    // Copies the driver's state out of the machine's memory into st.
    virtual void read_state(uint16_t cs, DriverState& st) const = 0;
};

// The n words at `from` stored at `to` as the machine's memory holds words: low byte first. `from`
// may be null when n is 0.
inline void store_words(uint8_t* to, const uint16_t* from, size_t n) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    // A call's few words moved in registers: two moves of 8 or 4 bytes, overlapping where the
    // block is shorter than both, in place of a call to memcpy.
    const auto* src = reinterpret_cast<const uint8_t*>(from);
    const size_t bytes = 2 * n;
    const auto two_moves = [&](auto unit) {
        constexpr size_t u = sizeof unit;
        decltype(unit) lo, hi;
        std::memcpy(&lo, src, u);
        std::memcpy(&hi, src + bytes - u, u);
        std::memcpy(to, &lo, u);
        std::memcpy(to + bytes - u, &hi, u);
    };
    if (bytes >= 8 && bytes <= 16)
        two_moves(uint64_t{});
    else if (bytes >= 4 && bytes < 8)
        two_moves(uint32_t{});
    else if (bytes != 0)
        std::memcpy(to, src, bytes);
#else
    for (size_t i = 0; i < n; ++i)
        to[2 * i] = uint8_t(from[i]), to[2 * i + 1] = uint8_t(from[i] >> 8);
#endif
}

struct SessionOptions {
    uint16_t host_stack_paragraphs = 0x100; // 4 KiB of host stack, at the start of the host block
    uint16_t host_data_paragraphs = 0x1F00; // host data areas, behind the stack
    uint16_t load_paragraphs = 0;           // the driver's block; 0: just the image's size
    uint32_t free_paragraphs = 0;           // free conventional memory after loading; 0: all
    std::shared_ptr<FarCallEngine> engine;  // null: the C++ procedures run the calls
};

// One argument of call() and call_offset(): an integer for a word or byte argument (taken modulo
// 65536; a byte argument passes the whole word), or a far pointer.
struct Arg {
    Arg(int32_t v) : word(uint16_t(uint32_t(v))) {}
    Arg(FarPtr p) : is_far(true), ptr(p) {}
    bool is_far = false;
    uint16_t word = 0;
    FarPtr ptr{};
};

// A far call's outcome: ok, with AX and DX as the driver left them, or not ok with the reason.
// The reason's text is made only where a call is refused or fails: a result that is ok holds a
// null pointer, no string.
struct CallResult {
    bool ok = false;
    uint16_t ax = 0, dx = 0;
    uint8_t al() const { return uint8_t(ax); }
    FarPtr dx_ax() const { return {ax, dx}; }

    // Why the call was refused or failed; empty while there is no reason.
    const std::string& error() const { return why_ ? *why_ : kNoReason; }
    // Makes the result not ok, for `why`.
    void fail(std::string why) {
        ok = false;
        why_ = std::make_unique<std::string>(std::move(why));
    }

    CallResult() = default;
    CallResult(const CallResult& o) : ok(o.ok), ax(o.ax), dx(o.dx), why_(copy(o.why_)) {}
    CallResult(CallResult&&) = default;
    CallResult& operator=(const CallResult& o) {
        if (this != &o) ok = o.ok, ax = o.ax, dx = o.dx, why_ = copy(o.why_);
        return *this;
    }
    CallResult& operator=(CallResult&&) = default;
    ~CallResult() = default;

  private:
    static inline const std::string kNoReason;
    static std::unique_ptr<std::string> copy(const std::unique_ptr<std::string>& p) {
        return p ? std::make_unique<std::string>(*p) : nullptr;
    }
    std::unique_ptr<std::string> why_;
};

// What init_driver returned and left in its HostBlock.
struct Handshake {
    CallResult call;
    uint16_t size = 0; // AX: the driver size in paragraphs
    uint16_t reply_code = 0;
    FarPtr entry_table{};
    uint16_t host_tag = 0;
    uint16_t color_count = 0;
    FarPtr block{}; // where the HostBlock lies
};

class Session {
  public:
    // Throws std::runtime_error when the machine cannot hold the host or the driver.
    explicit Session(const SessionOptions& options = {});
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    Machine& machine() { return machine_; }
    Platform& platform() { return machine_.platform(); }
    DriverState& state() { return st_; }
    const DriverState& state() const { return st_; }
    uint16_t code_segment() const { return st_.code_segment; }
    uint16_t data_segment() const { return st_.data_segment; }
    uint16_t host_segment() const { return host_segment_; }

    // Host memory. host_alloc throws std::length_error when the host data area is full.
    FarPtr host_alloc(size_t bytes);
    FarPtr host_bytes(const std::vector<uint8_t>& bytes);
    size_t host_mark() const { return host_next_; }
    void host_release(size_t mark);
    void write(FarPtr at, const std::vector<uint8_t>& bytes);
    std::vector<uint8_t> read(FarPtr at, size_t n) const; // n bytes on from `at`, linear
    uint8_t read8(FarPtr at) const { return machine_.read8(at); }
    uint16_t read16(FarPtr at) const { return machine_.read16(at); }
    void write8(FarPtr at, uint8_t v) { machine_.write8(at, v); }
    void write16(FarPtr at, uint16_t v) { machine_.write16(at, v); }

    // The host stack: SS is the host segment, SP starts at the top of the stack area.
    void push(uint16_t word) {
        if (uint32_t(sp_) - 2 <= flat_stack_end_ - 2) [[likely]] { // 2 <= SP <= the end: one run
            uint8_t* const at = stack_ + sp_ - 2;
            sp_ = uint16_t(sp_ - 2);
            at[0] = uint8_t(word), at[1] = uint8_t(word >> 8);
            return;
        }
        // As Machine::write16 stores it, the two addresses formed before either store.
        const uint16_t sp = uint16_t(sp_ - 2);
        const uint32_t lo = linear({sp, host_segment_}),
                       hi = linear({uint16_t(sp + 1), host_segment_});
        sp_ = sp;
        uint8_t* m = machine_.memory();
        m[lo] = uint8_t(word);
        m[hi] = uint8_t(word >> 8);
    }
    // Puts the n words of `block` below SP as a call's pushed arguments lie: block[0] at the new
    // SP, block[n - 1] highest, as pushes of block[n - 1] down to block[0] one by one would.
    // `block` may be null when n is 0.
    void push_block(const uint16_t* block, size_t n) {
        const uint32_t bytes = uint32_t(2 * n);
        if (sp_ >= bytes && sp_ <= flat_stack_end_) [[likely]] { // no wrap: one copy
            sp_ = uint16_t(sp_ - bytes);
            store_words(stack_ + sp_, block, n);
            return;
        }
        for (size_t i = n; i-- > 0;)
            push(block[i]);
    }
    void push(FarPtr p); // segment word, then offset word
    uint16_t ss() const { return host_segment_; }
    uint16_t sp() const { return sp_; }
    void set_sp(uint16_t sp) { sp_ = sp; }
    uint16_t stack_top() const { return stack_top_; }

    // Calls.
    CallResult far_call(uint16_t segment, uint16_t offset);
    CallResult call_offset(uint16_t offset, std::initializer_list<Arg> args = {});
    CallResult call(int entry, std::initializer_list<Arg> args = {});
    CallResult call(int entry, const std::vector<Arg>& args);
    Handshake init_driver(uint16_t host_tag, uint16_t color_count = 0);
    // The offset EntryTable word `entry` holds in the loaded image (0 <= entry < kEntryCount).
    uint16_t entry_offset(int entry) const;
    // The number of the entry called `name`, or -1.
    static int entry_number(std::string_view name);

    // The guard of this Session's calls, or nullptr when it runs without one (always without
    // one when an engine runs the calls).
    WriteGuard* write_guard() { return guard_.get(); }
    void set_write_guard(bool on);

    // The machine's outputs.
    const uint8_t* plane(unsigned k) const { return pc98::plane(machine_.platform(), k); }
    const std::string& console() const { return machine_.console(); }
    const std::vector<BiosCall>& bios_log() const { return machine_.bios_log(); }
    const std::vector<DosCall>& dos_log() const { return machine_.dos_log(); }
    const DisplayState& display() const { return machine_.display(); }

    // The return address the host's far calls push, and its four bytes on the stack (IP, then CS)
    // read as one little-endian value.
    static constexpr uint16_t kReturnCs = 0xF000, kReturnIp = 0x1234;
    static constexpr uint32_t kReturnAddress = uint32_t(kReturnCs) << 16 | kReturnIp;
    // Bytes of the host stack below the return address that a call may use before it is on a
    // stack of its own. An out-pointer into them, the return address or the arguments is refused.
    static constexpr uint16_t kCallFrameBelow = 64;

    // Why the far call to `offset`, with its arguments pushed, must not be made: an out-pointer
    // names the driver's own image (code, data, private stack), the call's own stack frame or
    // one of DOS's memory control blocks, or a pointer starts past the first megabyte. Empty
    // when it may.
    std::string out_pointer_misuse(uint16_t offset) const;

  private:
    std::string pointer_misuse(int entry) const;
    std::string no_entry(uint16_t segment, uint16_t offset) const;
    uint16_t push_return_address(); // returns SP at it
    bool pointers_allowed(int entry, CallResult& r);
    void run_watched(uint16_t segment, uint16_t offset, int entry, frame::FarCallRegs& regs,
                     CallResult& r);
    void wrong_return(uint16_t cs, uint16_t ip, CallResult& r) const;
    void run_in_place(unsigned slot, uint32_t frame_end, CallResult& r);
    void checked_call(uint16_t segment, uint16_t offset, unsigned slot, CallResult& r);
    CallResult push_and_call(uint16_t offset, const Arg* args, size_t count);
    uint32_t driver_bytes() const; // the driver's block, from its segment on
    bool is_mcb(uint16_t paragraph) const;

    Machine machine_;
    DriverState st_;
    std::shared_ptr<FarCallEngine> engine_;
    uint16_t host_segment_ = 0;
    uint8_t* stack_ = nullptr;    // offset 0 of the host stack's segment in the machine's memory
    uint32_t flat_stack_end_ = 0; // the stack's offsets below this lie in one run of memory
    // The same for the far calls that run the C++ procedures unwatched, 0 while an engine or the
    // write guard watches every call.
    uint32_t direct_stack_end_ = 0;
    uint16_t stack_top_ = 0;
    uint16_t sp_ = 0;
    size_t host_next_ = 0;     // next free paragraph of the host data area, from its start
    size_t host_limit_ = 0;    // paragraphs of the host data area
    uint32_t image_bytes_ = 0; // the image as loaded
    std::unique_ptr<WriteGuard> guard_;
};

} // namespace pc98::sim
