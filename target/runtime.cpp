// The C++ side of the real image: the one DriverState and the Platform behind it, and the
// procedure that the entry code of target/entry.asm calls for every far call.
//
// The Platform of the real image holds no memory pointer: the accessors of pc98gfx/platform.h
// reach the planes, text memory, the DOS blocks and host far pointers through GS with 16-bit
// offsets, and the driver's own data through DS = the image. DOS and the BIOS are the
// software interrupts themselves.
//
// Also here: the few library routines that the compiler emits calls to (memset, memcpy,
// memmove, memcmp, 64-bit division), and the state layout record with which an emulator finds the
// DriverState.
#include <cstddef>
#include <cstdint>

#include "frame/far_call.h"
#include "frame/image.h"
#include "pc98gfx/entries.h"
#include "raster/writers.h"
#include "target/state_layout.h"

namespace {

using pc98::DriverState;
using pc98::Platform;
using pc98::Regs;

static_assert(offsetof(Regs, ax) == 0 && offsetof(Regs, bx) == 2 && offsetof(Regs, cx) == 4 &&
                  offsetof(Regs, dx) == 6 && offsetof(Regs, si) == 8 && offsetof(Regs, di) == 10 &&
                  offsetof(Regs, ds) == 12 && offsetof(Regs, es) == 14 &&
                  offsetof(Regs, carry) == 16 && sizeof(bool) == 1,
              "the Regs record as target/entry.asm reads and writes it");

extern "C" char pc98_stack_bottom[], pc98_stack_top[];                // target/driver.ld
extern "C" __attribute__((regparm(0))) void pc98_real_int21(Regs* r); // target/entry.asm
extern "C" __attribute__((regparm(0))) void pc98_real_int18(Regs* r);

void int21(Platform&, Regs& r) {
    pc98_real_int21(&r);
}
void int18(Platform&, Regs& r) {
    pc98_real_int18(&r);
}
void set_interrupts(Platform&, bool enabled) {
    if (enabled)
        asm volatile("sti" ::: "memory");
    else
        asm volatile("cli" ::: "memory");
}

constinit Platform g_platform{&int21, &int18, &set_interrupts, nullptr};
} // namespace

// The image's one DriverState; its WriteMode is the value of the writers' one body
// (raster/writers.h).
namespace pc98 {
constinit DriverState real_image_state{&g_platform};
} // namespace pc98

// Where an emulator finds the DriverState (target/state_layout.h).
extern "C" __attribute__((section(".state_layout"), used))
const pc98::target::StateLayout pc98_state_layout = {
    pc98::target::kStateLayoutMagic,
    uint16_t(pc98::kStateDataBytes),
    uint16_t(sizeof(DriverState)),
    0,
    uint32_t(reinterpret_cast<uintptr_t>(&pc98::real_image_state)),
    uint32_t(reinterpret_cast<uintptr_t>(pc98_stack_bottom)),
    uint32_t(reinterpret_cast<uintptr_t>(pc98_stack_top))};

// One far call: `index` is the entry number + 1 (0 for init_driver), the arguments are in
// pc98_real_args (frame/far_call.h). Returns DX:AX as the entry leaves them.
extern "C" __attribute__((regparm(1))) uint32_t pc98_real_call(uint16_t index) {
    uint16_t cs;
    asm("movw %%cs, %0" : "=r"(cs));
    pc98::frame::bind_image(pc98::real_image_state, cs);
    return pc98::frame::kRealThunks[index]();
}

// The library routines the compiler may call for copies and clears of records.
extern "C" {
void* memset(void* d, int c, size_t n) {
    auto* p = static_cast<unsigned char*>(d);
    while (n--)
        *p++ = static_cast<unsigned char>(c);
    return d;
}
void* memcpy(void* d, const void* s, size_t n) {
    auto* p = static_cast<unsigned char*>(d);
    const auto* q = static_cast<const unsigned char*>(s);
    while (n--)
        *p++ = *q++;
    return d;
}
void* memmove(void* d, const void* s, size_t n) {
    auto* p = static_cast<unsigned char*>(d);
    const auto* q = static_cast<const unsigned char*>(s);
    if (p < q) {
        while (n--)
            *p++ = *q++;
    } else {
        while (n--)
            p[n] = q[n];
    }
    return d;
}
// 64-bit division, which the 386 does not have: binary long division. The 32-bit libgcc cannot
// stand in, as its code is not assembled for a 16-bit code segment. A zero divisor gives 0 and
// the dividend as remainder rather than a trap.
uint64_t __udivmoddi4(uint64_t n, uint64_t d, uint64_t* rem) {
    uint64_t q = 0, r = 0;
    if (d != 0) {
        for (int bit = 63; bit >= 0; --bit) {
            r = r << 1 | (n >> bit & 1);
            if (r >= d) {
                r -= d;
                q |= uint64_t(1) << bit;
            }
        }
    } else {
        r = n;
    }
    if (rem) *rem = r;
    return q;
}
uint64_t __udivdi3(uint64_t n, uint64_t d) {
    return __udivmoddi4(n, d, nullptr);
}
uint64_t __umoddi3(uint64_t n, uint64_t d) {
    uint64_t r;
    __udivmoddi4(n, d, &r);
    return r;
}
// Signed: quotient truncated toward zero, remainder with the dividend's sign.
int64_t __divdi3(int64_t n, int64_t d) {
    const uint64_t un = n < 0 ? 0 - uint64_t(n) : uint64_t(n);
    const uint64_t ud = d < 0 ? 0 - uint64_t(d) : uint64_t(d);
    const uint64_t q = __udivmoddi4(un, ud, nullptr);
    return int64_t((n < 0) != (d < 0) ? 0 - q : q);
}
int64_t __moddi3(int64_t n, int64_t d) {
    const uint64_t un = n < 0 ? 0 - uint64_t(n) : uint64_t(n);
    const uint64_t ud = d < 0 ? 0 - uint64_t(d) : uint64_t(d);
    uint64_t r;
    __udivmoddi4(un, ud, &r);
    return int64_t(n < 0 ? 0 - r : r);
}

int memcmp(const void* a, const void* b, size_t n) {
    const auto* p = static_cast<const unsigned char*>(a);
    const auto* q = static_cast<const unsigned char*>(b);
    for (; n; --n, ++p, ++q)
        if (*p != *q) return *p < *q ? -1 : 1;
    return 0;
}
}
