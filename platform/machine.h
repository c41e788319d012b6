// The simulated PC-9801 under MS-DOS: one contiguous 1 MiB real-mode address space, DOS memory
// management with real memory control blocks, the CRT and graphics BIOS as a recorder, and the
// interrupt flag.
//
// A Machine is the implementation behind pc98::Platform (include/pc98gfx/platform.h): platform()
// gives the Platform the driver is constructed with. Its DOS (INT 21h) and BIOS (INT 18h) services
// take and return the registers of the real calls (dos() and bios()), so the same code can serve
// an emulated CPU later.
//
// DOS memory: the arena starts with the memory control block (MCB) at kArenaStart and ends below
// the text video memory at kConventionalTop. An MCB is one paragraph: byte 0 'M' (more follow) or
// 'Z' (the last), word 1 the owner (0 = free), word 3 the block size in paragraphs, not counting
// the MCB. The block itself starts one paragraph after its MCB. Allocation is first fit; adjacent
// free blocks are merged while the chain is walked, as DOS does; unlike DOS, a merge wipes the MCB
// it absorbs, so no block is ever handed out holding an old size word (see erase_mcb). Services:
//   48h allocate (BX paragraphs): AX = segment, or carry, AX = 8, BX = largest free block; AX = 7
//       when the chain is damaged.
//   49h free (ES = segment): or carry, AX = 9 for a segment that is no block, 7 for a damaged
//   chain. 4Ah resize (ES = segment, BX = paragraphs): or carry, AX = 8 and BX = the most the block
//   can
//       have, 9 or 7 as above.
//   09h print the '$'-terminated string at DS:DX to console().
// Any other function sets carry and AX = 1 (invalid function). Every call is logged in dos_log().
//
// Test controls: set_free_memory() sets the amount of free conventional memory, fail_allocation()
// makes a chosen future 48h call fail, damage_mcb() breaks the chain (DOS error 7).
//
// The BIOS recorder logs every INT 18h call with its function (AH), CH and, for the functions that
// take DS:BX (40h, 43h), the 8 bytes found there, and keeps the display state the calls imply.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pc98gfx/platform.h"

namespace pc98::sim {

inline constexpr uint16_t kArenaStart = 0x0200;      // segment of the first MCB
inline constexpr uint16_t kConventionalTop = 0xA000; // the arena ends below the text memory
inline constexpr uint16_t kReservedOwner = 0x0008;   // owner of memory set_free_memory holds back

// DOS error codes.
inline constexpr uint16_t kDosInvalidFunction = 1;
inline constexpr uint16_t kDosChainDamaged = 7;
inline constexpr uint16_t kDosNoMemory = 8;
inline constexpr uint16_t kDosInvalidBlock = 9;

struct DosCall {
    uint8_t function = 0; // AH
    Regs in;              // registers as passed
    Regs out;             // registers as returned
};

struct BiosCall {
    uint8_t function = 0; // AH
    uint8_t ch = 0;
    bool has_block = false;         // functions 40h and 43h: the bytes at DS:BX were read
    FarPtr block_at{};              // DS:BX
    std::array<uint8_t, 8> block{}; // the 8 bytes at DS:BX
};

// What the BIOS calls so far imply for the screen. A freshly started machine shows the text
// screen with its cursor, the graphics screen off.
struct DisplayState {
    bool graphics_on = false;
    bool text_on = true;
    bool text_cursor_on = true;
    uint8_t display_area = 0;         // CH of the last function 42h
    std::array<uint8_t, 8> palette{}; // bytes of the last function 43h
};

// One block of the MCB chain as queries report it.
struct MemoryBlock {
    uint16_t mcb = 0;     // segment of the MCB
    uint16_t segment = 0; // first paragraph of the block (mcb + 1)
    uint16_t owner = 0;   // 0 = free
    uint16_t paragraphs = 0;
};

class Machine {
  public:
    Machine();
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    // The platform to give the driver. Its services run on this machine.
    Platform& platform() { return platform_; }
    const Platform& platform() const { return platform_; }
    uint8_t* memory() { return memory_.get(); }
    const uint8_t* memory() const { return memory_.get(); }

