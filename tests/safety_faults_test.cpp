// Faults of the platform under the buffer and display entries: DOS refusing each of the three
// requests of allocate_high (the 0FF00h probe, the filler, the block) for either block, through
// alloc_buffers and open_display with the display closed and open; a damaged MCB chain; and long
// sequences of the four entries, after which every block the driver took was freed exactly once.
#include <map>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "frame/frame.h"
#include "pc98gfx/entries.h"
#include "support/session_fixture.h"

namespace pc98 {
namespace {

// Every block DOS granted in `log` is freed exactly once, and nothing else is freed. Returns the
// first fault as text, empty when there is none.
std::string blocks_freed_once(const std::vector<sim::DosCall>& log) {
    std::map<uint16_t, int> held; // segment -> times granted minus times freed
    for (const sim::DosCall& c : log) {
        if (c.function == 0x48 && !c.out.carry) ++held[c.out.ax];
        if (c.function != 0x49) continue;
        if (held[c.in.es] != 1) return "block " + std::to_string(c.in.es) + " freed while not held";
        --held[c.in.es];
    }
    for (const auto& [seg, n] : held)
        if (n != 0) return "block " + std::to_string(seg) + " never freed";
    return {};
}

// One refused request: the nth 48h call from the entry's start fails with `error`.
struct Refusal {
    unsigned nth;
    uint16_t error;
};

class SafetySession : public testing::SessionTest {};

struct RefusalCase {
    const char* name;
    int entry;        // 0 open_display, 2 alloc_buffers
    bool open_before; // open_display on an open display (whose blocks were freed)
    uint16_t max_zoom;
    std::vector<Refusal> refusals;
    uint8_t status;
    bool work_segment_written;
    bool scale_table_after;
    bool work_buffer_after;
};

class RefusedStep : public testing::SessionTest,
                    public ::testing::WithParamInterface<RefusalCase> {};

// The 48h calls of one allocate_high: probe, filler, block. With max_zoom 2 the ScaleTable takes
// calls 0 to 2 and the WorkBuffer 3 to 5; a refusal at step k of an attempt makes the next
// attempt start at k + 1. A probe refused with 7 reports no largest block (BX = 0): the filler
// request then wraps to 0 - (P + 2) paragraphs, which DOS refuses for lack of memory.
TEST_P(RefusedStep, StatusWorkSegmentAndNothingLeftTaken) {
    const RefusalCase& c = GetParam();
    FarPtr ws = out(2), status = out(1);
    if (c.open_before) {
        ASSERT_TRUE(s.call(0, {ws, 1, status}).ok);
        ASSERT_TRUE(s.call(3, {}).ok); // free_buffers: the display stays open
    }
    s.write16(ws, 0xEEEE);
    s.write8(status, 0xEE);
    const uint32_t free_before = m.free_paragraphs();
    m.clear_logs();
    for (const Refusal& r : c.refusals)
        m.fail_allocation(r.nth, r.error);
    ASSERT_TRUE(s.call(c.entry, {ws, c.max_zoom, status}).ok);
    EXPECT_EQ(s.read8(status), c.status);
    EXPECT_EQ(s.read16(ws) != 0xEEEE, c.work_segment_written);
    if (c.work_segment_written) {
        EXPECT_EQ(s.read16(ws), st.WorkBuffer.seg);
    }
    EXPECT_EQ(st.ScaleTable != 0, c.scale_table_after);
    EXPECT_EQ(st.WorkBuffer.seg != 0, c.work_buffer_after);
    EXPECT_EQ(st.WorkBufferUpper.seg, st.WorkBuffer.seg);
    EXPECT_EQ(s.call(4, {}).dx_ax(), st.WorkBuffer) << "get_work_buffer";
    // Nothing stays allocated from the failed attempt.
    ASSERT_TRUE(s.call(3, {}).ok);
    EXPECT_EQ(m.free_paragraphs(), free_before);
    EXPECT_EQ(blocks_freed_once(m.dos_log()), "");
}

INSTANTIATE_TEST_SUITE_P(
    Steps, RefusedStep,
    ::testing::Values(
        // alloc_buffers: a refused ScaleTable reports 8 and attempts no WorkBuffer.
        RefusalCase{"AllocTableProbe", 2, false, 2, {{0, 7}}, 8, false, false, false},
        RefusalCase{"AllocTableFiller", 2, false, 2, {{1, 8}}, 8, false, false, false},
        RefusalCase{"AllocTableFillerChain", 2, false, 2, {{1, 7}}, 8, false, false, false},
        RefusalCase{"AllocTableBlock", 2, false, 2, {{2, 8}}, 8, false, false, false},
        RefusalCase{"AllocTableBlockChain", 2, false, 2, {{2, 7}}, 8, false, false, false},
        // alloc_buffers: a refused WorkBuffer reports DOS's code; the ScaleTable stays.
        RefusalCase{"AllocWorkProbe", 2, false, 2, {{3, 7}}, 8, false, true, false},
        RefusalCase{"AllocWorkFiller", 2, false, 2, {{4, 8}}, 8, false, true, false},
        RefusalCase{"AllocWorkFillerChain", 2, false, 2, {{4, 7}}, 7, false, true, false},
        RefusalCase{"AllocWorkBlock", 2, false, 2, {{5, 8}}, 8, false, true, false},
        RefusalCase{"AllocWorkBlockChain", 2, false, 2, {{5, 7}}, 7, false, true, false},
        RefusalCase{"AllocNoTableWorkBlock", 2, false, 1, {{2, 7}}, 7, false, false, false},
        // open_display on a closed display: after a refused ScaleTable the WorkBuffer is
        // obtained in enter_graphics_mode, and its outcome is the status.
        RefusalCase{"OpenTableProbe", 0, false, 2, {{0, 7}}, 0, true, false, true},
        RefusalCase{"OpenTableBlock", 0, false, 2, {{2, 8}}, 0, true, false, true},
        RefusalCase{
            "OpenTableThenWorkFiller", 0, false, 2, {{1, 8}, {3, 7}}, 7, false, false, false},
        RefusalCase{
            "OpenTableThenWorkBlock", 0, false, 2, {{2, 7}, {5, 8}}, 8, false, false, false},
        // A refused first WorkBuffer attempt is made good by the second one.
        RefusalCase{"OpenWorkFirstAttempt", 0, false, 2, {{4, 7}}, 0, true, true, true},
        // Both attempts refused: the code of the second one is reported.
        RefusalCase{"OpenWorkBothAttempts", 0, false, 2, {{4, 8}, {7, 7}}, 7, false, true, false},
        RefusalCase{"OpenWorkBothProbes", 0, false, 2, {{3, 7}, {5, 7}}, 8, false, true, false},
        // open_display on an open display reports 0 whatever happened; work_segment is written
        // only by a WorkBuffer attempt that succeeds, which here there is none of.
        RefusalCase{"OpenAgainTableFiller", 0, true, 2, {{1, 8}}, 0, false, false, false},
        RefusalCase{"OpenAgainTableBlock", 0, true, 2, {{2, 7}}, 0, false, false, false},
        RefusalCase{"OpenAgainWorkFiller", 0, true, 2, {{4, 7}}, 0, false, true, false},
        RefusalCase{"OpenAgainWorkBlock", 0, true, 1, {{2, 8}}, 0, false, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A DOS that grants even the 0FF00h probe: the driver gives the block back and reports no
// memory, as for any other refusal.
TEST(SafetyProbe, AGrantedProbeIsGivenBackAndCountsAsNoMemory) {
    static std::vector<Regs> calls;
    calls.clear();
    std::vector<uint8_t> memory(kAddressSpaceSize);
    Platform p;
    p.memory = memory.data();
    p.int21 = [](Platform&, Regs& r) {
        calls.push_back(r);
        r.carry = false;
        r.ax = 0x3000; // every request granted at the same segment
    };
    p.int18 = [](Platform&, Regs&) {};
    p.set_interrupts = [](Platform&, bool) {};
    DriverState st{&p};
    const frame::Allocation a = frame::allocate_high(st, 0x400);
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.error, 8);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].ax >> 8, 0x48);
    EXPECT_EQ(calls[0].bx, 0xFF00);
    EXPECT_EQ(calls[1].ax >> 8, 0x49);
    EXPECT_EQ(calls[1].es, 0x3000);
}

struct DamageCase {
    const char* name;
    int entry;
    uint16_t max_zoom;
    uint8_t status;
};

class DamagedChain : public testing::SessionTest,
                     public ::testing::WithParamInterface<DamageCase> {};

// With the chain damaged every request fails with 7, the probe too (BX = 0). The ScaleTable's
// refusal is always reported as 8, the WorkBuffer's as DOS's 7. The guard checks that nothing
// but the status byte (and, for open_display, the screens) is written.
TEST_P(DamagedChain, ReportsTheErrorAndTakesNothing) {
    const DamageCase& c = GetParam();
    FarPtr ws = out(2), status = out(1);
    m.damage_mcb_chain();
    ASSERT_TRUE(s.call(c.entry, {ws, c.max_zoom, status}).ok);
    EXPECT_EQ(s.read8(status), c.status);
    EXPECT_EQ(s.read16(ws), 0xEEEE);
    EXPECT_EQ(st.ScaleTable, 0);
    EXPECT_EQ(st.WorkBuffer.seg, 0);
    for (const sim::DosCall& d : s.dos_log())
        EXPECT_TRUE(d.function != 0x48 || d.out.carry) << "no block was granted";
    ASSERT_TRUE(s.call(1, {}).ok); // close_display
}

INSTANTIATE_TEST_SUITE_P(Entries, DamagedChain,
                         ::testing::Values(DamageCase{"AllocWithTable", 2, 2, 8},
                                           DamageCase{"AllocWorkBufferOnly", 2, 1, 7},
                                           DamageCase{"OpenWithTable", 0, 2, 7},
                                           DamageCase{"OpenWorkBufferOnly", 0, 1, 7}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SafetySession, BlocksHeldWhenTheChainBreaksAreForgottenOnFree) {
    FarPtr ws = out(2), status = out(1);
    ASSERT_TRUE(s.call(0, {ws, 2, status}).ok);
    ASSERT_NE(st.WorkBuffer.seg, 0);
    m.damage_mcb(uint16_t(st.WorkBuffer.seg - 1));
    m.clear_logs();
    ASSERT_TRUE(s.call(1, {}).ok); // close_display: DOS refuses both frees, unexamined
    EXPECT_EQ(st.ScaleTable, 0);
    EXPECT_EQ(st.WorkBuffer.seg, 0);
    int frees = 0;
    for (const sim::DosCall& d : s.dos_log())
        frees += d.function == 0x49;
    EXPECT_EQ(frees, 2) << "each block freed once, not retried";
    ASSERT_TRUE(s.call(3, {}).ok);
    EXPECT_EQ(s.dos_log().size(), 2u) << "a second free_buffers frees nothing";
}

// Seeded random sequences of open_display, alloc_buffers, free_buffers and close_display with
// random max_zoom, free memory and refusals. After each sequence and a final close_display every
// block DOS granted has been freed exactly once and the free memory is what it was.
TEST_F(SafetySession, AnySequenceOfBufferEntriesFreesEveryBlockOnce) {
    std::mt19937 rng(1991);
    const uint32_t all = m.free_paragraphs();
    FarPtr ws = out(2), status = out(1);
    for (int round = 0; round < 150; ++round) {
        ASSERT_TRUE(m.set_free_memory(all));
        const uint32_t free_before = m.free_paragraphs();
        m.clear_logs();
        std::string trail;
        for (int step = 0; step < 10; ++step) {
            const unsigned pick = rng() % 8;
            if (pick == 6) {
                const uint32_t amount = rng() % 2 ? 0x402 + rng() % 8 : 4000 + rng() % 2000;
                m.set_free_memory(amount > all ? all : amount);
                trail += " free" + std::to_string(amount);
                continue;
            }
            if (pick == 7) {
                m.fail_allocation(rng() % 6, rng() % 2 ? 7 : 8);
                trail += " fail";
                continue;
            }
            const int entry = int(pick % 4); // 0 open, 1 close, 2 alloc, 3 free
            const uint16_t max_zoom = uint16_t(rng() % 4 == 0 ? 0 : rng() % 12);
            // Appended piece by piece: GCC 12 at -O3 warns falsely (-Wrestrict) on the chained
            // form.
            trail += ' ';
            trail += std::to_string(entry);
            trail += '/';
            trail += std::to_string(max_zoom);
            const sim::CallResult r = entry == 0 || entry == 2
                                          ? s.call(entry, {ws, max_zoom, status})
                                          : s.call(entry, {});
            ASSERT_TRUE(r.ok) << trail << ": " << r.error();
            // The state names exactly the blocks the guard saw taken and not freed.
            if (sim::WriteGuard* g = s.write_guard()) {
                size_t held = (st.ScaleTable != 0) + (st.WorkBuffer.seg != 0);
                ASSERT_EQ(g->held_blocks().size(), held) << trail;
            }
        }
        ASSERT_TRUE(s.call(1, {}).ok);
        ASSERT_EQ(blocks_freed_once(m.dos_log()), "") << trail;
        ASSERT_TRUE(m.set_free_memory(all));
        ASSERT_EQ(m.free_paragraphs(), free_before) << trail;
        ASSERT_EQ(st.DisplayOpen, 0);
    }
}

} // namespace
} // namespace pc98
