// The x86 engine: the real image on an emulated 386 (Unicorn, 16-bit mode). See x86_engine.h.
#include "harness/x86_engine.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string_view>
#include <thread>

#include "frame/image.h"
#include "harness/x86_cycles.h"
#include "pc98gfx/entries.h"
#include "target/state_layout.h"

#if defined(PC98_HAVE_UNICORN)
#include <unicorn/unicorn.h>
#endif

namespace pc98::sim {

namespace {

std::string image_path_for(const X86Options& o) {
    if (!o.image_path.empty()) return o.image_path;
    if (const char* env = std::getenv("PC98GFX_REAL_IMAGE"); env && *env) return env;
    return real_image_path();
}

uint16_t word_of(const std::vector<uint8_t>& im, uint32_t at) {
    return uint16_t(im[at] | im[at + 1] << 8);
}

// The StateLayout record as it lies in the image file, or null when the file has none.
bool layout_of(const std::vector<uint8_t>& im, target::StateLayout& out) {
    const uint32_t at =
        uint32_t(word_of(im, frame::kRelocations[0])) * 16 + target::kStateLayoutOffset;
    if (at + sizeof out > im.size()) return false;
    std::memcpy(&out, im.data() + at, sizeof out);
    return out.magic == target::kStateLayoutMagic && out.state_offset < im.size();
}

} // namespace

bool x86_options_for(std::string_view name, X86Options& options) {
    if (name != kX86EngineNames[0] && name != kX86EngineNames[1] && name != kX86EngineNames[2])
        return false;
    options.strict = name != kX86EngineNames[0];
    options.v86 = name == kX86EngineNames[2];
    return true;
}

// Found from the running program rather than a path fixed at build time, so that a moved build
// or an installed tool finds its image: the build puts the tool, the tests and pc98gfx.drv in one
// folder; an installation puts the image in share/pc98gfx beside bin.
std::string real_image_path() {
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    for (const char* rel : {"pc98gfx.drv", "../share/pc98gfx/pc98gfx.drv"}) {
        const std::filesystem::path p = (exe.parent_path() / rel).lexically_normal();
        if (std::filesystem::is_regular_file(p, ec)) return p.string();
    }
    return {};
}

std::vector<uint8_t> read_real_image(const X86Options& options, std::string* error) {
    auto fail = [&](std::string why) {
        if (error) *error = std::move(why);
        return std::vector<uint8_t>{};
    };
    const std::string path = image_path_for(options);
    if (path.empty())
        return fail("no real image pc98gfx.drv beside the program or in ../share/pc98gfx (give "
                    "one with --image FILE or PC98GFX_REAL_IMAGE)");
    std::ifstream in(path, std::ios::binary);
    if (!in) return fail("cannot read the real image " + path);
    std::vector<uint8_t> im((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (im.size() < frame::kInitDriverOffset || im.size() > 0x10000 || im[0] != 0xE9)
        return fail(path + " is no driver image");
    target::StateLayout layout;
    if (!layout_of(im, layout)) return fail(path + " carries no state layout record");
    return im;
}

#if defined(PC98_HAVE_UNICORN)

namespace {

std::string hex(uint32_t v, int digits) {
    char b[16];
    std::snprintf(b, sizeof b, "%0*X", digits, unsigned(v));
    return b;
}

constexpr uint32_t kStackMargin = 64;
constexpr uint32_t kReturnLinear = (uint32_t(Session::kReturnCs) << 4) + Session::kReturnIp;

// Canaries of the registers at the call; every upper half differs from its lower half.
struct Canaries {
    uint32_t eax = 0xA1A2A3A4, ebx = 0xB1B2B3B4, ecx = 0xC1C2C3C4, edx = 0xD1D2D3D4;
    uint32_t esi = 0x51525354, edi = 0xE1E2E3E4, ebp = 0xF1F2F3F4;
    uint16_t es = 0x0ACE, fs = 0x0F5E, gs = 0x065E;
};

// EFLAGS at every call: IF set, DF clear; in the virtual-8086 mode also VM and IOPL 3, as a
// memory manager that lets INT and CLI/STI through runs a DOS program.
constexpr uint32_t kRealFlags = 0x0202;
constexpr uint32_t kV86Flags = 0x00023202;

// Where the switch to virtual-8086 mode runs, in the machine's memory (the bytes there are put
// back afterwards): a ring-0 stub that sets CR0.PE and leaves by IRETD for a V86 frame, and the
// V86 address it returns to.
constexpr uint32_t kSwitchCode = 0x0600, kSwitchFrame = 0x0640, kSwitchTarget = 0x0680;
constexpr uint8_t kSwitchStub[] = {
    0x66, 0xB8, 0x11, 0x00, 0x00, 0x00, // mov eax, 11h (PE, ET)
    0x0F, 0x22, 0xC0,                   // mov cr0, eax
    0x66, 0xCF,                         // iretd
};

// In virtual-8086 mode every call starts at FFFF:0010, in a page of its own past the first
// megabyte, that loads SS and jumps to the entry: SS written from outside would take the CPU
// back to privilege level 0 (as the emulator loads a segment register for a write), while a
// MOV SS in V86 code keeps level 3. The call's SS and entry address lie after the code.
constexpr uint16_t kStartSegment = 0xFFFF, kStartOffset = 0x0010;
constexpr uint32_t kStartLinear = (uint32_t(kStartSegment) << 4) + kStartOffset; // 100000h
constexpr uint32_t kStartData = kStartLinear + 0x20;                             // SS, IP, CS
constexpr uint8_t kStartCode[] = {
    0x2E, 0x8E, 0x16, 0x30, 0x00, // mov ss, [cs:0030h]
    0x2E, 0xFF, 0x2E, 0x32, 0x00, // jmp far [cs:0032h]
};

const char* exception_name(uint32_t n) {
    switch (n) {
    case 0:
        return "divide error";
    case 3:
        return "breakpoint (INT3 filler: a jump into no code)";
    case 5:
        return "bound range";
    case 6:
        return "invalid opcode";
    case 8:
        return "double fault";
    case 12:
        return "stack-segment fault";
    case 13:
        return "general protection fault";
    default:
        return "interrupt";
    }
}

struct Range {
    uint32_t begin = 0, end = 0; // linear, end exclusive
    bool write = false;
};

class X86Engine final : public FarCallEngine {
  public:
    X86Engine(const X86Options& o, std::vector<uint8_t> image)
        : options_(o), image_(std::move(image)) {
        layout_of(image_, layout_);
        if (o.count) executed_.assign(kAddressSpaceSize, false);
        if (o.count && o.profile) {
            profile_.instructions.assign(kAddressSpaceSize, 0);
            profile_.cycles.assign(kAddressSpaceSize, 0);
            clock_.attribute(&profile_.cycles);
        }
    }
    ~X86Engine() override {
        {
            std::lock_guard<std::mutex> lock(watch_mutex_);
            quit_ = true;
        }
        watch_wake_.notify_one();
        if (watch_.joinable()) watch_.join();
        if (uc_) uc_close(uc_);
    }

    void attach(Machine& m) override {
        m_ = &m;
        blocks_.clear();
        open_cpu();
    }

    // A new emulated CPU on the machine's memory, in real mode or, for the virtual-8086 mode,
    // switched into it. Also after a call that faulted: the CPU would take the next fault for
    // a second one while the first was being delivered (a double fault).
    void open_cpu() {
        if (!watch_.joinable()) watch_ = std::thread([this] { watch(); });
        if (uc_) uc_close(uc_);
        uc_ = nullptr;
        readable_.assign(kAddressSpaceSize / kPage, true); // mapped with every access allowed
        if (uc_open(UC_ARCH_X86, UC_MODE_16, &uc_) != UC_ERR_OK) {
            uc_ = nullptr;
            return;
        }
        uc_mem_map_ptr(uc_, 0, kAddressSpaceSize, UC_PROT_ALL, m_->memory());
        if (options_.v86) {
            uc_mem_map(uc_, kStartLinear, 0x1000, UC_PROT_ALL);
            uc_mem_write(uc_, kStartLinear, kStartCode, sizeof kStartCode);
            if (!enter_v86()) {
                uc_close(uc_);
                uc_ = nullptr;
                return;
            }
        }
        uc_hook h;
        uc_hook_add(uc_, &h, UC_HOOK_INTR, reinterpret_cast<void*>(&on_interrupt), this, 1, 0);
        uc_hook_add(uc_, &h, UC_HOOK_MEM_INVALID, reinterpret_cast<void*>(&on_invalid), this, 1, 0);
        // The host's return address ends the call (also where uc_emu_start's own stop address
        // is not honoured, as with memory hooks).
        uc_hook_add(uc_, &h, UC_HOOK_CODE, reinterpret_cast<void*>(&on_return), this, kReturnLinear,
                    kReturnLinear);
        if (options_.strict)
            uc_hook_add(uc_, &h, UC_HOOK_MEM_WRITE, reinterpret_cast<void*>(&on_access), this, 1,
                        0);
        if (options_.count)
            uc_hook_add(uc_, &h, UC_HOOK_CODE, reinterpret_cast<void*>(&on_instruction), this, 1,
                        0);
    }

    // Runs the switch stub from real mode: CR0 = 11h, then IRETD with EFLAGS.VM and IOPL 3 to a
    // V86 address. True when the CPU arrived there in virtual-8086 mode.
    bool enter_v86() {
        uint8_t* mem = m_->memory();
        uint8_t saved[kSwitchTarget + 2 - kSwitchCode];
        std::memcpy(saved, mem + kSwitchCode, sizeof saved);
        std::memcpy(mem + kSwitchCode, kSwitchStub, sizeof kSwitchStub);
        // The IRETD frame: EIP, CS, EFLAGS, ESP, SS, ES, DS, FS, GS.
        const uint32_t frame[9] = {kSwitchTarget, 0, kV86Flags, kSwitchFrame, 0, 0, 0, 0, 0};
        std::memcpy(mem + kSwitchFrame, frame, sizeof frame);
        mem[kSwitchTarget] = 0xEB, mem[kSwitchTarget + 1] = 0xFE; // jmp $ (not run)
        set_reg(UC_X86_REG_CS, 0);
        set_reg(UC_X86_REG_SS, 0);
        set_reg(UC_X86_REG_ESP, kSwitchFrame);
        set_reg(UC_X86_REG_EFLAGS, 0x0002);
        const uc_err err = uc_emu_start(uc_, kSwitchCode, kSwitchTarget, 1'000'000, 0);
        std::memcpy(mem + kSwitchCode, saved, sizeof saved);
        return err == UC_ERR_OK && reg(UC_X86_REG_IP) == kSwitchTarget &&
               (reg(UC_X86_REG_EFLAGS) & 0x00020000) != 0 && (reg(UC_X86_REG_CR0) & 1) != 0;
    }

    const std::vector<uint8_t>& image() const override { return image_; }
    std::vector<uint16_t> relocations() const override {
        return {std::begin(frame::kRelocations), std::end(frame::kRelocations)};
    }

    bool far_call(uint16_t cs, uint16_t offset, frame::FarCallRegs& regs,
                  std::string& error) override;
    void read_state(uint16_t cs, DriverState& st) const override;

    bool counts() const { return options_.count; }
    const X86CallCost& last_cost() const { return cost_; }
    bool take_profile(X86Profile& p) {
        if (profile_.instructions.empty()) return false;
        p = profile_;
        std::fill(profile_.instructions.begin(), profile_.instructions.end(), 0);
        std::fill(profile_.cycles.begin(), profile_.cycles.end(), 0);
        return true;
    }
    uint64_t take_code_bytes() {
        const uint64_t n = code_bytes_;
        if (n) executed_.assign(executed_.size(), false);
        code_bytes_ = 0;
        return n;
    }

  private:
    static void on_instruction(uc_engine* uc, uint64_t address, uint32_t size, void* user);
    static void on_interrupt(uc_engine* uc, uint32_t intno, void* user);
    static void on_return(uc_engine* uc, uint64_t address, uint32_t size, void* user) {
        (void)address, (void)size;
        uc_emu_stop(uc);
        (void)user;
    }
    static bool on_invalid(uc_engine* uc, uc_mem_type type, uint64_t address, int size,
                           int64_t value, void* user);
    static void on_access(uc_engine* uc, uc_mem_type type, uint64_t address, int size,
                          int64_t value, void* user);

    uint32_t reg(int id) const {
        uint32_t v = 0;
        uc_reg_read(uc_, id, &v);
        return v;
    }
    void set_reg(int id, uint32_t v) { uc_reg_write(uc_, id, &v); }
    void stop(std::string why) {
        if (fault_.empty()) fault_ = std::move(why);
        uc_emu_stop(uc_);
    }
    // CS:IP of the instruction being run. Inside a hook Unicorn 2.0 reports EIP in 16-bit mode
    // as the linear address; it is taken back to the offset.
    std::string where() const {
        const uint32_t cs = reg(UC_X86_REG_CS);
        uint32_t ip = reg(UC_X86_REG_EIP);
        if (ip > 0xFFFF && ip >= cs << 4) ip -= cs << 4;
        return hex(cs, 4) + ":" + hex(ip & 0xFFFF, 4);
    }
    void serve(uint8_t vector);
    void allow(uint32_t begin, uint32_t end, bool write) {
        if (begin >= kAddressSpaceSize) return;
        if (end > kAddressSpaceSize) {
            allowed_.push_back({0, end - kAddressSpaceSize, write});
            end = kAddressSpaceSize;
        }
        allowed_.push_back({begin, end, write});
    }
    void plan_strict(uint16_t cs, const frame::FarCallRegs& regs, int entry);
    // Reads are checked by page: every 4 KiB page that no allowed range touches is unmapped for
    // the call. (Unicorn 2.0 cannot hook reads in 16-bit mode without breaking far returns, which
    // then resume at a wrong IP; writes are hooked and checked byte by byte.)
    // Only the pages whose protection changes since the last call are protected anew: most calls
    // touch the regions the last one did.
    void protect_pages() {
        constexpr uint32_t kPages = kAddressSpaceSize / kPage;
        std::vector<bool> readable(kPages, false);
        for (const Range& r : allowed_)
            for (uint32_t p = r.begin / kPage; p < kPages && p * kPage < r.end; ++p)
                readable[p] = true;
        for (uint32_t p = 0; p < kPages;) {
            uint32_t q = p;
            while (q < kPages && readable[q] == readable[p] && readable_[q] != readable[q])
                ++q;
            if (q == p) {
                ++p;
                continue;
            }
            uc_mem_protect(uc_, uint64_t(p) * kPage, uint64_t(q - p) * kPage,
                           readable[p] ? UC_PROT_ALL : UC_PROT_NONE);
            p = q;
        }
        readable_ = std::move(readable);
    }

    // The watchdog: a thread of the engine's own that stops a call running past the timeout.
    // (uc_emu_start's own timeout starts and joins a thread per call, and the join waits for that
    // thread's next wake-up: most of a short call's time.) It looks every quarter of the timeout,
    // at most every 50 ms; a call marks itself running while the CPU runs.
    void watch() {
        const auto step = std::chrono::microseconds(
            std::min<uint64_t>(std::max<uint64_t>(options_.timeout_us / 4, 1000), 50'000));
        std::unique_lock<std::mutex> lock(watch_mutex_);
        while (!quit_) {
            watch_wake_.wait_for(lock, step);
            if (running_ && std::chrono::steady_clock::now() >= deadline_) {
                running_ = false;
                uc_emu_stop(uc_);
            }
        }
    }
    void run_watched(uint64_t begin, uint64_t until) {
        {
            std::lock_guard<std::mutex> lock(watch_mutex_);
            deadline_ =
                std::chrono::steady_clock::now() + std::chrono::microseconds(options_.timeout_us);
            running_ = true;
        }
        run_error_ = uc_emu_start(uc_, begin, until, 0, 0);
        std::lock_guard<std::mutex> lock(watch_mutex_);
        running_ = false;
    }
    uint32_t state_linear(uint16_t cs) const { return (uint32_t(cs) << 4) + layout_.state_offset; }

    static constexpr uint32_t kPage = 0x1000;

    X86Options options_;
    std::vector<uint8_t> image_;
    target::StateLayout layout_{};
    Machine* m_ = nullptr;
    uc_engine* uc_ = nullptr;
    std::string fault_;
    bool reopen_ = false; // the last call faulted: a new CPU for the next
    std::vector<Range> allowed_;
    std::vector<std::pair<uint16_t, uint16_t>> blocks_; // DOS blocks the driver holds
    X86CallCost cost_;
    std::vector<bool> readable_; // per page: what the emulated CPU may read now
    std::thread watch_;
    std::mutex watch_mutex_;
    std::condition_variable watch_wake_;
    bool quit_ = false, running_ = false;
    std::chrono::steady_clock::time_point deadline_;
    uc_err run_error_ = UC_ERR_OK;
    uint64_t last_address_ = ~0ull; // of the instruction counted last
    Clock386 clock_;                // the 80386 clocks of the counted instructions
    std::vector<bool> executed_;    // counting: per byte of the megabyte, run as code
    uint64_t code_bytes_ = 0;       // bytes of executed_ set since take_code_bytes
    X86Profile profile_;            // X86Options::profile: per address since take_profile

    // The registers and memory the clock estimate reads before an instruction runs.
    class ClockCpu final : public Cpu386 {
      public:
        explicit ClockCpu(X86Engine& e) : e_(e) {}
        uint32_t gpr(int number) override {
            static constexpr int kGprs[] = {UC_X86_REG_EAX, UC_X86_REG_ECX, UC_X86_REG_EDX,
                                            UC_X86_REG_EBX, UC_X86_REG_ESP, UC_X86_REG_EBP,
                                            UC_X86_REG_ESI, UC_X86_REG_EDI};
            return e_.reg(kGprs[number & 7]);
        }
        uint16_t sreg(int number) override {
            static constexpr int kSegments[] = {UC_X86_REG_ES, UC_X86_REG_CS, UC_X86_REG_SS,
                                                UC_X86_REG_DS, UC_X86_REG_FS, UC_X86_REG_GS};
            return uint16_t(e_.reg(kSegments[number % 6]));
        }
        uint32_t load(uint32_t linear, int bytes) override {
            uint32_t v = 0;
            for (int i = 0; i < bytes; ++i)
                v |= uint32_t(e_.m_->memory()[(linear + uint32_t(i)) % kAddressSpaceSize])
                     << (8 * i);
            return v;
        }

      private:
        X86Engine& e_;
    } clock_cpu_{*this};
};

// The emulated CPU reports a repeated string instruction once per repetition, at the same
// address: it is counted at its first.
bool repeats(const uint8_t* mem, uint64_t address, uint32_t size) {
    for (uint32_t i = 0; i < size && address + i < kAddressSpaceSize; ++i) {
        const uint8_t b = mem[address + i];
        if (b == 0xF2 || b == 0xF3) return true;
        const bool prefix = b == 0x26 || b == 0x2E || b == 0x36 || b == 0x3E || b == 0x64 ||
                            b == 0x65 || b == 0x66 || b == 0x67 || b == 0xF0;
        if (!prefix) return false;
    }
    return false;
}

void X86Engine::on_instruction(uc_engine*, uint64_t address, uint32_t size, void* user) {
    auto& e = *static_cast<X86Engine*>(user);
    // The host's return address, where the call ends, and the virtual-8086 start code past the
    // first megabyte are the engine's, not the driver's.
    if (address == kReturnLinear || address >= kAddressSpaceSize) return;
    const bool again = address == e.last_address_ && repeats(e.m_->memory(), address, size);
    e.last_address_ = address;
    if (!again) ++e.cost_.instructions;
    if (address + size > kAddressSpaceSize) return;
    if (!again && !e.profile_.instructions.empty()) ++e.profile_.instructions[address];
    e.clock_.step(uint32_t(address), e.m_->memory() + address, size, e.clock_cpu_);
    for (uint64_t a = address; a < address + size; ++a)
        if (!e.executed_[a]) e.executed_[a] = true, ++e.code_bytes_;
}

void X86Engine::on_interrupt(uc_engine*, uint32_t intno, void* user) {
    auto& e = *static_cast<X86Engine*>(user);
    if (intno == 0x21 || intno == 0x18) {
        e.serve(uint8_t(intno));
        return;
    }
    std::string why =
        std::string(exception_name(intno)) + " (vector " + hex(intno, 2) + "h) at " + e.where();
    if (intno == 13 && e.options_.v86)
        why += " (in virtual-8086 mode: a privileged or protected-mode instruction)";
    e.stop(why);
}

bool X86Engine::on_invalid(uc_engine*, uc_mem_type type, uint64_t address, int size, int64_t,
                           void* user) {
    auto& e = *static_cast<X86Engine*>(user);
    const char* what = type == UC_MEM_WRITE_UNMAPPED || type == UC_MEM_WRITE_PROT   ? "write"
                       : type == UC_MEM_FETCH_UNMAPPED || type == UC_MEM_FETCH_PROT ? "code fetch"
                                                                                    : "read";
    const bool in_megabyte = address < kAddressSpaceSize;
    e.stop(std::string(in_megabyte ? "stray " : "") + what + " of " + std::to_string(size) +
           " bytes at linear " + hex(uint32_t(address), 5) +
           (in_megabyte ? ", in a page the call may not touch," : ", outside the first megabyte,") +
           " at " + e.where());
    return false;
}

void X86Engine::on_access(uc_engine*, uc_mem_type type, uint64_t address, int size, int64_t,
                          void* user) {
    auto& e = *static_cast<X86Engine*>(user);
    const bool write = type == UC_MEM_WRITE;
    const uint32_t begin = uint32_t(address);
    // The offset within its segment: below 64 KiB from the base of one of the data segment
    // registers, else an offset no real-mode segment limit admits.
    bool in_limit = false;
    for (int s : {UC_X86_REG_DS, UC_X86_REG_ES, UC_X86_REG_SS, UC_X86_REG_FS, UC_X86_REG_GS})
        if (((begin - (e.reg(s) << 4)) & 0xFFFFFu) + uint32_t(size) <= 0x10000u) in_limit = true;
    if (!in_limit) {
        e.stop("write of " + std::to_string(size) + " bytes at linear " + hex(begin, 5) +
               " through an offset of 64 KiB or more (past a real-mode segment limit) at " +
               e.where());
        return;
    }
    for (uint32_t a = begin; a < begin + uint32_t(size); ++a) {
        bool ok = false;
        for (const Range& r : e.allowed_)
            if (a >= r.begin && a < r.end && (r.write || !write)) {
                ok = true;
                break;
            }
        if (!ok) {
            e.stop(std::string("stray ") + (write ? "write" : "read") + " of " +
                   std::to_string(size) + " bytes at linear " + hex(begin, 5) + " at " + e.where());
            return;
        }
    }
}

// INT 21h and INT 18h: the machine's own services, with the registers of the emulated CPU.
void X86Engine::serve(uint8_t vector) {
    Regs r;
    r.ax = uint16_t(reg(UC_X86_REG_AX));
    r.bx = uint16_t(reg(UC_X86_REG_BX));
    r.cx = uint16_t(reg(UC_X86_REG_CX));
    r.dx = uint16_t(reg(UC_X86_REG_DX));
    r.si = uint16_t(reg(UC_X86_REG_SI));
    r.di = uint16_t(reg(UC_X86_REG_DI));
    r.ds = uint16_t(reg(UC_X86_REG_DS));
    r.es = uint16_t(reg(UC_X86_REG_ES));
    const Regs in = r;
    if (vector == 0x21)
        m_->dos(r);
    else
        m_->bios(r);
    if (vector == 0x21 && !r.carry) {
        const uint8_t function = uint8_t(in.ax >> 8);
        if (function == 0x48) {
            blocks_.push_back({r.ax, in.bx});
            if (options_.strict) {
                allow(uint32_t(r.ax) << 4, (uint32_t(r.ax) + in.bx) << 4, true);
                protect_pages();
            }
        } else if (function == 0x49) {
            for (size_t i = 0; i < blocks_.size(); ++i)
                if (blocks_[i].first == in.es) {
                    blocks_.erase(blocks_.begin() + long(i));
                    break;
                }
        }
    }
    set_reg(UC_X86_REG_AX, r.ax);
    set_reg(UC_X86_REG_BX, r.bx);
    set_reg(UC_X86_REG_CX, r.cx);
    set_reg(UC_X86_REG_DX, r.dx);
    set_reg(UC_X86_REG_SI, r.si);
    set_reg(UC_X86_REG_DI, r.di);
    set_reg(UC_X86_REG_DS, r.ds);
    set_reg(UC_X86_REG_ES, r.es);
    uint32_t flags = reg(UC_X86_REG_EFLAGS);
    flags = r.carry ? flags | 1u : flags & ~1u;
    set_reg(UC_X86_REG_EFLAGS, flags);
}

void X86Engine::plan_strict(uint16_t cs, const frame::FarCallRegs& regs, int entry) {
    allowed_.clear();
    // The call's regions from its contract, with the blocks this engine saw the driver take.
    CallFacts call;
    read_stacked_pointers(m_->platform(), entry, {regs.sp, regs.ss}, call);
    call.code_segment = cs;
    call.data_segment =
        uint16_t(cs + (image_[frame::kRelocations[0]] | image_[frame::kRelocations[0] + 1] << 8));
    call.image_bytes = uint32_t(image_.size());
    for (const auto& [seg, paragraphs] : blocks_)
        call.blocks.push_back({uint32_t(seg) << 4, (uint32_t(seg) + paragraphs) << 4});
    std::vector<AllowedRegion> regions;
    allowed_regions(call, regions);
    for (const AllowedRegion& r : regions)
        allow(r.range.begin, r.range.end, r.write);
    allow(kReturnLinear, kReturnLinear + 1, false); // where the call ends
    protect_pages();
}

bool X86Engine::far_call(uint16_t cs, uint16_t offset, frame::FarCallRegs& regs,
                         std::string& error) {
    if (reopen_ && m_) open_cpu();
    reopen_ = false;
    if (!uc_) {
        error = options_.v86 ? "the emulated CPU could not be started in virtual-8086 mode"
                             : "the emulated CPU could not be started";
        return false;
    }
    int number = -1;
    const bool init = frame::far_call_target(offset, &number) == frame::FarCallTarget::InitDriver;
    const uint16_t arg_bytes = init ? 4 : kEntryInfo[number].arg_bytes;

    const Platform& p = m_->platform();
    const uint16_t ret_ip = far_read16(p, {regs.sp, regs.ss});
    const uint16_t ret_cs = far_read16(p, {uint16_t(regs.sp + 2), regs.ss});
    const int entry = init ? kInitDriverEntry : number;
    if (options_.strict) plan_strict(cs, regs, entry);

    const Canaries c;
    const uint16_t host_ds = regs.ss;
    set_reg(UC_X86_REG_EAX, c.eax);
    set_reg(UC_X86_REG_EBX, c.ebx);
    set_reg(UC_X86_REG_ECX, c.ecx);
    set_reg(UC_X86_REG_EDX, c.edx);
    set_reg(UC_X86_REG_ESI, c.esi);
    set_reg(UC_X86_REG_EDI, c.edi);
    set_reg(UC_X86_REG_EBP, c.ebp);
    set_reg(UC_X86_REG_DS, host_ds);
    set_reg(UC_X86_REG_ES, c.es);
    set_reg(UC_X86_REG_FS, c.fs);
    set_reg(UC_X86_REG_GS, c.gs);
    set_reg(UC_X86_REG_ESP, regs.sp);
    uint64_t begin = (uint64_t(cs) << 4) + offset;
    if (options_.v86) {
        const uint16_t start[3] = {regs.ss, offset, cs};
        uc_mem_write(uc_, kStartData, start, sizeof start);
        set_reg(UC_X86_REG_EFLAGS, kV86Flags);
        set_reg(UC_X86_REG_CS, kStartSegment);
        set_reg(UC_X86_REG_EIP, kStartOffset);
        begin = kStartLinear;
    } else {
        set_reg(UC_X86_REG_SS, regs.ss);
        set_reg(UC_X86_REG_EFLAGS, kRealFlags);
        set_reg(UC_X86_REG_CS, cs);
        set_reg(UC_X86_REG_EIP, offset);
    }

    fault_.clear();
    cost_ = {};
    last_address_ = ~0ull;
    clock_.begin();
    profile_.code_segment = cs;
    run_watched(begin, (uint64_t(ret_cs) << 4) + ret_ip);
    if (options_.count && clock_.available()) {
        // The return's refill: the host's instruction it returns to.
        const uint32_t back = (uint32_t(ret_cs) << 4) + ret_ip;
        if (back + 15 <= kAddressSpaceSize) clock_.finish(m_->memory() + back, 15);
        cost_.timed = true;
        cost_.cycles = clock_.clocks();
        cost_.untimed = clock_.untimed();
    }
    const uc_err err = run_error_;
    const uint32_t pc = (reg(UC_X86_REG_CS) << 4) + reg(UC_X86_REG_IP);
    const std::string name = init ? "init_driver" : kEntryInfo[number].name;
    if (!fault_.empty()) {
        error = name + ": " + fault_;
        reopen_ = true;
        return false;
    }
    if (err != UC_ERR_OK) {
        error = name + ": the emulated CPU stopped at " + where() + ": " + uc_strerror(err);
        return false;
    }
    if (pc != (uint32_t(ret_cs) << 4) + ret_ip) {
        error = name + ": still running at " + where() + " after " +
                std::to_string(options_.timeout_us / 1000) + " ms";
        return false;
    }

    // The convention: SP past the return address and the arguments, registers kept, DF clear.
    std::string broken;
    auto check = [&](const char* what, uint32_t want, uint32_t got, int digits) {
        if (want != got)
            broken += std::string(" ") + what + " " + hex(got, digits) + " (was " +
                      hex(want, digits) + ")";
    };
    check("SS", regs.ss, reg(UC_X86_REG_SS), 4);
    check("SP", uint16_t(regs.sp + 4 + arg_bytes), reg(UC_X86_REG_SP), 4);
    check("DS", host_ds, reg(UC_X86_REG_DS), 4);
    check("ESI", c.esi, reg(UC_X86_REG_ESI), 8);
    check("EBP", c.ebp, reg(UC_X86_REG_EBP), 8);
    const uint8_t may_change = entry_contract(entry).flags;
    if (!(may_change & kMayChangeBx)) check("EBX", c.ebx, reg(UC_X86_REG_EBX), 8);
    if (!(may_change & kMayChangeCxDi)) {
        check("ECX", c.ecx, reg(UC_X86_REG_ECX), 8);
        check("EDI", c.edi, reg(UC_X86_REG_EDI), 8);
    }
    if (reg(UC_X86_REG_EFLAGS) & 0x400) broken += " DF set";
    // The bottom of the private stack stays untouched (it is zero in the image) while the
    // deepest call keeps a margin.
    const uint8_t* stack = m_->memory() + (uint32_t(cs) << 4) + layout_.stack_bottom;
    for (uint32_t i = 0; i < kStackMargin; ++i)
        if (stack[i] != 0) {
            broken += " the private stack came within " + std::to_string(kStackMargin) +
                      " bytes of its end";
            break;
        }
    if (!broken.empty()) {
        error = name + " broke the calling convention:" + broken;
        return false;
    }
    regs.ax = uint16_t(reg(UC_X86_REG_AX));
    regs.dx = uint16_t(reg(UC_X86_REG_DX));
    regs.sp = uint16_t(reg(UC_X86_REG_SP));
    regs.ip = ret_ip;
    regs.cs = ret_cs;
    return true;
}

void X86Engine::read_state(uint16_t cs, DriverState& st) const {
    if (!m_) return;
    // The data lies alike in both builds: one block.
    std::memcpy(static_cast<void*>(&st), m_->memory() + state_linear(cs), kStateDataBytes);
    st.writers = st.WriteMode == WriteModeId::Xor ? &kXorWriters : &kOrWriters;
}

} // namespace

bool x86_engine_available() {
    return true;
}

bool x86_last_call_cost(const FarCallEngine& engine, X86CallCost& cost) {
    const auto* e = dynamic_cast<const X86Engine*>(&engine);
    if (!e || !e->counts()) return false;
    cost = e->last_cost();
    return true;
}

bool x86_take_profile(FarCallEngine& engine, X86Profile& profile) {
    auto* e = dynamic_cast<X86Engine*>(&engine);
    return e && e->take_profile(profile);
}

uint64_t x86_take_code_bytes(FarCallEngine& engine) {
    auto* e = dynamic_cast<X86Engine*>(&engine);
    return e && e->counts() ? e->take_code_bytes() : 0;
}

std::shared_ptr<FarCallEngine> make_x86_engine(const X86Options& options, std::string* error) {
    std::vector<uint8_t> image = read_real_image(options, error);
    if (image.empty()) return nullptr;
    target::StateLayout layout;
    layout_of(image, layout);
    if (layout.data_bytes != kStateDataBytes) {
        if (error)
            *error = "the real image's DriverState differs from this build's: rebuild the image";
        return nullptr;
    }
    return std::make_shared<X86Engine>(options, std::move(image));
}

#else // no Unicorn

bool x86_engine_available() {
    return false;
}

bool x86_last_call_cost(const FarCallEngine&, X86CallCost&) {
    return false;
}

uint64_t x86_take_code_bytes(FarCallEngine&) {
    return 0;
}

bool x86_take_profile(FarCallEngine&, X86Profile&) {
    return false;
}

std::shared_ptr<FarCallEngine> make_x86_engine(const X86Options&, std::string* error) {
    if (error) *error = "this build has no emulated CPU (libunicorn was not found)";
    return nullptr;
}

#endif

} // namespace pc98::sim
