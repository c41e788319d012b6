// The one interface through which the driver reaches the machine.
//
// The driver core (frame/ to cursor/) sees DOS, the BIOS and video memory only through what this
// header offers: far pointers into the real-mode address space, the three graphics plane windows,
// the text memory, and the two software interrupts INT 21h (DOS) and INT 18h (CRT and graphics
// BIOS) with the registers of the real calls. The simulated machine (platform/machine.h) is one
// implementation; the real 16-bit image (target/) supplies another behind the same names.
//
// The memory contract. The core never forms an address into machine memory itself; it reaches
// every byte outside its own state and constants through these accessors only:
//   - far_read8 / far_read16 / far_write8 / far_write16 (FarPtr): host far pointers, the
//     WorkBuffer and the other DOS blocks, text memory, the host stack of a far call;
//   - far_span (FarPtr, n): the n bytes at a far pointer as one run read in place, or null;
//     callers always have a path through far_read8 for null;
//   - far_bytes (FarPtr) -> MemPtr: a run inside one segment that the caller indexes itself;
//   - plane(k) -> PlanePtr: byte 0 of plane k. A MemPtr (and PlanePtr) p supports p + n,
//     p[i] and *p, and the byte p[i] is read, assigned and combined with |= ^= &=.
// Every offset a caller forms from a FarPtr, a MemPtr or a PlanePtr stays inside the segment
// it names (below 64 KiB; plane offsets below 32000), so that a CPU that enforces real-mode
// segment limits never faults. Driver data (the state record, its tables, the TextBuffer) is
// reached as ordinary objects.
//
// The native build implements the accessors over the simulated megabyte (Platform::memory):
// MemPtr is a plain byte pointer and every accessor compiles to a plain load or store. The
// 16-bit build (PC98_REAL_MODE) has no flat memory: DS = ES = SS = the image (ES stays equal to
// DS, as the compiler's string instructions expect), and each access loads the segment into GS
// and uses the 16-bit offset (FS stays free). This header is the only place that knows; nothing
// here needs a protected-mode feature, so the image runs alike in real mode and in virtual-8086
// mode.
//
// Everything here is freestanding: no exceptions, no heap, no library calls.
#pragma once

#if __cplusplus < 202002L
#error "pc98gfx needs C++20 (-std=c++20); with CMake, linking pc98gfx::core asks for it"
#endif

#include <cstdint>

// The code choices of the 16-bit image, where code size counts more than speed: one body per
// writer with the write mode a value, one span kernel of string stores and read-modify-write
// loops, no wide words, no unrolling. PC98_SMALL_CODE turns them on; the 16-bit build always
// has it, and the native build takes it with the CMake option PC98_SMALL_CODE, so that the
// image's code paths run natively, over the simulated machine, under the native tests.
#if defined(PC98_REAL_MODE) && !defined(PC98_SMALL_CODE)
#define PC98_SMALL_CODE 1
#endif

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

// The machine as the driver sees it. In the native build `memory` is the whole 1 MiB real-mode
// space; the plane windows and every far pointer resolve into it (the 16-bit build has no such
// field: it reaches memory through segment registers). The interrupt services take and return the
// registers of the real calls, so that the same services can stand behind an emulated CPU.
struct Platform {
#if !defined(PC98_REAL_MODE)
    uint8_t* memory = nullptr;
#endif
    void (*int21)(Platform&, Regs&) = nullptr; // DOS
    void (*int18)(Platform&, Regs&) = nullptr; // CRT and graphics BIOS
    // Interrupt flag: false disables (CLI), true enables (STI). Used around the write-mode switch.
    void (*set_interrupts)(Platform&, bool enabled) = nullptr;
    void* context = nullptr; // the implementation behind the services
};

#if defined(PC98_REAL_MODE)

