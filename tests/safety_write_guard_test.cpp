// The write guard: on for every Session of this test binary, and tests that it finds the writes it
// is there to find (outside the allowed regions, next to an out-area, in an MCB outside DOS, a
// second free).
#include <string>

#include <gtest/gtest.h>

#include "frame/image.h"
#include "harness/session.h"
#include "pc98gfx/entries.h"
#include "support/session_fixture.h"

namespace pc98 {
namespace {

// Every Session constructed by a test of this binary runs its calls under a write guard; a finding
// fails the running test.
class GuardEverySession : public ::testing::Environment {
  public:
    void SetUp() override {
        sim::WriteGuard::set_enabled_by_default(true);
        sim::WriteGuard::set_handler([](const std::string& report) { ADD_FAILURE() << report; });
    }
};
[[maybe_unused]] ::testing::Environment* const kGuardEverySession =
    ::testing::AddGlobalTestEnvironment(new GuardEverySession);

// Collects the guard's reports instead of failing, for tests that plant a bad write.
class CapturedReports {
  public:
    CapturedReports() : saved_(sim::WriteGuard::handler()) {
        reports().clear();
        sim::WriteGuard::set_handler([](const std::string& r) { reports().push_back(r); });
    }
    ~CapturedReports() { sim::WriteGuard::set_handler(saved_); }
    static std::vector<std::string>& reports() {
        static std::vector<std::string> r;
        return r;
    }

