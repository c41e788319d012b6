// Colour and write mode: set_color through ColorMap and PlaneMaskTable, the three mode entries
// with the writer swap and the interrupt flag, and the highlight rules.
#include <gtest/gtest.h>

#include "raster/writers.h"
#include "support/session_fixture.h"

namespace pc98 {
namespace {

class Colour : public testing::BothPathsTest {};
INSTANTIATE_BOTH_PATHS(Colour);

// The load state is not one that set_color produces: PlaneSelect starts at FFh, while
// set_color(15) leaves 7.
TEST_P(Colour, AfterLoadColour15InAllPlanesOrMode) {
    EXPECT_EQ(run<&get_color>(), 15);
    EXPECT_EQ(st.PlaneSelect, 0xFF);
    EXPECT_EQ(st.writers, &kOrWriters);
}

TEST_P(Colour, SetColorMapsHostColourToPlanes) {
    // host colour -> planes (bit 0 blue, bit 1 red, bit 2 green)
    const uint8_t planes[16] = {0, 1, 4, 5, 2, 3, 6, 7, 7, 1, 4, 5, 2, 3, 6, 7};
    for (uint8_t c = 0; c < 16; ++c) {
        run<&set_color>(c);
        EXPECT_EQ(run<&get_color>(), c);
        EXPECT_EQ(st.PlaneSelect, planes[c]) << int(c);
    }
}

// Colour 6 is set first so that an ignored call shows: both the colour and its planes must survive
// 16, the first value out of range, and 255, the largest byte.
TEST_P(Colour, ColoursAbove15AreIgnored) {
    run<&set_color>(uint8_t(6));
    run<&set_color>(uint8_t(16));
    run<&set_color>(uint8_t(255));
    EXPECT_EQ(run<&get_color>(), 6);
    EXPECT_EQ(st.PlaneSelect, 6);
}

class ColourSlots : public testing::SessionTest {};

// Read as a whole word, 0105h would be above 15 and ignored, leaving the load colour 15; only its
// low byte gives 5.
TEST_F(ColourSlots, SetColorUsesTheLowByteOfItsSlotAndGetColorAnswersInAL) {
    ASSERT_TRUE(s.call(8, {0x0105}).ok);
    EXPECT_EQ(st.CurrentColor, 5);
    sim::CallResult r = s.call(7);
    EXPECT_EQ(r.al(), 5);
}

struct ModeCase {
    // Passed to Session::entry_number and also used as the test's suffix, so it must be the exact
    // entry name.
    const char* name;
    WriteModeId mode;
    bool highlight;
};

class ModeSwitch : public testing::SessionTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(ModeSwitch, SwapsWritersAndMapWithInterruptsDisabledThenEnabled) {
    const ModeCase c = GetParam();
    for (bool enabled_before : {true, false}) {
        set_xor_highlight(st); // a mode to leave: highlight map, XOR
        set_color(st, 2);      // CurrentColor 15 under the highlight map, all planes
        // Planted by hand: colour 15 maps to 7 here, so a 4 that survives proves that the entry
        // left PlaneSelect alone.
        st.PlaneSelect = 4;
        m.set_interrupts(enabled_before);
        // Cleared after the flag is set up, so that the log holds only the entry's own changes.
        m.clear_logs();
        ASSERT_TRUE(s.call(sim::Session::entry_number(c.name)).ok);
        EXPECT_EQ(m.interrupt_log(), (std::vector<bool>{false, true}));
        // Interrupts end up enabled even when they were disabled before the call; the entry does
        // not restore the caller's flag.
        EXPECT_TRUE(m.interrupts_enabled());
        EXPECT_EQ(st.WriteMode, c.mode);
        EXPECT_EQ(st.writers, c.mode == WriteModeId::Or ? &kOrWriters : &kXorWriters);
        EXPECT_EQ(st.CurrentColor, 15) << "no mode entry changes CurrentColor";
        EXPECT_EQ(st.PlaneSelect, c.highlight ? 7 : 4);
        EXPECT_EQ(st.ColorMap[0], 0);
        for (int i = 1; i < 16; ++i)
            EXPECT_EQ(st.ColorMap[i], c.highlight ? 15 : i);
    }
}

INSTANTIATE_TEST_SUITE_P(Entries, ModeSwitch,
                         ::testing::Values(ModeCase{"set_or_mode", WriteModeId::Or, false},
                                           ModeCase{"set_xor_mode", WriteModeId::Xor, false},
                                           ModeCase{"set_xor_highlight", WriteModeId::Xor, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(Colour, HighlightModeDrawsEveryColourButZeroInAllPlanes) {
    run<&set_color>(uint8_t(2));
    run<&set_xor_highlight>();
    EXPECT_EQ(run<&get_color>(), 2) << "CurrentColor stays";
    EXPECT_EQ(st.PlaneSelect, 7);
    run<&set_color>(uint8_t(3));
    // set_color stores the mapped colour, not its argument, so 3 reads back as 15.
    EXPECT_EQ(run<&get_color>(), 15);
    EXPECT_EQ(st.PlaneSelect, 7);
    run<&set_color>(uint8_t(0));
    EXPECT_EQ(run<&get_color>(), 0);
    EXPECT_EQ(st.PlaneSelect, 0);
    // Stored as 15 through the highlight map; set_or_mode then resets the map but neither the
    // colour nor its planes, so 9 must be set again to select plane 1.
    run<&set_color>(uint8_t(9));
    // Leaving highlight mode keeps the highlight colour until the next set_color.
    run<&set_or_mode>();
    EXPECT_EQ(run<&get_color>(), 15);
    EXPECT_EQ(st.PlaneSelect, 7);
    run<&set_color>(uint8_t(9));
    EXPECT_EQ(run<&get_color>(), 9);
    EXPECT_EQ(st.PlaneSelect, 1);
}

TEST_P(Colour, XorModeKeepsThePlanesOfTheColourSetBefore) {
    run<&set_color>(uint8_t(4));
    run<&set_xor_mode>();
    EXPECT_EQ(st.PlaneSelect, 2);
    EXPECT_EQ(st.writers, &kXorWriters);
    run<&set_or_mode>();
    EXPECT_EQ(st.PlaneSelect, 2);
    EXPECT_EQ(st.writers, &kOrWriters);
}

} // namespace
} // namespace pc98