// The 16-bit accessors: one byte through GS, the segment loaded by the access itself, the offset
// a 16-bit value.
namespace real {
inline uint8_t gs_read8(uint16_t seg, uint16_t off) {
    uint8_t v;
    asm volatile("movw %w1, %%gs\n\tmovb %%gs:(%k2), %0" : "=q"(v) : "rm"(seg), "r"(uint32_t(off)));
    return v;
}
inline void gs_write8(uint16_t seg, uint16_t off, uint8_t v) {
    asm volatile("movw %w0, %%gs\n\tmovb %b2, %%gs:(%k1)" ::"rm"(seg), "r"(uint32_t(off)), "qi"(v));
}
} // namespace real

// ---- Combining in place, for the writers (raster/writers.h, raster/line.cpp) ----
// The byte, or the little-endian word or double word, at seg:off becomes (value AND keep) XOR flip,
// each step one instruction on the memory operand. Every write mode is such a pair: OR is keep =
// NOT m, flip = m; XOR is keep = all ones, flip = m.
namespace real {
inline void gs_and_xor8(uint16_t seg, uint16_t off, uint8_t keep, uint8_t flip) {
    asm volatile("movw %w0, %%gs\n\tandb %b2, %%gs:(%k1)\n\txorb %b3, %%gs:(%k1)" ::"rm"(seg),
                 "r"(uint32_t(off)), "qi"(keep), "qi"(flip));
}
inline void gs_and_xor16(uint16_t seg, uint16_t off, uint16_t keep, uint16_t flip) {
    asm volatile("movw %w0, %%gs\n\tandw %w2, %%gs:(%k1)\n\txorw %w3, %%gs:(%k1)" ::"rm"(seg),
                 "r"(uint32_t(off)), "ri"(keep), "ri"(flip));
}
inline void gs_and_xor32(uint16_t seg, uint16_t off, uint32_t keep, uint32_t flip) {
    asm volatile("movw %w0, %%gs\n\tandl %2, %%gs:(%k1)\n\txorl %3, %%gs:(%k1)" ::"rm"(seg),
                 "r"(uint32_t(off)), "ri"(keep), "ri"(flip)
                 : "memory");
}
} // namespace real
// ---- end of the in-place combining ----

// One byte of a MemPtr: read by conversion, written by assignment or a compound operator.
class MemByte {
  public:
    constexpr MemByte(uint16_t seg, uint16_t off) : seg_(seg), off_(off) {}
    operator uint8_t() const { return real::gs_read8(seg_, off_); }
    const MemByte& operator=(uint8_t v) const {
        real::gs_write8(seg_, off_, v);
        return *this;
    }
    const MemByte& operator=(const MemByte& o) const { return *this = uint8_t(o); }
    const MemByte& operator|=(uint8_t m) const { return *this = uint8_t(*this | m); }
    const MemByte& operator^=(uint8_t m) const { return *this = uint8_t(*this ^ m); }
    const MemByte& operator&=(uint8_t m) const { return *this = uint8_t(*this & m); }
    // The byte becomes (byte AND keep) XOR flip, in place.
    void and_xor(uint8_t keep, uint8_t flip) const { real::gs_and_xor8(seg_, off_, keep, flip); }

  private:
    uint16_t seg_, off_;
};

// A run of bytes inside one segment: the segment and the offset of its byte 0.
class MemPtr {
  public:
    constexpr MemPtr() = default;
    constexpr MemPtr(decltype(nullptr)) {}
    constexpr MemPtr(uint16_t seg, uint16_t off) : seg_(seg), off_(off) {}
    MemByte operator[](uint32_t i) const { return {seg_, uint16_t(off_ + i)}; }
    MemByte operator*() const { return {seg_, off_}; }
    constexpr MemPtr operator+(uint32_t n) const { return {seg_, uint16_t(off_ + n)}; }
    constexpr MemPtr operator-(uint32_t n) const { return {seg_, uint16_t(off_ - n)}; }
    MemPtr& operator+=(uint32_t n) { return off_ = uint16_t(off_ + n), *this; }
    MemPtr& operator-=(uint32_t n) { return off_ = uint16_t(off_ - n), *this; }
    MemPtr& operator++() { return ++off_, *this; }
    friend constexpr bool operator==(MemPtr, MemPtr) = default;
    friend constexpr bool operator<(MemPtr a, MemPtr b) { return a.off_ < b.off_; }
    constexpr uint16_t segment() const { return seg_; }
    constexpr uint16_t offset() const { return off_; }

