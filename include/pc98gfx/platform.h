// The one interface through which the driver reaches the machine.
//
// The driver core (frame/ to cursor/) sees DOS, the BIOS and video memory only through what this
// header offers: far pointers into the real-mode address space, the three graphics plane windows,
// the text memory, and the two software interrupts INT 21h (DOS) and INT 18h (CRT and graphics
// BIOS) with the registers of the real calls. The simulated machine (platform/machine.h) is one
// implementation; a real 16-bit build supplies another behind the same names.
//
// Everything here is freestanding: no exceptions, no heap, no library calls.
#pragma once

#include <cstdint>

namespace pc98 {

// A real-mode far pointer, stored as it lies in memory: offset word first, then segment word.
struct FarPtr {
    uint16_t off = 0;
    uint16_t seg = 0;
    friend constexpr bool operator==(FarPtr, FarPtr) = default;
};

inline constexpr uint32_t kAddressSpaceSize = 0x100000; // 1 MiB

// Linear address of a far pointer: segment * 16 + offset, wrapping at 1 MiB.
inline constexpr uint32_t linear(FarPtr p) {
    return ((uint32_t(p.seg) << 4) + p.off) & (kAddressSpaceSize - 1);
}

// The far pointer n bytes further on. The offset wraps as a 16-bit value within its segment, as
// real-mode address arithmetic on a far pointer does.
inline constexpr FarPtr far_add(FarPtr p, uint16_t n) {
    return {uint16_t(p.off + n), p.seg};
}

// Registers of a software interrupt, in and out. Only the ones the driver's calls use.
struct Regs {
    uint16_t ax = 0, bx = 0, cx = 0, dx = 0;
    uint16_t si = 0, di = 0;
    uint16_t ds = 0, es = 0;
    bool carry = false;
};

// Segments of the PC-9801 video memory.
inline constexpr uint16_t kTextCharSegment = 0xA000;                   // character words, 80 x 25
inline constexpr uint16_t kTextAttrSegment = 0xA200;                   // attribute words
inline constexpr uint16_t kPlaneSegment[3] = {0xA800, 0xB000, 0xB800}; // blue, red, green
inline constexpr uint16_t kPlaneBytes = 32768;                         // one plane window

// The machine as the driver sees it. `memory` is the whole 1 MiB real-mode space; the plane
// windows and every far pointer resolve into it. The interrupt services take and return the
// registers of the real calls, so that the same services can stand behind an emulated CPU.
struct Platform {
    uint8_t* memory = nullptr;
    void (*int21)(Platform&, Regs&) = nullptr; // DOS
    void (*int18)(Platform&, Regs&) = nullptr; // CRT and graphics BIOS
    // Interrupt flag: false disables (CLI), true enables (STI). Used around the write-mode switch.
    void (*set_interrupts)(Platform&, bool enabled) = nullptr;
    void* context = nullptr; // the implementation behind the services
};

// A pointer to byte 0 of plane k (0 blue, 1 red, 2 green). The raster writers index it with
// offsets from pixel_address; offsets must stay below kPlaneBytes.
using PlanePtr = uint8_t*;
inline PlanePtr plane(const Platform& p, unsigned k) {
    return p.memory + (uint32_t(kPlaneSegment[k]) << 4);
}

inline uint8_t far_read8(const Platform& p, FarPtr a) {
    return p.memory[linear(a)];
}
// The n bytes from a on as one run of memory, for reading them in a loop: nullptr unless they
// lie in one run, that is unless the offset stays within the segment (a.off + n <= 65536) and
// the run does not wrap at 1 MiB. Byte i of the run is far_read8(p, far_add(a, i)).
inline const uint8_t* far_span(const Platform& p, FarPtr a, uint32_t n) {
    if (uint32_t(a.off) + n > 0x10000u || linear(a) + n > kAddressSpaceSize) return nullptr;
    return p.memory + linear(a);
}
inline void far_write8(const Platform& p, FarPtr a, uint8_t v) {
    p.memory[linear(a)] = v;
}
// Little-endian word; each byte wraps at 1 MiB on its own, the offset wraps within the segment.
inline uint16_t far_read16(const Platform& p, FarPtr a) {
    return uint16_t(far_read8(p, a) | (far_read8(p, far_add(a, 1)) << 8));
}
inline void far_write16(const Platform& p, FarPtr a, uint16_t v) {
    far_write8(p, a, uint8_t(v));
    far_write8(p, far_add(a, 1), uint8_t(v >> 8));
}

inline void dos_call(Platform& p, Regs& r) {
    p.int21(p, r);
}
inline void bios_call(Platform& p, Regs& r) {
    p.int18(p, r);
}
inline void disable_interrupts(Platform& p) {
    p.set_interrupts(p, false);
}
inline void enable_interrupts(Platform& p) {
    p.set_interrupts(p, true);
}

} // namespace pc98
