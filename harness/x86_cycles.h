// An estimate of the clocks an 80386 spends on the instructions the x86 engine executes: every
// instruction, decoded once by Capstone, is looked up in a table of the 80386's published clock
// counts (real-address mode) for its form (registers, a memory operand, an immediate), with
//   - one clock more for an effective address of two registers ([BX+SI], [EAX+ECX*4], ...);
//   - a jump, call or return: its clocks when it transfers control plus m, the components of the
//     instruction that follows (its prefixes and opcode, ModR/M and SIB bytes one each, the
//     displacement and the immediate one each), as the CPU refills its queue; a conditional jump
//     that falls through costs its not-taken clocks;
//   - a REP string instruction: its base clocks plus its clocks per repetition times the count
//     in CX (ECX with an address-size prefix); REPE/REPNE times the repetitions that ran;
//   - a multiply: the early-out form, 6 clocks (9 with a memory operand) plus the significant
//     bits of the multiplier, at least 3 of them (the value read before the instruction runs);
//   - prefixes (operand size, address size, segment override, REP, LOCK) no clocks of their
//     own, only their component in m.
// It knows no cache, no wait states (the machine's memory and plane windows are taken as
// zero-wait), no misaligned operands, no bus contention between the prefetcher and the
// execution unit; see docs/performance.md for the table's sources and its limits.
//
//   pc98::sim::Clock386 clock;                 // clock.available(): false without Capstone
//   clock.begin();                             // a new call
//   clock.step(linear, bytes, size, cpu);      // every instruction, before it runs
//   clock.finish(bytes_at_return, size);       // the host's instruction the call returns to
//   clock.clocks();
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace pc98::sim {

// What the clocks need of the emulated CPU while an instruction is about to run.
class Cpu386 {
  public:
    virtual ~Cpu386() = default;
    // EAX ECX EDX EBX ESP EBP ESI EDI by their number in the instruction encoding.
    virtual uint32_t gpr(int number) = 0;
    // ES CS SS DS FS GS by their number in the instruction encoding.
    virtual uint16_t sreg(int number) = 0;
    // `bytes` (1, 2 or 4) little-endian bytes at a linear address.
    virtual uint32_t load(uint32_t linear, int bytes) = 0;
};

class Clock386 {
  public:
    Clock386();
    ~Clock386();
    Clock386(const Clock386&) = delete;
    Clock386& operator=(const Clock386&) = delete;

    // False when this build has no decoder (Capstone was not found): the clocks stay 0.
    bool available() const;

    // A new call: the clocks and the untimed instructions back to 0.
    void begin();
    // The instruction of `size` bytes at `linear` is about to run (a repeated string
    // instruction reports itself once per repetition, at the same address).
    void step(uint32_t linear, const uint8_t* code, uint32_t size, Cpu386& cpu);
    // The call returned to the host's instruction `code`: the last transfer's m.
    void finish(const uint8_t* code, uint32_t size);

    // Also add every instruction's clocks, its transfer and repetitions included, to
    // (*per_address)[its linear address] (a vector of the megabyte's size; null: not).
    void attribute(std::vector<uint64_t>* per_address);

    uint64_t clocks() const;
    // Instructions the table has no entry for (each counted at 4 clocks).
    uint64_t untimed() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The early-out multiply: the clocks of MUL or IMUL with `multiplier`, of `bits` (8, 16, 32)
// bits, signed for IMUL, with the multiplier in a register (or an immediate) or in memory.
uint32_t multiply_clocks_386(uint32_t multiplier, int bits, bool is_signed, bool memory);

} // namespace pc98::sim