  private:
    uint16_t seg_ = 0, off_ = 0;
};

// The combining in place of the writers, the same four calls in both builds: the byte b, the
// little-endian word or double word at byte i of p, becomes (value AND keep) XOR flip.
inline void and_xor(const MemByte& b, uint8_t keep, uint8_t flip) {
    b.and_xor(keep, flip);
}
inline void and_xor16(const MemPtr& p, uint32_t i, uint16_t keep, uint16_t flip) {
    real::gs_and_xor16(p.segment(), uint16_t(p.offset() + i), keep, flip);
}
inline void and_xor32(const MemPtr& p, uint32_t i, uint32_t keep, uint32_t flip) {
    real::gs_and_xor32(p.segment(), uint16_t(p.offset() + i), keep, flip);
}

// ---- Runs of plane bytes: the string stores and read-modify-write loops of the fills ----
//
// Each of these combines `rows` runs of bytes, the runs `stride` bytes apart from p on (rows >= 1;
// every byte reached lies inside p's segment). A run is n bytes (n >= 1), or one byte for
// plane_column. They use 16-bit DI, SI, CX, DX and BX (the string instructions and LOOP of this
// code use the 16-bit forms); plane_store loads ES for REP STOS and puts it back (the compiler
// takes ES = DS), the others go through GS.

// Every byte of the runs set to v: REP STOSD for the whole double words of a run, REP STOSB
// for the rest.
inline void plane_store(MemPtr p, uint16_t rows, uint16_t n, uint16_t stride, uint8_t v) {
    uint16_t off = p.offset(), seg = p.segment();
    asm volatile("pushw %%es\n\t"
                 "movw %%cx, %%es\n"
                 "1:\tmovw %%bx, %%cx\n\t"
                 "shrw $2, %%cx\n\t"
                 "rep stosl\n\t"
                 "movw %%bx, %%cx\n\t"
                 "andw $3, %%cx\n\t"
                 "rep stosb\n\t"
                 "addw %%si, %%di\n\t"
                 "decw %%dx\n\t"
                 "jnz 1b\n\t"
                 "popw %%es"
                 : "+D"(off), "+c"(seg), "+d"(rows)
                 : "b"(n), "S"(uint16_t(stride - n)), "a"(uint32_t(v) * 0x01010101u)
                 : "memory", "cc");
}

