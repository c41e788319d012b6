// WriteGuard: checks that an entry call writes only where that call may write.
//
// The driver may write the three plane windows, the text memory (only open_display and
// close_display), the ScaleTable and WorkBuffer blocks it holds, its own image data, and the exact
// out-areas of the current call: the work_segment word and the status byte of open_display and
// alloc_buffers, the two words of get_screen_extent, the 6-byte BandDescriptor of capture_band,
// and of init_driver's 10-byte HostBlock the words it writes (all but host_tag), and for a far
// call its frame on the host stack. DOS memory control blocks change only inside the DOS
// services. Everything else of the 1 MiB must be as it was when the call began. The regions come
// from allowed_regions, which the strict x86 engine uses as well.
//
// The guard compares instead of hooking the writers: begin() takes a copy of the whole address
// space, end() compares every byte outside the allowed regions with it. While a call runs, the
// driver's Platform is replaced by one that passes every DOS call through the guard: before the
// call the memory is compared (the driver's own writes so far), after it the arena with its MCBs
// is copied again (the changes DOS made). The guard also follows the blocks the driver takes and
// frees through DOS and reports a free of a block it does not hold (a second free, or a free of a
// block that was never its own).
//
// A work meter, when one is set, bounds the work of each call: the guard reads the meter before
// and after and reports a call whose work exceeds the budget. The fuzz targets count the executed
// code regions of the driver core; nothing in the plain build measures work.
//
// A Session (harness/session.h) runs every far call under its guard when it has one. Sessions
// get a guard when enabled_by_default() is set at their construction (the test binary and the
// fuzz targets set it; the host tool does not, so its calls cost nothing). Every finding is
// passed to the handler (set_handler: the tests add a test failure, the fuzz targets abort) and
// makes the call's CallResult not ok.
//
//   sim::WriteGuard g(machine);
//   FarPtr outs[] = {extent_x, extent_y};
//   g.begin(st, 6, outs, 2);
//   pc98::get_screen_extent(st, extent_x, extent_y);
//   std::string report = g.end(st); // empty when every write was allowed
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "pc98gfx/driver_state.h"
#include "pc98gfx/entries.h"
#include "platform/machine.h"

namespace pc98::sim {

inline constexpr int kInitDriverEntry = -1; // the entry number the guard uses for init_driver

// The call contract of `entry` (0..51 or kInitDriverEntry), from the entry list.
const EntryContract& entry_contract(int entry);

// The bytes from the k-th out-pointer of `entry` on that the call may write: 10 for the HostBlock,
// 6 for the BandDescriptor, 2 for a word, 1 for the status byte.
uint16_t out_area_bytes(int entry, size_t k);

// A range of linear addresses, end exclusive.
struct LinearRange {
    uint32_t begin, end;
};

// What the contract of `entry` lets one call write beyond the planes, the driver's data and its
// blocks: the bytes of its out-areas (the far pointers of its `o` arguments, in argument order)
// and, for the entries that clear the text screen, the text memory. Appended to `out`.
void contract_regions(int entry, const FarPtr* out_areas, size_t count,
                      std::vector<LinearRange>& out);

// One call as a checker sees it: the entry, its far pointer arguments, where the driver lies and
// what of its DOS blocks it may write, and the host stack at the call.
struct CallFacts {
    int entry = 0;                 // 0..51 or kInitDriverEntry
    std::vector<FarPtr> out_areas; // the `o` arguments (init_driver: the HostBlock), in order
    std::vector<FarPtr> data;      // the `d` arguments, in order
    uint16_t code_segment = 0, data_segment = 0;
    uint32_t image_bytes = 0;        // the loaded image, from the code segment on
    std::vector<LinearRange> blocks; // the parts of the driver's DOS blocks it may write
    bool far_call = false;           // made as a far call, with the return address at `stack`
    FarPtr stack{};                  // SS:SP at the return address
};

// A region one call may read, or read and write.
struct AllowedRegion {
    LinearRange range;
    bool write = false;
};

// Everything one call may touch, in one list for the write guard (which checks the writes) and
// the strict x86 engine (which checks reads too): the image's code to read and its data to
// write, the three plane windows, the given blocks, for a far call its frame on the host stack
// (the words the entry code saves below the return address, the return address and the
// arguments), each `d` argument's whole segment to read, and contract_regions. Regions that run
// past the first megabyte wrap to its start, as the addresses do. Appended to `out`.
void allowed_regions(const CallFacts& call, std::vector<AllowedRegion>& out);

// The far pointer arguments of a call of `entry` whose return address is at `stack`, read from
// the host stack (the last argument lies just above the return address; a far pointer is its
// offset word, then its segment word), into call.out_areas and call.data; sets call.entry,
// call.far_call and call.stack.
void read_stacked_pointers(const Platform& p, int entry, FarPtr stack, CallFacts& call);

class WriteGuard {
  public:
    explicit WriteGuard(Machine& machine);
    WriteGuard(const WriteGuard&) = delete;
    WriteGuard& operator=(const WriteGuard&) = delete;