  private:
    sim::WriteGuard::Handler saved_;
};

class WriteGuardTest : public testing::SessionTest {
  protected:
    void SetUp() override {
#ifdef PC98_WRITE_GUARD
        ASSERT_NE(s.write_guard(), nullptr) << "the Sessions of the test binary have a guard";
#else
        GTEST_SKIP() << "built without PC98_WRITE_GUARD";
#endif
    }
    sim::WriteGuard& g() {
        return *s.write_guard();
    }
};

TEST_F(WriteGuardTest, EveryFarCallOfTheTestBinaryIsGuarded) {
    const uint64_t before = g().calls();
    FarPtr x = out(2), y = out(2);
    ASSERT_TRUE(s.call(6, {x, y}).ok);
    EXPECT_EQ(g().calls(), before + 1);
    run<&get_screen_extent>(x, y); // the typed path of the fixture as well
    EXPECT_EQ(g().calls(), before + 2);
}

struct PlantedWrite {
    const char* name;
    int entry;
    uint32_t linear; // where a byte is changed during the call (0: none)
    bool found;
};

// The guard begins a call of `entry`, the test writes one byte as if the driver had, the guard ends
// the call. The out-areas are those of get_screen_extent (two words) or capture_band (6 bytes).
class Planted : public WriteGuardTest, public ::testing::WithParamInterface<PlantedWrite> {};

TEST_P(Planted, OnlyWritesOutsideTheAllowedRegionsAreReported) {
    const PlantedWrite c = GetParam();
    FarPtr a = out(16), b = out(16);
    FarPtr outs[] = {a, b};
    CapturedReports cap;
    g().begin(st, c.entry, outs, c.entry == 51 ? 1 : 2);
    if (c.linear != 0) {
        const uint32_t at = c.linear >= 0xF0000000 ? linear(a) + (c.linear & 0xFF) : c.linear;
        m.memory()[at] ^= 0x5A;
    }
    const std::string report = g().end(st);
    EXPECT_EQ(!report.empty(), c.found) << report;
    EXPECT_EQ(cap.reports().size(), c.found ? 1u : 0u);
    if (c.found) {
        EXPECT_NE(report.find(kEntryInfo[c.entry].name), std::string::npos) << report;
    }
}

// 0xF00000nn: byte nn from the first out-pointer.
INSTANTIATE_TEST_SUITE_P(
    Writes, Planted,
    ::testing::Values(PlantedWrite{"Nothing", 6, 0, false},
                      PlantedWrite{"BluePlaneFirstByte", 6, 0xA8000, false},
                      PlantedWrite{"GreenPlaneLastByte", 6, 0xBFFFF, false},
                      PlantedWrite{"AboveThePlanes", 6, 0xC0000, true},
                      PlantedWrite{"TextMemoryOutsideOpenAndClose", 6, 0xA0000, true},
                      PlantedWrite{"ExtentWordLowByte", 6, 0xF0000000, false},
                      PlantedWrite{"ExtentWordHighByte", 6, 0xF0000001, false},
                      PlantedWrite{"PastTheExtentWord", 6, 0xF0000002, true},
                      PlantedWrite{"DescriptorLastByte", 51, 0xF0000005, false},
                      PlantedWrite{"PastTheDescriptor", 51, 0xF0000006, true},
                      PlantedWrite{"InterruptVectors", 6, 0x00084, true},
                      PlantedWrite{"FirstMcb", 6, uint32_t(sim::kArenaStart) << 4, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WriteGuardTest, TextMemoryIsOpenToTheDisplayEntriesOnly) {
    for (int entry : {0, 1}) {
        CapturedReports cap;
        FarPtr outs[] = {out(2), out(1)};
        g().begin(st, entry, outs, entry == 0 ? 2 : 0);
        m.memory()[0xA0000 + 3999] ^= 1;
        m.memory()[0xA2000] ^= 1;
        EXPECT_EQ(g().end(st), "");
        g().begin(st, entry, outs, entry == 0 ? 2 : 0);
        m.memory()[0xA0000 + 4000] ^= 1; // past the 2000 character words
        EXPECT_NE(g().end(st), "");
    }
}

TEST_F(WriteGuardTest, TheHostTagOfTheHostBlockIsNotAnOutArea) {
    FarPtr block = out(10, 0);
    CapturedReports cap;
    g().begin(st, sim::kInitDriverEntry, &block, 1);
    for (uint16_t i : {0, 5, 8, 9})
        m.memory()[linear(far_add(block, i))] ^= 1;
    EXPECT_EQ(g().end(st), "");
    g().begin(st, sim::kInitDriverEntry, &block, 1);
    m.memory()[linear(far_add(block, 6))] ^= 1;
    EXPECT_NE(g().end(st), "");
}

TEST_F(WriteGuardTest, AnOutAreaWrapsWithinItsSegment) {
    // A word at offset FFFFh: its high byte is at offset 0 of the same segment.
    const FarPtr word{0xFFFF, 0x6000};
    FarPtr outs[] = {word, word};
    CapturedReports cap;
    g().begin(st, 6, outs, 2);
    m.memory()[0x60000] ^= 1;
    m.memory()[0x6FFFF] ^= 1;
    EXPECT_EQ(g().end(st), "");
    g().begin(st, 6, outs, 2);
    m.memory()[0x70000] ^= 1; // where a linear wrap would put the high byte
    EXPECT_NE(g().end(st), "");
}

TEST_F(WriteGuardTest, BlocksAreWritableWhileHeldAndMcbsChangeOnlyThroughDos) {
    FarPtr ws = out(2), status = out(1);
    run<&alloc_buffers>(ws, uint16_t(2), status);
    ASSERT_NE(st.ScaleTable, 0);
    const uint32_t table = uint32_t(st.ScaleTable) << 4;
    const uint32_t work = uint32_t(st.WorkBuffer.seg) << 4;
    CapturedReports cap;
    g().begin(st, 17, nullptr, 0);
    m.memory()[table] ^= 1;
    m.memory()[table + 161 * 16 - 1] ^= 1;
    m.memory()[work + kWorkBufferBytes - 1] ^= 1;
    EXPECT_EQ(g().end(st), "");
    g().begin(st, 17, nullptr, 0);
    m.memory()[work + kWorkBufferBytes] ^= 1; // the MCB after the WorkBuffer
    const std::string report = g().end(st);
    EXPECT_NE(report.find("in the MCB"), std::string::npos) << report;
    // A DOS call made by the driver may change MCBs.
    g().begin(st, 3, nullptr, 0);
    Regs r;
    r.ax = 0x4800;
    r.bx = 0x10;
    dos_call(*st.platform, r);
    ASSERT_FALSE(r.carry);
    EXPECT_EQ(g().end(st), "");
    EXPECT_EQ(g().held_blocks().back().segment, r.ax);
    // Once freed, a block is no longer the driver's to write.
    const uint16_t work_seg = st.WorkBuffer.seg;
    run<&free_buffers>();
    g().begin(st, 17, nullptr, 0);
    st.WorkBuffer.seg = work_seg; // a stale segment left in the state
    m.memory()[work] ^= 1;
    EXPECT_NE(g().end(st), "");
    st.WorkBuffer.seg = 0;
}

TEST_F(WriteGuardTest, ASecondFreeAndAFreeOfAForeignBlockAreReported) {
    FarPtr ws = out(2), status = out(1);
    run<&alloc_buffers>(ws, uint16_t(1), status);
    const uint16_t seg = st.WorkBuffer.seg;
    run<&free_buffers>();
    CapturedReports cap;
    for (uint16_t target : {seg, s.host_segment()}) {
        g().begin(st, 3, nullptr, 0);
        Regs r;
        r.ax = 0x4900;
        r.es = target;
        dos_call(*st.platform, r);
        EXPECT_NE(g().end(st).find("frees the block"), std::string::npos);
    }
}

} // namespace
} // namespace pc98

namespace pc98 {
namespace {

// The one list both checkers take their regions from, for a far call of text_pstr_abs (a `d`
// argument, 8 argument bytes) whose return address lies near the start of its stack segment, and
// of capture_band (a 6-byte out-area).
TEST(AllowedRegions, ImageFrameDataAndOutAreasOfAFarCall) {
    sim::CallFacts call;
    call.entry = sim::Session::entry_number("text_pstr_abs");
    call.code_segment = 0x1000;
    call.data_segment = 0x1100;
    call.image_bytes = 0x1800;
    call.blocks = {{0x30000, 0x30100}};
    call.far_call = true;
    call.stack = {0x0010, 0x2000};
    call.data = {{0x1234, 0x4000}};
    std::vector<sim::AllowedRegion> regions;
    sim::allowed_regions(call, regions);

    const struct {
        const char* what;
        uint32_t linear;
        bool read, write;
    } cases[] = {
        {"code", 0x10000, true, false},
        {"last code byte", 0x10FFF, true, false},
        {"data", 0x11000, true, true},
        {"last image byte", 0x117FF, true, true},
        {"past the image", 0x11800, false, false},
        {"a plane", 0xB0000, true, true},
        {"the block", 0x300FF, true, true},
        {"past the block", 0x30100, false, false},
        // The frame: 36 saved bytes below the return address, which is 4 bytes, then 8 argument
        // bytes; its offsets wrap within the stack segment from FFECh to 001Bh.
        {"frame, wrapped below the segment's start", 0x2FFEC, true, true},
        {"below the frame", 0x2FFEB, false, false},
        {"frame, at the return address", 0x20010, true, true},
        {"frame, the last argument byte", 0x2001B, true, true},
        {"above the frame", 0x2001C, false, false},
        {"the data argument's segment, from its start", 0x40000, true, false},
        {"the data argument's segment, its last byte", 0x4FFFF, true, false},
        {"the text memory", 0xA0000, false, false},
    };
    for (const auto& c : cases) {
        bool read = false, write = false;
        for (const sim::AllowedRegion& r : regions)
            if (c.linear >= r.range.begin && c.linear < r.range.end) {
                read = true;
                write |= r.write;
            }
        EXPECT_EQ(read, c.read) << c.what;
        EXPECT_EQ(write, c.write) << c.what;
    }

    // capture_band writes the six bytes of its BandDescriptor, and no more.
    sim::CallFacts band;
    band.entry = sim::Session::entry_number("capture_band");
    band.out_areas = {{0x0008, 0x5000}};
    regions.clear();
    sim::allowed_regions(band, regions);
    for (uint32_t a = 0x50006; a <= 0x5000F; ++a) {
        bool write = false;
        for (const sim::AllowedRegion& r : regions)
            write |= r.write && a >= r.range.begin && a < r.range.end;
        EXPECT_EQ(write, a >= 0x50008 && a < 0x5000E) << std::hex << a;
    }
}

} // namespace
} // namespace pc98