// Every byte b of the runs replaced by b XOR v: 64 bytes per turn as sixteen double words (a
// whole plane in 500 turns, 0.28 instructions per byte), then 16 bytes per turn as four, then
// double words, then bytes.
inline void plane_xor(MemPtr p, uint16_t rows, uint16_t n, uint16_t stride, uint8_t v) {
    uint16_t off = p.offset(), seg = p.segment();
    asm volatile("movw %%cx, %%gs\n"
                 "1:\tmovw %%bx, %%cx\n\t"
                 "shrw $6, %%cx\n\t"
                 "jz 9f\n"
                 "8:\txorl %%eax, %%gs:(%%di)\n\t"
                 "xorl %%eax, %%gs:4(%%di)\n\t"
                 "xorl %%eax, %%gs:8(%%di)\n\t"
                 "xorl %%eax, %%gs:12(%%di)\n\t"
                 "xorl %%eax, %%gs:16(%%di)\n\t"
                 "xorl %%eax, %%gs:20(%%di)\n\t"
                 "xorl %%eax, %%gs:24(%%di)\n\t"
                 "xorl %%eax, %%gs:28(%%di)\n\t"
                 "xorl %%eax, %%gs:32(%%di)\n\t"
                 "xorl %%eax, %%gs:36(%%di)\n\t"
                 "xorl %%eax, %%gs:40(%%di)\n\t"
                 "xorl %%eax, %%gs:44(%%di)\n\t"
                 "xorl %%eax, %%gs:48(%%di)\n\t"
                 "xorl %%eax, %%gs:52(%%di)\n\t"
                 "xorl %%eax, %%gs:56(%%di)\n\t"
                 "xorl %%eax, %%gs:60(%%di)\n\t"
                 "addw $64, %%di\n\t"
                 "loop 8b\n"
                 "9:\tmovw %%bx, %%cx\n\t"
                 "andw $48, %%cx\n\t"
                 "shrw $4, %%cx\n\t"
                 "jz 3f\n"
                 "2:\txorl %%eax, %%gs:(%%di)\n\t"
                 "xorl %%eax, %%gs:4(%%di)\n\t"
                 "xorl %%eax, %%gs:8(%%di)\n\t"
                 "xorl %%eax, %%gs:12(%%di)\n\t"
                 "addw $16, %%di\n\t"
                 "loop 2b\n"
                 "3:\tmovw %%bx, %%cx\n\t"
                 "andw $12, %%cx\n\t"
                 "shrw $2, %%cx\n\t"
                 "jz 5f\n"
                 "4:\txorl %%eax, %%gs:(%%di)\n\t"
                 "addw $4, %%di\n\t"
                 "loop 4b\n"
                 "5:\tmovw %%bx, %%cx\n\t"
                 "andw $3, %%cx\n\t"
                 "jz 7f\n"
                 "6:\txorb %%al, %%gs:(%%di)\n\t"
                 "incw %%di\n\t"
                 "loop 6b\n"
                 "7:\taddw %%si, %%di\n\t"
                 "decw %%dx\n\t"
                 "jnz 1b"
                 : "+D"(off), "+c"(seg), "+d"(rows)
                 : "b"(n), "S"(uint16_t(stride - n)), "a"(uint32_t(v) * 0x01010101u)
                 : "memory", "cc");
}

// One byte per run: each b replaced by (b AND keep) XOR flip.
inline void plane_column(MemPtr p, uint16_t rows, uint16_t stride, uint8_t keep, uint8_t flip) {
    uint16_t off = p.offset(), seg = p.segment();
    asm volatile("movw %%cx, %%gs\n\t"
                 "movw %%dx, %%cx\n"
                 "1:\tandb %%al, %%gs:(%%di)\n\t"
                 "xorb %%ah, %%gs:(%%di)\n\t"
                 "addw %%si, %%di\n\t"
                 "loop 1b"
                 : "+D"(off), "+c"(seg)
                 : "d"(rows), "S"(stride), "a"(uint16_t(keep | flip << 8))
                 : "memory", "cc");
}

using PlanePtr = MemPtr;
inline PlanePtr plane(const Platform&, unsigned k) {
    return {kPlaneSegment[k], 0};
}
inline MemPtr far_bytes(const Platform&, FarPtr a) {
    return {a.seg, a.off};
}
inline uint8_t far_read8(const Platform&, FarPtr a) {
    return real::gs_read8(a.seg, a.off);
}
// No run is read in place here: the callers take their far_read8 path.
inline const uint8_t* far_span(const Platform&, FarPtr, uint32_t) {
    return nullptr;
}
inline void far_write8(const Platform&, FarPtr a, uint8_t v) {
    real::gs_write8(a.seg, a.off, v);
}

// ---- Point lists: runs of words read through GS ----
// Whether the n bytes from a lie in one run that far_bytes reaches: inside a's segment (the
// CPU forms every address of the run itself, as far_read8 does).
inline bool far_is_run(const Platform&, FarPtr a, uint32_t n) {
    return uint32_t(a.off) + n <= 0x10000u;
}
// The little-endian double word at bytes i to i + 3 of a run, read at once: all inside the run.
inline uint32_t read_dword(MemPtr p, uint32_t i) {
    uint32_t v;
    asm volatile("movw %w1, %%gs\n\tmovl %%gs:(%k2), %0"
                 : "=r"(v)
                 : "rm"(p.segment()), "r"(uint32_t(uint16_t(p.offset() + i))));
    return v;
}
// ---- end of the point lists' accessors ----

