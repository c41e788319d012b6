// open_display and close_display: the BIOS sequence, the cleared screens, the display state, and
// the memory given back.
#include <gtest/gtest.h>

#include "frame/image.h"
#include "support/session_fixture.h"

namespace pc98 {
namespace {

// Runs open_display and close_display through both call paths and compares the recorded BIOS and
// DOS calls, the text and plane memory and the driver state with what is expected. The tests first
// plant values that the driver must replace or keep, clear the logs where setup calls would be
// counted too, then make the call under test. The ws and status cells belong to the fixture, so
// repeated calls in one test write to the same two places.
class Display : public testing::BothPathsTest {
  protected:
    FarPtr ws = out(2), status = out(1);
    std::vector<int> functions() {
        std::vector<int> f;
        for (const sim::BiosCall& c : s.bios_log())
            f.push_back(c.function);
        return f;
    }
    // Dirty text and plane memory, the last byte of each plane window included.
    void scribble() {
        // Offset 3998 is 2 * 1999, the last of the 2000 text cells, so a clear that stops one cell
        // short leaves 0x5555 behind.
        for (uint16_t seg : {kTextCharSegment, kTextAttrSegment})
            s.write16({3998, seg}, 0x5555);
        for (uint16_t seg : kPlaneSegment) {
            s.write8({0, seg}, 0xAA);
            s.write8({32767, seg}, 0xAA);
        }
    }
    void expect_cleared() {
        for (uint16_t i = 0; i < 2000; ++i) {
            ASSERT_EQ(s.read16({uint16_t(2 * i), kTextCharSegment}), 0x0020) << i;
            ASSERT_EQ(s.read16({uint16_t(2 * i), kTextAttrSegment}), 0x0081) << i;
        }
        // A 640x400 picture fills 32000 bytes of a plane; the loop goes on to 32768, so the tail
        // outside the picture must be zero too.
        for (unsigned k = 0; k < 3; ++k)
            for (unsigned i = 0; i < 32768; ++i)
                ASSERT_EQ(s.plane(k)[i], 0) << k << " " << i;
    }
};
INSTANTIATE_BOTH_PATHS(Display);

TEST_P(Display, OpenSendsTheBiosSequenceAndClears) {
    scribble();
    // Xor mode and zoom 7 differ from the Or mode and zoom 1 checked at the end, so those values
    // must come from open_display.
    set_xor_mode(st);
    st.ZoomFactor = 7;
    EXPECT_EQ((run<&open_display>(ws, uint16_t(1), status)), 0);
    EXPECT_EQ(s.read8(status), 0);
    EXPECT_EQ(s.read16(ws), st.WorkBuffer.seg);
    EXPECT_EQ(functions(), (std::vector<int>{0x41, 0x12, 0x40, 0x42, 0x43, 0x4A}));
    const auto& log = s.bios_log();
    const FarPtr block{frame::kGraphicsBiosBlockOffset, s.data_segment()};
    // Entries 2 and 4 are functions 0x40 and 0x43, which carry the parameter block; entries 3 and
    // 5, 0x42 and 0x4A, are checked by their CH value instead.
    for (int i : {2, 4}) {
        EXPECT_TRUE(log[i].has_block);
        EXPECT_EQ(log[i].block_at, block) << "the block lies in the driver's data";
        EXPECT_EQ(log[i].block, frame::kGraphicsBiosBlock);
    }
    EXPECT_EQ(log[3].ch, 0xC0);
    EXPECT_EQ(log[5].ch, 0x06);
    EXPECT_TRUE(s.display().graphics_on);
    EXPECT_FALSE(s.display().text_cursor_on);
    expect_cleared();
    EXPECT_EQ(st.DisplayOpen, 0xFF);
    EXPECT_EQ(st.ZoomFactor, 1);
    EXPECT_EQ(st.WriteMode, WriteModeId::Or);
    EXPECT_EQ(st.writers, &kOrWriters);
}

TEST_P(Display, OpenTwiceLeavesTheScreenAndResetsZoomAndMode) {
    run<&open_display>(ws, uint16_t(2), status);
    // A max_zoom of 2 gives a ScaleTable, and set_zoom marks it as built for 2. The second open
    // puts ZoomFactor back to 1 but keeps that mark, so the two fields can differ afterwards.
    set_zoom(st, 2);
    set_xor_highlight(st);
    s.write8({100, kPlaneSegment[1]}, 0x3C);
    m.clear_logs();
    // With 0xEE planted here, the 0 read below proves that the second call reports its own status.
    s.write8(status, 0xEE);
    run<&open_display>(ws, uint16_t(2), status);
    EXPECT_EQ(s.read8(status), 0);
    EXPECT_TRUE(s.bios_log().empty());
    EXPECT_EQ(s.read8({100, kPlaneSegment[1]}), 0x3C);
    EXPECT_EQ(st.ZoomFactor, 1);
    EXPECT_EQ(st.ScaleTableZoom, 2) << "the table and its build stay";
    EXPECT_EQ(st.WriteMode, WriteModeId::Or);
    EXPECT_EQ(st.ColorMap[5], 5);
}

TEST_P(Display, CloseClearsTurnsTextOnAndGivesTheMemoryBack) {
    const auto blocks_before = m.blocks();
    const uint32_t free_before = m.free_paragraphs();
    // A max_zoom of 0 still allocates a ScaleTable, so close_display has two blocks to return.
    run<&open_display>(ws, uint16_t(0), status);
    ASSERT_LT(m.free_paragraphs(), free_before);
    set_color(st, 3);
    st.ZoomFactor = 4;
    scribble();
    m.clear_logs();
    run<&close_display>();
    EXPECT_EQ(functions(), (std::vector<int>{0x12, 0x0C, 0x11}));
    expect_cleared();
    EXPECT_TRUE(s.display().graphics_on) << "the graphics display is not switched off";
    EXPECT_TRUE(s.display().text_on);
    EXPECT_TRUE(s.display().text_cursor_on);
    EXPECT_EQ(st.DisplayOpen, 0);
    EXPECT_EQ(st.ScaleTable, 0);
    EXPECT_EQ(st.WorkBuffer, (FarPtr{0, 0}));
    EXPECT_EQ(st.ScaleTableZoom, 0xFFFF);
    // Closing resets the buffers and the open flag but keeps the drawing settings made above.
    EXPECT_EQ(st.ZoomFactor, 4);
    EXPECT_EQ(st.CurrentColor, 3);
    EXPECT_EQ(m.free_paragraphs(), free_before);
    // The free total alone would not reveal fragmentation; the same block count and largest block
    // show that the freed blocks merged again.
    EXPECT_EQ(m.blocks().size(), blocks_before.size());
    EXPECT_EQ(m.largest_free_block(), blocks_before.back().paragraphs);
}

// alloc_buffers alone does not open the display, so close_display skips the BIOS calls and the
// clear but still frees the ScaleTable and the WorkBuffer, one 0x49 each.
TEST_P(Display, CloseWithoutOpenOnlyFrees) {
    run<&alloc_buffers>(ws, uint16_t(2), status);
    scribble();
    m.clear_logs();
    run<&close_display>();
    EXPECT_TRUE(s.bios_log().empty());
    EXPECT_EQ(st.ScaleTable, 0);
    EXPECT_EQ(st.WorkBuffer.seg, 0);
    EXPECT_EQ(s.read8({0, kPlaneSegment[0]}), 0xAA) << "no clear";
    ASSERT_EQ(s.dos_log().size(), 2u);
    EXPECT_EQ(s.dos_log()[0].function, 0x49);
    EXPECT_EQ(s.dos_log()[1].function, 0x49);
    // Repeating it is harmless.
    run<&close_display>();
    // The log was not cleared, so 2 means the second close sent no further free for the zeroed
    // segments.
    EXPECT_EQ(s.dos_log().size(), 2u);
}

} // namespace
} // namespace pc98