    // Process-wide settings.
    static void set_enabled_by_default(bool on);
    static bool enabled_by_default();
    using Handler = void (*)(const std::string& report);
    static void set_handler(Handler handler); // nullptr: findings only go into the reports
    static Handler handler();
    // The meter returns a count that only grows; a call of entry n (kInitDriverEntry for
    // init_driver) may add at most budget(n) to it.
    using WorkMeter = uint64_t (*)();
    using WorkBudget = uint64_t (*)(int entry);
    static void set_work_meter(WorkMeter meter, WorkBudget budget);
    // The most work any guarded call took so far, in this process.
    static uint64_t most_work();

    // Starts a guarded call of `entry` (0..51, or kInitDriverEntry) whose out-pointer arguments
    // are `out_areas`, in argument order (for init_driver: the HostBlock).
    void begin(DriverState& st, int entry, const FarPtr* out_areas, size_t count);
    // The same for a far call at `offset` of the code segment, with the host's SS:SP at the
    // return address: the entry and its out-pointers are read from the stack. Returns false (and
    // starts nothing) when no entry starts at `offset`.
    bool begin_far_call(DriverState& st, uint16_t offset, uint16_t ss, uint16_t sp);
    // Ends the call: the report of every finding, empty when there is none. A non-empty report
    // also goes to the handler.
    std::string end(DriverState& st);
    bool active() const { return active_; }
    // Strict: only blocks this guard saw the driver take through DOS are the driver's. Otherwise
    // (the default) a block taken while no guard watched, or a buffer a test gave the driver,
    // counts when it lies inside an allocated block of the MCB chain.
    void set_strict(bool on);

    // The blocks the driver holds, as the guard saw them taken and freed through DOS.
    struct Block {
        uint16_t segment = 0;
        uint16_t paragraphs = 0;
    };
    const std::vector<Block>& held_blocks() const { return held_; }
    uint64_t calls() const { return calls_; }
    uint64_t last_work() const { return last_work_; }

  private:
    using Range = LinearRange;
    static void dos_thunk(Platform& p, Regs& r);
    static void bios_thunk(Platform& p, Regs& r);
    static void interrupts_thunk(Platform& p, bool on);
    void on_dos(Regs& r);
    void compare(const char* when);
    void allowed_ranges(std::vector<Range>& out) const;
    // Whether the driver holds `bytes` from offset 0 of `segment` as a block of its own.
    bool holds(uint16_t segment, uint32_t bytes) const;
    void add_finding(const std::string& text);

    Machine& machine_;
    std::vector<uint8_t> snapshot_;
    std::vector<Block> held_;
    std::vector<uint16_t> freed_; // freed by the driver and not taken again since
    Platform guarded_platform_{};
    Platform* saved_platform_ = nullptr;
    DriverState* st_ = nullptr;
    int entry_ = 0;
    CallFacts call_; // the call: its out-pointers, and for a far call its stack
    std::vector<std::string> findings_;
    size_t suppressed_ = 0; // findings beyond the ones listed
    bool active_ = false;
    bool strict_ = false;
    uint64_t calls_ = 0;
    uint64_t work_at_begin_ = 0;
    uint64_t last_work_ = 0;
};

} // namespace pc98::sim
