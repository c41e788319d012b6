#include "platform/machine.h"

#include <algorithm>

namespace pc98::sim {

namespace {

constexpr uint8_t kMore = 'M';
constexpr uint8_t kLast = 'Z';

Machine& self(Platform& p) {
    return *static_cast<Machine*>(p.context);
}

// Fields of the MCB at segment m.
FarPtr sig_at(uint16_t m) {
    return {0, m};
}
FarPtr owner_at(uint16_t m) {
    return {1, m};
}
FarPtr size_at(uint16_t m) {
    return {3, m};
}

} // namespace

Machine::Machine() : memory_(new uint8_t[kAddressSpaceSize]()) {
    platform_.memory = memory_.get();
    platform_.int21 = [](Platform& p, Regs& r) { self(p).dos(r); };
    platform_.int18 = [](Platform& p, Regs& r) { self(p).bios(r); };
    platform_.set_interrupts = [](Platform& p, bool on) { self(p).set_interrupts(on); };
    platform_.context = this;
    // One free block spans the arena.
    write8(sig_at(kArenaStart), kLast);
    write16(owner_at(kArenaStart), 0);
    write16(size_at(kArenaStart), uint16_t(kConventionalTop - kArenaStart - 1));
}

void Machine::write_bytes(uint32_t a, const uint8_t* bytes, size_t n) {
    for (size_t i = 0; i < n; ++i)
        memory_[(a + i) & (kAddressSpaceSize - 1)] = bytes[i];
}

std::vector<uint8_t> Machine::read_bytes(uint32_t a, size_t n) const {
    std::vector<uint8_t> out(n);
    for (size_t i = 0; i < n; ++i)
        out[i] = memory_[(a + i) & (kAddressSpaceSize - 1)];
    return out;
}

// ---- DOS -------------------------------------------------------------------------------------

// An MCB of the chain: its signature is right and its block ends at the top of conventional memory
// or below. A size word overwritten with a larger value (a host writing through a pointer into
// the MCB) makes the chain damaged here, as DOS finds it, rather than handing out blocks in the
// text and plane memory above the arena.
bool Machine::valid_mcb(uint16_t m) const {
    if (m < kArenaStart || m >= kConventionalTop) return false;
    uint8_t s = read8(sig_at(m));
    if (s != kMore && s != kLast) return false;
    return uint32_t(m) + 1 + read16(size_at(m)) <= kConventionalTop;
}

bool Machine::is_block(uint16_t segment) const {
    uint16_t m = kArenaStart;
    while (valid_mcb(m)) {
        if (uint16_t(m + 1) == segment) return true;
        if (read8(sig_at(m)) == kLast) return false;
        m = uint16_t(m + 1 + read16(size_at(m)));
    }
    return false;
}

// An MCB that a merge absorbs is wiped: its size word counts to the next MCB, which may be the top
// of conventional memory, so its value depends on where the loaded image ended. Left in place it
// would be what a block later handed out over it holds (the driver's WorkBuffer is not cleared),
// and the same calls would find different bytes there depending on the image's size.
void Machine::erase_mcb(uint16_t m) {
    write8(sig_at(m), 0);
    write16(owner_at(m), 0);
    write16(size_at(m), 0);
}

void Machine::merge_following(uint16_t m) {
    while (read8(sig_at(m)) == kMore) {
        uint16_t next = uint16_t(m + 1 + read16(size_at(m)));
        if (!valid_mcb(next) || read16(owner_at(next)) != 0) return;
        write16(size_at(m), uint16_t(read16(size_at(m)) + 1 + read16(size_at(next))));
        write8(sig_at(m), read8(sig_at(next)));
        erase_mcb(next);
    }
}

void Machine::split(uint16_t m, uint16_t size) {
    uint16_t old = read16(size_at(m));
    if (old <= size) return;
    uint16_t rest = uint16_t(m + 1 + size);
    write8(sig_at(rest), read8(sig_at(m)));
    write16(owner_at(rest), 0);
    write16(size_at(rest), uint16_t(old - size - 1));
    write8(sig_at(m), kMore);
    write16(size_at(m), size);
}

void Machine::dos_allocate(Regs& r) {
    uint16_t want = r.bx;
    uint64_t n = allocation_count_++;
    for (auto it = pending_failures_.begin(); it != pending_failures_.end(); ++it) {
        if (it->first != n) continue;
        uint16_t error = it->second;
        pending_failures_.erase(it);
        r.carry = true;
        r.ax = error;
        r.bx = error == kDosNoMemory ? largest_free_block() : 0;
        return;
    }
    uint16_t largest = 0;
    uint16_t m = kArenaStart;
    for (;;) {
        if (!valid_mcb(m)) {
            r.carry = true;
            r.ax = kDosChainDamaged;
            r.bx = 0;
            return;
        }
        if (read16(owner_at(m)) == 0) {
            merge_following(m);
            uint16_t size = read16(size_at(m));
            if (size >= want) {
                split(m, want);
                write16(owner_at(m), owner_);
                r.carry = false;
                r.ax = uint16_t(m + 1);
                return;
            }
            largest = std::max(largest, size);
        }
        if (read8(sig_at(m)) == kLast) break;
        m = uint16_t(m + 1 + read16(size_at(m)));
    }
    r.carry = true;
    r.ax = kDosNoMemory;
    r.bx = largest;
}

// For 49h and 4Ah: true when ES names a block of an intact chain; otherwise sets carry and the
// error (7 for a damaged chain, 9 for a segment that is no block) and returns false.
bool Machine::check_block(Regs& r) const {
    if (!chain_intact()) {
        r.carry = true;
        r.ax = kDosChainDamaged;
        return false;
    }
    if (!is_block(r.es)) {
        r.carry = true;
        r.ax = kDosInvalidBlock;
        return false;
    }
    return true;
}

void Machine::dos_free(Regs& r) {
    if (!check_block(r)) return;
    write16(owner_at(uint16_t(r.es - 1)), 0);
    r.carry = false;
}

void Machine::dos_resize(Regs& r) {
    if (!check_block(r)) return;
    uint16_t m = uint16_t(r.es - 1);
    uint16_t size = read16(size_at(m));
    if (r.bx > size) {
        // Grow into the free blocks that follow, merged.
        uint32_t avail = size;
        if (read8(sig_at(m)) == kMore) {
            uint16_t next = uint16_t(m + 1 + size);
            if (read16(owner_at(next)) == 0) {
                merge_following(next);
                avail += 1u + read16(size_at(next));
            }
        }
        if (r.bx > avail) {
            r.carry = true;
            r.ax = kDosNoMemory;
            r.bx = uint16_t(avail);
            return;
        }
        if (avail > size) { // absorb the free neighbour, then give back what is not wanted
            uint16_t next = uint16_t(m + 1 + size);
            write8(sig_at(m), read8(sig_at(next)));
            write16(size_at(m), uint16_t(avail));
            erase_mcb(next);
        }
    }
    split(m, r.bx);
    r.carry = false;
}

void Machine::dos_print(Regs& r) {
    // Up to the '$', at most one segment's worth of bytes.
    FarPtr p{r.dx, r.ds};
    for (uint32_t i = 0; i < 0x10000; ++i, p = far_add(p, 1)) {
        char c = char(read8(p));
        if (c == '$') break;
        console_ += c;
    }
    r.ax = uint16_t((r.ax & 0xFF00) | '$');
    r.carry = false;
}

void Machine::dos(Regs& r) {
    DosCall call;
    call.function = uint8_t(r.ax >> 8);
    call.in = r;
    switch (call.function) {
    case 0x48:
        dos_allocate(r);
        break;
    case 0x49:
        dos_free(r);
        break;
    case 0x4A:
        dos_resize(r);
        break;
    case 0x09:
        dos_print(r);
        break;
    default:
        r.carry = true;
        r.ax = kDosInvalidFunction;
        break;
    }
    call.out = r;
    dos_log_.push_back(call);
}

std::vector<MemoryBlock> Machine::blocks() const {
    std::vector<MemoryBlock> out;
    uint16_t m = kArenaStart;
    while (valid_mcb(m)) {
        MemoryBlock b{m, uint16_t(m + 1), read16(owner_at(m)), read16(size_at(m))};
        bool merged = b.owner == 0 && !out.empty() && out.back().owner == 0;
        if (merged)
            out.back().paragraphs = uint16_t(out.back().paragraphs + 1 + b.paragraphs);
        else
            out.push_back(b);
        if (read8(sig_at(m)) == kLast) break;
        m = uint16_t(m + 1 + b.paragraphs);
    }
    return out;
}

uint32_t Machine::free_paragraphs() const {
    uint32_t sum = 0;
    for (const MemoryBlock& b : blocks())
        if (b.owner == 0) sum += b.paragraphs;
    return sum;
}

uint16_t Machine::largest_free_block() const {
    uint16_t largest = 0;
    for (const MemoryBlock& b : blocks())
        if (b.owner == 0) largest = std::max(largest, b.paragraphs);
    return largest;
}

bool Machine::chain_intact() const {
    uint16_t m = kArenaStart;
    while (valid_mcb(m)) {
        if (read8(sig_at(m)) == kLast) return true;
        m = uint16_t(m + 1 + read16(size_at(m)));
    }
    return false;
}

bool Machine::set_free_memory(uint32_t paragraphs) {
    if (!chain_intact()) return false;
    // What would be free with the earlier reservations given back (adjacent blocks merged).
    uint32_t available = 0;
    bool in_run = false;
    for (uint16_t m = kArenaStart;; m = uint16_t(m + 1 + read16(size_at(m)))) {
        const uint16_t owner = read16(owner_at(m));
        const bool free = owner == 0 || owner == kReservedOwner;
        if (free) available += read16(size_at(m)) + (in_run ? 1u : 0u);
        in_run = free;
        if (read8(sig_at(m)) == kLast) break;
    }
    if (paragraphs > available) return false;
    // Give back what an earlier setting reserved, and merge the free runs.
    std::vector<uint16_t> free_runs;
    for (uint16_t m = kArenaStart;; m = uint16_t(m + 1 + read16(size_at(m)))) {
        if (read16(owner_at(m)) == kReservedOwner) write16(owner_at(m), 0);
        if (read8(sig_at(m)) == kLast) break;
    }
    uint32_t total = 0;
    for (uint16_t m = kArenaStart;; m = uint16_t(m + 1 + read16(size_at(m)))) {
        if (read16(owner_at(m)) == 0) {
            merge_following(m);
            free_runs.push_back(m);
            total += read16(size_at(m));
        }
        if (read8(sig_at(m)) == kLast) break;
    }
    // Reserve the excess from the top down: whole free blocks, then the upper part of one.
    uint32_t excess = total - paragraphs;
    for (auto it = free_runs.rbegin(); it != free_runs.rend() && excess > 0; ++it) {
        const uint16_t m = *it;
        const uint16_t size = read16(size_at(m));
        if (excess >= size) {
            if (size == 0) continue;
            write16(owner_at(m), kReservedOwner);
            excess -= size;
            continue;
        }
        // The lower size - excess paragraphs stay free; the new MCB and the reserved block
        // above it take the excess.
        const uint16_t keep = uint16_t(size - excess);
        split(m, keep);
        write16(owner_at(uint16_t(m + 1 + keep)), kReservedOwner);
        excess = 0;
    }
    return excess == 0;
}

void Machine::fail_allocation(unsigned nth, uint16_t error) {
    pending_failures_.push_back({allocation_count_ + nth, error});
}

void Machine::damage_mcb(uint16_t mcb) {
    write8(sig_at(mcb), 0x00);
}

void Machine::damage_mcb_chain() {
    uint16_t m = kArenaStart;
    while (valid_mcb(m) && read8(sig_at(m)) != kLast)
        m = uint16_t(m + 1 + read16(size_at(m)));
    damage_mcb(m);
}

uint16_t Machine::load_image(const uint8_t* image, uint32_t size, const uint16_t* relocations,
                             size_t relocation_count, uint16_t paragraphs) {
    uint32_t need = (size + 15) / 16;
    Regs r;
    r.ax = 0x4800;
    r.bx = uint16_t(std::max<uint32_t>(need, paragraphs));
    dos(r);
    if (r.carry) return 0;
    uint16_t seg = r.ax;
    write_bytes(uint32_t(seg) << 4, image, size);
    for (size_t i = 0; i < relocation_count; ++i) {
        FarPtr at{relocations[i], seg};
        write16(at, uint16_t(read16(at) + seg));
    }
    return seg;
}

// ---- BIOS and interrupt flag -----------------------------------------------------------------

void Machine::bios(Regs& r) {
    BiosCall call;
    call.function = uint8_t(r.ax >> 8);
    call.ch = uint8_t(r.cx >> 8);
    if (call.function == 0x40 || call.function == 0x43) {
        call.has_block = true;
        call.block_at = {r.bx, r.ds};
        for (unsigned i = 0; i < 8; ++i)
            call.block[i] = read8(far_add(call.block_at, uint16_t(i)));
    }
    switch (call.function) {
    case 0x0C:
        display_.text_on = true;
        break;
    case 0x0D:
        display_.text_on = false;
        break;
    case 0x11:
        display_.text_cursor_on = true;
        break;
    case 0x12:
        display_.text_cursor_on = false;
        break;
    case 0x40:
        display_.graphics_on = true;
        break;
    case 0x41:
        display_.graphics_on = false;
        break;
    case 0x42:
        display_.display_area = call.ch;
        break;
    case 0x43:
        display_.palette = call.block;
        break;
    default:
        break;
    }
    bios_log_.push_back(call);
}

void Machine::set_interrupts(bool enabled) {
    interrupts_enabled_ = enabled;
    interrupt_log_.push_back(enabled);
}

void Machine::clear_logs() {
    dos_log_.clear();
    bios_log_.clear();
    interrupt_log_.clear();
}

} // namespace pc98::sim
