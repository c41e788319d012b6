// The simulated machine's DOS: memory control blocks, first fit, the error codes the driver's
// allocation paths rely on, and the console.
#include <gtest/gtest.h>

#include "platform/machine.h"

namespace pc98::sim {
namespace {

Regs dos(Machine& m, uint16_t ax, uint16_t bx = 0, uint16_t es = 0) {
    Regs r;
    r.ax = ax;
    r.bx = bx;
    r.es = es;
    m.dos(r);
    return r;
}

constexpr uint16_t kArena = kConventionalTop - kArenaStart - 1; // the one free block at start

TEST(MachineDos, FirstFitSplitsAndFreeingMergesBack) {
    Machine m;
    EXPECT_EQ(m.free_paragraphs(), kArena);
    Regs a = dos(m, 0x4800, 0x100), b = dos(m, 0x4800, 0x200), c = dos(m, 0x4800, 0x10);
    ASSERT_FALSE(a.carry || b.carry || c.carry);
    EXPECT_EQ(a.ax, kArenaStart + 1);
    EXPECT_EQ(b.ax, a.ax + 0x101);
    EXPECT_EQ(c.ax, b.ax + 0x201);
    // Freeing a gives a hole of 0x100: the next request that fits lands there (first fit), one
    // that does not goes behind c.
    EXPECT_FALSE(dos(m, 0x4900, 0, a.ax).carry);
    EXPECT_EQ(dos(m, 0x4800, 0x101).ax, c.ax + 0x11);
    EXPECT_EQ(dos(m, 0x4800, 0x80).ax, a.ax);
    // Freeing everything restores one block of the whole arena.
    for (const MemoryBlock& blk : m.blocks())
        if (blk.owner != 0) dos(m, 0x4900, 0, blk.segment);
    EXPECT_EQ(m.free_paragraphs(), kArena);
    EXPECT_EQ(m.largest_free_block(), kArena);
    ASSERT_EQ(m.blocks().size(), 1u);
}

TEST(MachineDos, RefusalReportsLargestFreeBlock) {
    Machine m;
    Regs r = dos(m, 0x4800, 0xFF00);
    EXPECT_TRUE(r.carry);
    EXPECT_EQ(r.ax, kDosNoMemory);
    EXPECT_EQ(r.bx, kArena);
    // A zero-size request succeeds, as DOS's does.
    EXPECT_FALSE(dos(m, 0x4800, 0).carry);
    EXPECT_EQ(dos(m, 0x4800, 0xFF00).bx, kArena - 1);
}

TEST(MachineDos, ResizeShrinksGrowsAndReportsTheMost) {
    Machine m;
    uint16_t a = dos(m, 0x4800, 0x100).ax;
    uint16_t b = dos(m, 0x4800, 0x100).ax;
    EXPECT_FALSE(dos(m, 0x4A00, 0x40, a).carry); // leaves a free block of 0xBF
    Regs grow = dos(m, 0x4A00, 0x101, a);        // 0x40 + 1 + 0xBF = 0x100 at most
    EXPECT_TRUE(grow.carry);
    EXPECT_EQ(grow.ax, kDosNoMemory);
    EXPECT_EQ(grow.bx, 0x100);
    EXPECT_FALSE(dos(m, 0x4A00, 0x100, a).carry);
    EXPECT_EQ(m.blocks()[1].segment, b);
    // The last block grows into the free rest of the arena.
    EXPECT_FALSE(dos(m, 0x4A00, 0x1000, b).carry);
    EXPECT_EQ(m.free_paragraphs(), kArena - 0x100 - 0x1000 - 2);
}

// A merge wipes the MCB it absorbs: a block handed out later over that paragraph finds no old
// signature, owner or size word in it. Both merges: a free block taking the free ones behind it
// (on the next allocation) and a block grown by 4Ah into its free neighbour.
TEST(MachineDos, AbsorbedMcbsAreWiped) {
    const struct {
        const char* name;
        bool grow; // 4Ah on a, else a freed and a larger block allocated over a and b
    } kCases[] = {{"allocation over two free blocks", false}, {"a grown into b", true}};
    for (const auto& c : kCases) {
        Machine m;
        const uint16_t a = dos(m, 0x4800, 0x100).ax, b = dos(m, 0x4800, 0x200).ax;
        ASSERT_FALSE(dos(m, 0x4800, 0x10).carry); // keeps a and b away from the free rest
        ASSERT_FALSE(dos(m, 0x4900, 0, b).carry);
        if (c.grow) {
            ASSERT_FALSE(dos(m, 0x4A00, 0x280, a).carry) << c.name;
        } else {
            ASSERT_FALSE(dos(m, 0x4900, 0, a).carry);
            ASSERT_EQ(dos(m, 0x4800, 0x280).ax, a) << c.name;
        }
        EXPECT_EQ(m.read_bytes(uint32_t(b - 1) << 4, 5), std::vector<uint8_t>(5, 0)) << c.name;
        EXPECT_TRUE(m.chain_intact()) << c.name;
    }
}

TEST(MachineDos, InvalidBlocksAndDamagedChain) {
    Machine m;
    uint16_t a = dos(m, 0x4800, 0x100).ax;
    EXPECT_EQ(dos(m, 0x4900, 0, a + 1).ax, kDosInvalidBlock);
    EXPECT_EQ(dos(m, 0x4A00, 1, 0x1234).ax, kDosInvalidBlock);
    m.damage_mcb_chain();
    EXPECT_FALSE(m.chain_intact());
    for (uint16_t ax : {0x4800, 0x4900, 0x4A00}) {
        Regs r = dos(m, ax, 0x10, a);
        EXPECT_TRUE(r.carry);
        EXPECT_EQ(r.ax, kDosChainDamaged) << std::hex << ax;
    }
}

// A host that writes through a pointer into an MCB can give a block a size that reaches past the
// arena: DOS then finds the chain damaged and never hands out memory at A000h or above.
TEST(MachineDos, ASizeWordPastTheArenaIsADamagedChain) {
    for (const uint16_t size : {uint16_t(0xFFFF), uint16_t(0x9E00), uint16_t(kArena + 1)}) {
        Machine m;
        const uint16_t a = dos(m, 0x4800, 0x100).ax;
        m.write16({3, uint16_t(a - 1)}, size); // the size word of a's MCB
        EXPECT_FALSE(m.chain_intact()) << size;
        for (uint16_t ax : {0x4800, 0x4900, 0x4A00}) {
            Regs r = dos(m, ax, 0x10, a);
            EXPECT_TRUE(r.carry) << std::hex << ax << " " << size;
            EXPECT_EQ(r.ax, kDosChainDamaged) << std::hex << ax << " " << size;
        }
    }
    // The largest size that still ends at the top of the arena is intact.
    Machine m;
    m.write16({3, kArenaStart}, kArena);
    EXPECT_TRUE(m.chain_intact());
}

TEST(MachineDos, InjectedFailuresAndFreeMemorySetting) {
    Machine m;
    ASSERT_TRUE(m.set_free_memory(0x500));
    EXPECT_EQ(m.free_paragraphs(), 0x500u);
    EXPECT_EQ(dos(m, 0x4800, 0x501).bx, 0x500);
    m.fail_allocation(1);
    m.fail_allocation(2, kDosChainDamaged);
    EXPECT_FALSE(dos(m, 0x4800, 0x10).carry);
    Regs second = dos(m, 0x4800, 0x10);
    EXPECT_TRUE(second.carry);
    EXPECT_EQ(second.ax, kDosNoMemory);
    EXPECT_EQ(second.bx, 0x500 - 0x11);
    EXPECT_EQ(dos(m, 0x4800, 0x10).ax, kDosChainDamaged);
    EXPECT_FALSE(dos(m, 0x4800, 0x10).carry);
    // More than there is: refused, nothing changes. A new setting gives back the reserve first.
    EXPECT_FALSE(m.set_free_memory(0xA0000));
    EXPECT_EQ(m.free_paragraphs(), 0x500u - 0x22);
    ASSERT_TRUE(m.set_free_memory(0x1000));
    EXPECT_EQ(m.free_paragraphs(), 0x1000u);
    EXPECT_EQ(m.largest_free_block(), 0x1000);
}

TEST(MachineDos, PrintStringStopsAtDollar) {
    Machine m;
    const char text[] = "notice\r\n$after";
    m.write_bytes(0x12340, reinterpret_cast<const uint8_t*>(text), sizeof text);
    Regs r;
    r.ax = 0x0900;
    r.ds = 0x1234;
    r.dx = 0;
    m.dos(r);
    EXPECT_EQ(m.console(), "notice\r\n");
    ASSERT_EQ(m.dos_log().size(), 1u);
    EXPECT_EQ(m.dos_log()[0].function, 0x09);
}

TEST(MachineBios, RecordsCallsAndDisplayState) {
    Machine m;
    const uint8_t block[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    m.write_bytes(0x20010, block, 8);
    auto bios = [&](uint16_t ax, uint16_t cx = 0) {
        Regs r;
        r.ax = ax;
        r.cx = cx;
        r.ds = 0x2000;
        r.bx = 0x0010;
        m.bios(r);
    };
    EXPECT_FALSE(m.display().graphics_on);
    bios(0x4000);
    bios(0x4200, 0xC000);
    bios(0x4300);
    bios(0x1200);
    EXPECT_TRUE(m.display().graphics_on);
    EXPECT_FALSE(m.display().text_cursor_on);
    EXPECT_EQ(m.display().display_area, 0xC0);
    ASSERT_EQ(m.bios_log().size(), 4u);
    EXPECT_TRUE(m.bios_log()[0].has_block);
    EXPECT_EQ(m.bios_log()[2].block[7], 8);
    EXPECT_FALSE(m.bios_log()[1].has_block);
    EXPECT_EQ(m.bios_log()[1].ch, 0xC0);
}

} // namespace
} // namespace pc98::sim