    uint8_t read8(FarPtr a) const { return memory_[linear(a)]; }
    uint16_t read16(FarPtr a) const { return far_read16(platform_, a); }
    void write8(FarPtr a, uint8_t v) { memory_[linear(a)] = v; }
    void write16(FarPtr a, uint16_t v) { far_write16(platform_, a, v); }
    // Bytes at linear addresses a.. a + n - 1 (wrapping at 1 MiB).
    void write_bytes(uint32_t linear_address, const uint8_t* bytes, size_t n);
    std::vector<uint8_t> read_bytes(uint32_t linear_address, size_t n) const;

    // The services, with the registers of the real calls.
    void dos(Regs& r);
    void bios(Regs& r);
    void set_interrupts(bool enabled);

    // DOS memory queries (they do not change the chain).
    // The blocks of the chain in order, adjacent free blocks shown merged; stops at a damaged MCB.
    std::vector<MemoryBlock> blocks() const;
    uint32_t free_paragraphs() const; // sum of the free blocks, merged
    uint16_t largest_free_block() const;
    bool chain_intact() const;

    // The owner word written into MCBs of new blocks (the "current process").
    void set_owner(uint16_t owner) { owner_ = owner; }
    uint16_t owner() const { return owner_; }

    // Sets the free conventional memory to exactly `paragraphs` (at most what is free before the
    // first such setting): the excess is taken from the top down by blocks owned by
    // kReservedOwner, which the next setting gives back first. Returns false when the chain is
    // damaged or not that much memory is free.
    bool set_free_memory(uint32_t paragraphs);
    // Makes the 48h call `nth` calls from now fail (0 = the next one) with `error` (8: BX gets the
    // largest free block as usual; 7: as if the chain were damaged).
    void fail_allocation(unsigned nth, uint16_t error = kDosNoMemory);
    // Overwrites the signature of the MCB at `mcb` so that DOS finds the chain damaged there.
    // Without an argument the last MCB of the chain.
    void damage_mcb(uint16_t mcb);
    void damage_mcb_chain();

    // The loader: allocates a block of `paragraphs` (at least the image size) through DOS, copies
    // the image to offset 0 of it and adds the block's segment to each word at the image offsets
    // in `relocations`. Returns the segment, or 0 when DOS refuses the block.
    uint16_t load_image(const uint8_t* image, uint32_t size, const uint16_t* relocations,
                        size_t relocation_count, uint16_t paragraphs = 0);

    // Records.
    const std::string& console() const { return console_; }
    void clear_console() { console_.clear(); }
    const std::vector<DosCall>& dos_log() const { return dos_log_; }
    const std::vector<BiosCall>& bios_log() const { return bios_log_; }
    void clear_logs();
    const DisplayState& display() const { return display_; }
    bool interrupts_enabled() const { return interrupts_enabled_; }
    // Every change of the interrupt flag, in order (false = disabled).
    const std::vector<bool>& interrupt_log() const { return interrupt_log_; }

  private:
    void dos_allocate(Regs& r);
    bool check_block(Regs& r) const;
    void dos_free(Regs& r);
    void dos_resize(Regs& r);
    void dos_print(Regs& r);
    // Merges the free blocks that follow the free block at mcb into it, wiping their MCBs.
    void merge_following(uint16_t mcb);
    void erase_mcb(uint16_t mcb);
    // Splits `size` paragraphs off the block at mcb; the rest becomes a free block.
    void split(uint16_t mcb, uint16_t size);
    bool valid_mcb(uint16_t mcb) const;
    bool is_block(uint16_t segment) const; // an MCB of the chain precedes `segment`

    std::unique_ptr<uint8_t[]> memory_;
    Platform platform_;
    uint16_t owner_ = 0x0100;
    uint64_t allocation_count_ = 0;
    std::vector<std::pair<uint64_t, uint16_t>> pending_failures_;
    std::string console_;
    std::vector<DosCall> dos_log_;
    std::vector<BiosCall> bios_log_;
    DisplayState display_;
    bool interrupts_enabled_ = true;
    std::vector<bool> interrupt_log_;
};

} // namespace pc98::sim
