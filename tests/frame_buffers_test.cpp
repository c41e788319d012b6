// The ScaleTable and WorkBuffer blocks: allocate_high, alloc_buffers, free_buffers,
// get_work_buffer, and the status byte of every row of the status table.
#include <functional>

#include <gtest/gtest.h>

#include "frame/frame.h"
#include "state/viewport.h"
#include "support/session_fixture.h"

namespace pc98 {
namespace {

using testing::BothPathsTest;
using testing::SessionTest;

// The size of the DOS block at `segment`, from its MCB.
uint16_t block_paragraphs(sim::Machine& m, uint16_t segment) {
    return m.read16({3, uint16_t(segment - 1)});
}

class Buffers : public BothPathsTest {
  protected:
    FarPtr ws = out(2), status = out(1);
    uint16_t work_segment() { return s.read16(ws); }
    uint8_t status_byte() { return s.read8(status); }
};
INSTANTIATE_BOTH_PATHS(Buffers);

TEST_P(Buffers, AllocBuffersTakesBothBlocksAndReportsTheWorkSegment) {
    const uint32_t free_before = m.free_paragraphs();
    EXPECT_EQ((run<&alloc_buffers>(ws, uint16_t(2), status)), 0);
    EXPECT_EQ(status_byte(), 0);
    ASSERT_NE(st.WorkBuffer.seg, 0);
    EXPECT_EQ(work_segment(), st.WorkBuffer.seg);
    EXPECT_EQ(st.WorkBufferUpper, (FarPtr{8192, st.WorkBuffer.seg}));
    EXPECT_EQ(block_paragraphs(m, st.WorkBuffer.seg), 0x400);
    EXPECT_EQ(block_paragraphs(m, st.ScaleTable), 161);
    EXPECT_EQ(st.ScaleTableZoom, 0xFFFF);
    EXPECT_EQ(run<&get_work_buffer>(), (FarPtr{0, st.WorkBuffer.seg}));
    run<&free_buffers>();
    EXPECT_EQ(run<&get_work_buffer>(), (FarPtr{0, 0}));
    EXPECT_EQ(st.WorkBufferUpper, (FarPtr{8192, 0}));
    EXPECT_EQ(st.ScaleTable, 0);
    EXPECT_EQ(m.free_paragraphs(), free_before);
    EXPECT_EQ(m.largest_free_block(), free_before);
}

TEST_P(Buffers, GetWorkBufferBeforeAnyAllocation) {
    EXPECT_EQ(run<&get_work_buffer>(), (FarPtr{0, 0}));
}

struct StatusCase {
    const char* name;
    int entry;         // 0 open_display, 2 alloc_buffers
    bool already_open; // open_display on an open display
    uint16_t max_zoom;
    // Prepares the machine after the display was opened (when already_open).
    std::function<void(sim::Machine&)> setup;
    uint8_t status;
    bool work_segment_written;
};

class StatusTable : public SessionTest, public ::testing::WithParamInterface<StatusCase> {};

// With max_zoom 0 the ScaleTable needs 4097 paragraphs (4099 with filler room), the WorkBuffer
// 0x402. Free memory of 2000 admits the WorkBuffer only. With max_zoom 2 (161 paragraphs), 1188
// free paragraphs leave 1025 after the ScaleTable: too few for the WorkBuffer.
void only_work_buffer_fits(sim::Machine& m) {
    ASSERT_TRUE(m.set_free_memory(2000));
}
void only_scale_table_fits(sim::Machine& m) {
    ASSERT_TRUE(m.set_free_memory(1188));
}

TEST_P(StatusTable, FinalStatus) {
    const StatusCase& c = GetParam();
    FarPtr ws = out(2), status = out(1);
    if (c.already_open) {
        open_display(st, ws, 1, status);
        ASSERT_EQ(s.read8(status), 0);
        free_buffers(st); // the display stays open, the blocks are gone
        s.write16(ws, 0xEEEE);
        s.write8(status, 0xEE);
    }
    if (c.setup) c.setup(m);
    const uint32_t free_before = m.free_paragraphs();
    if (c.entry == 0)
        open_display(st, ws, c.max_zoom, status);
    else
        alloc_buffers(st, ws, c.max_zoom, status);
    EXPECT_EQ(s.read8(status), c.status);
    EXPECT_EQ(s.read16(ws) != 0xEEEE, c.work_segment_written);
    if (c.work_segment_written) {
        EXPECT_EQ(s.read16(ws), st.WorkBuffer.seg);
    }
    // Nothing stays allocated from a failed attempt.
    free_buffers(st);
    EXPECT_EQ(m.free_paragraphs(), free_before);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, StatusTable,
    ::testing::Values(
        StatusCase{"BothAlloc", 2, false, 2, nullptr, 0, true},
        StatusCase{"BothOpen", 0, false, 2, nullptr, 0, true},
        StatusCase{"BothOpenAgain", 0, true, 2, nullptr, 0, true},
        StatusCase{"ScaleTableRefusedAlloc", 2, false, 0, only_work_buffer_fits, 8, false},
        StatusCase{"ScaleTableRefusedOpen", 0, false, 0, only_work_buffer_fits, 0, true},
        StatusCase{"ScaleTableRefusedOpenAgain", 0, true, 0, only_work_buffer_fits, 0, false},
        StatusCase{"WorkBufferRefusedAlloc", 2, false, 2, only_scale_table_fits, 8, false},
        StatusCase{"WorkBufferRefusedOpen", 0, false, 2,
                   // The first attempt (in alloc_buffers) runs out of memory, the second finds
                   // the chain damaged: the second code is reported.
                   [](sim::Machine& m) {
                       only_scale_table_fits(m);
                       m.fail_allocation(6, 7); // the filler of the second attempt
                   },
                   7, false},
        StatusCase{"WorkBufferRefusedOpenAgain", 0, true, 2, only_scale_table_fits, 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SessionTest, ScaleTableRefusedLeavesWriteModeAndTakesNoWorkBuffer) {
    set_xor_mode(st);
    only_work_buffer_fits(m);
    FarPtr ws = out(2), status = out(1);
    alloc_buffers(st, ws, 0, status);
    EXPECT_EQ(s.read8(status), 8);
    EXPECT_EQ(st.WriteMode, WriteModeId::Xor);
    EXPECT_EQ(st.WorkBuffer.seg, 0);
    EXPECT_EQ(st.ScaleTable, 0);
    // The DOS calls: the largest-block probe and the refused filler, nothing for the WorkBuffer.
    ASSERT_EQ(s.dos_log().size(), 2u);
    EXPECT_EQ(s.dos_log()[0].in.bx, 0xFF00);
    EXPECT_EQ(s.dos_log()[1].in.bx, uint16_t(2000 - 4099));
}

TEST_F(SessionTest, ScaleTableRefusedWithAWorkBufferInPlaceLeavesWorkSegmentAlone) {
    FarPtr ws = out(2), status = out(1);
    alloc_buffers(st, ws, 1, status); // WorkBuffer only
    ASSERT_NE(st.WorkBuffer.seg, 0);
    ASSERT_TRUE(m.set_free_memory(100));
    s.write16(ws, 0xEEEE);
    alloc_buffers(st, ws, 2, status);
    EXPECT_EQ(s.read8(status), 8);
    EXPECT_EQ(s.read16(ws), 0xEEEE);
}

TEST_F(SessionTest, AllocateHighTakesTheTopOfTheLargestBlock) {
    const uint32_t free_before = m.free_paragraphs();
    const uint16_t largest = m.largest_free_block();
    frame::Allocation a = frame::allocate_high(st, 0x400);
    ASSERT_TRUE(a.ok);
    // 48h FF00 (refused, BX = L), 48h L - (P + 2) filler, 48h P, 49h the filler.
    const auto& log = s.dos_log();
    ASSERT_EQ(log.size(), 4u);
    EXPECT_TRUE(log[0].out.carry);
    EXPECT_EQ(log[0].out.bx, largest);
    EXPECT_EQ(log[1].in.bx, uint16_t(largest - 0x402));
    EXPECT_EQ(log[2].in.bx, 0x400);
    EXPECT_EQ(log[3].function, 0x49);
    EXPECT_EQ(log[3].in.es, log[1].out.ax);
    // Behind the block only a free block of no paragraphs remains.
    const auto blocks = m.blocks();
    ASSERT_GE(blocks.size(), 2u);
    EXPECT_EQ(blocks[blocks.size() - 2].segment, a.segment);
    EXPECT_EQ(blocks.back().paragraphs, 0);
    EXPECT_EQ(m.free_paragraphs(), free_before - 0x402)
        << "the block and the MCB of the empty rest";
}

TEST_F(SessionTest, AllocateHighRefusalsLeaveNothingTaken) {
    ASSERT_TRUE(m.set_free_memory(0x401)); // L < P + 2
    frame::Allocation a = frame::allocate_high(st, 0x400);
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.error, 8);
    m.fail_allocation(2); // the block itself, after the filler was granted
    ASSERT_TRUE(m.set_free_memory(0x1000));
    a = frame::allocate_high(st, 0x400);
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.error, 8);
    EXPECT_EQ(m.free_paragraphs(), 0x1000u);
}

struct SizeCase {
    uint16_t max_zoom;
    uint16_t paragraphs; // 0: no table
};

class ScaleTableSize : public SessionTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(ScaleTableSize, FromMaxZoomWithEntriesHoldingTheirIndex) {
    const SizeCase c = GetParam();
    FarPtr ws = out(2), status = out(1);
    alloc_buffers(st, ws, c.max_zoom, status);
    EXPECT_EQ(s.read8(status), 0);
    EXPECT_EQ(st.ScaleTableZoom, 0xFFFF);
    if (c.paragraphs == 0) {
        EXPECT_EQ(st.ScaleTable, 0);
        return;
    }
    ASSERT_NE(st.ScaleTable, 0);
    EXPECT_EQ(block_paragraphs(m, st.ScaleTable), c.paragraphs);
    EXPECT_EQ(st.scale_table_entries, c.paragraphs * 8);
    for (uint32_t i = 0; i < c.paragraphs * 8u; ++i)
        ASSERT_EQ(s.read16(state::scale_table_address(st.ScaleTable, uint16_t(i))), i);
}

INSTANTIATE_TEST_SUITE_P(MaxZoom, ScaleTableSize,
                         ::testing::Values(SizeCase{1, 0}, SizeCase{2, 161}, SizeCase{10, 801},
                                           SizeCase{51, 4081}, SizeCase{102, 8161},
                                           SizeCase{0, 4097}, SizeCase{103, 4097},
                                           SizeCase{0xFFFF, 4097}));

TEST_F(SessionTest, SecondAllocKeepsTheTableUntilFreed) {
    FarPtr ws = out(2), status = out(1);
    alloc_buffers(st, ws, 2, status);
    const uint16_t table = st.ScaleTable;
    set_zoom(st, 2);
    alloc_buffers(st, ws, 10, status);
    EXPECT_EQ(st.ScaleTable, table);
    EXPECT_EQ(block_paragraphs(m, table), 161);
    EXPECT_EQ(st.ScaleTableZoom, 2);
    free_buffers(st);
    EXPECT_EQ(st.ScaleTableZoom, 0xFFFF);
    EXPECT_EQ(st.ZoomFactor, 2) << "free_buffers keeps ZoomFactor";
    alloc_buffers(st, ws, 10, status);
    EXPECT_EQ(block_paragraphs(m, st.ScaleTable), 801);
}

} // namespace
} // namespace pc98