#else

// A run of bytes inside one segment, indexed by the caller: here a plain pointer into the
// simulated megabyte.
using MemPtr = uint8_t*;
// A pointer to byte 0 of plane k (0 blue, 1 red, 2 green). The raster writers index it with
// offsets from pixel_address; offsets must stay below kPlaneBytes.
using PlanePtr = MemPtr;
inline PlanePtr plane(const Platform& p, unsigned k) {
    return p.memory + (uint32_t(kPlaneSegment[k]) << 4);
}
// The bytes from a on, for a caller that keeps its offsets inside a's segment and knows the run
// does not wrap at 1 MiB.
inline MemPtr far_bytes(const Platform& p, FarPtr a) {
    return p.memory + linear(a);
}

inline uint8_t far_read8(const Platform& p, FarPtr a) {
    return p.memory[linear(a)];
}
// The n bytes from a on as one run of memory, for reading them in a loop: nullptr unless they
// lie in one run, that is unless the offset stays within the segment (a.off + n <= 65536) and
// segment * 16 + offset + n stays within 1 MiB (a run that starts past 1 MiB and wraps to its
// bottom is left to the caller's far_read8 path too). Below segment F000 every run inside its
// segment ends below 1 MiB: one comparison for nearly every call. Byte i of the run is
// far_read8(p, far_add(a, i)). far_is_run tells whether they do, for a caller that then reads
// the run through far_bytes.
inline bool far_is_run(const Platform&, FarPtr a, uint32_t n) {
    return n <= 0x10000u && a.off <= 0x10000u - n &&
           (a.seg < 0xF000u || (uint32_t(a.seg) << 4) + a.off + n <= kAddressSpaceSize);
}
inline const uint8_t* far_span(const Platform& p, FarPtr a, uint32_t n) {
    return far_is_run(p, a, n) ? p.memory + linear(a) : nullptr;
}
inline void far_write8(const Platform& p, FarPtr a, uint8_t v) {
    p.memory[linear(a)] = v;
}
// The little-endian double word at bytes i to i + 3 of a run.
inline uint32_t read_dword(MemPtr p, uint32_t i) {
    return uint32_t(p[i] | p[i + 1] << 8 | p[i + 2] << 16) | uint32_t(p[i + 3]) << 24;
}

// The in-place combining and the runs of plane bytes of the 16-bit build (see there), byte by
// byte over the simulated memory: the native build takes them with PC98_SMALL_CODE.
inline void and_xor(uint8_t& b, uint8_t keep, uint8_t flip) {
    b = uint8_t((b & keep) ^ flip);
}
inline void and_xor16(MemPtr p, uint32_t i, uint16_t keep, uint16_t flip) {
    for (unsigned k = 0; k < 2; ++k)
        and_xor(p[i + k], uint8_t(keep >> 8 * k), uint8_t(flip >> 8 * k));
}
inline void and_xor32(MemPtr p, uint32_t i, uint32_t keep, uint32_t flip) {
    for (unsigned k = 0; k < 4; ++k)
        and_xor(p[i + k], uint8_t(keep >> 8 * k), uint8_t(flip >> 8 * k));
}
inline void plane_store(MemPtr p, uint16_t rows, uint16_t n, uint16_t stride, uint8_t v) {
    for (; rows != 0; --rows, p += stride)
        for (uint16_t i = 0; i < n; ++i)
            p[i] = v;
}
inline void plane_xor(MemPtr p, uint16_t rows, uint16_t n, uint16_t stride, uint8_t v) {
    for (; rows != 0; --rows, p += stride)
        for (uint16_t i = 0; i < n; ++i)
            p[i] ^= v;
}
inline void plane_column(MemPtr p, uint16_t rows, uint16_t stride, uint8_t keep, uint8_t flip) {
    for (; rows != 0; --rows, p += stride)
        and_xor(*p, keep, flip);
}

#endif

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
