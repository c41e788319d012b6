// Inputs outside the documented limits that no subsystem's own tests cover (the rows of
// docs/undefined-inputs.md that name these tests): every entry called out of the expected order,
// extreme arguments played as call scripts through the host's far-call path, out-pointers that
// name the driver's own blocks, and a handshake with an image that begins no DOS block. Every call
// runs under the write guard, which fails the test on any write outside the allowed regions.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "frame/image.h"
#include "harness/session.h"
#include "harness/x86_engine.h"
#include "host/outputs.h"
#include "host/runner.h"
#include "pc98gfx/entries.h"
#include "support/session_fixture.h"

namespace pc98 {
namespace {

// Plausible arguments for entry n: words from a fixed row, a short text, point list or bitmap
// for the pointers the driver reads, a fresh out-area for the ones it writes.
std::vector<sim::Arg> plausible_args(sim::Session& s, int n) {
    static constexpr int16_t kWords[] = {100, 80, 300, 200, 40, 9, 50, 3};
    const char* kinds = kEntryInfo[n].kinds;
    std::vector<sim::Arg> args;
    for (size_t k = 0; kinds[k]; ++k) {
        if (kinds[k] == 'o') {
            args.emplace_back(s.host_alloc(16));
        } else if (kinds[k] == 'd') {
            // "Ab" as a C string and as a length-prefixed one, a bitmap, and points (3,0) (1,2).
            args.emplace_back(s.host_bytes({2, 'A', 'b', 0, 3, 0, 0, 0, 1, 0, 2, 0, 0, 0, 0, 0}));
        } else {
            args.emplace_back(int32_t(kWords[k % 8]));
        }
    }
    return args;
}

enum class Before { Nothing, Handshake, OpenedAndClosed, BuffersOnly, OpenWithoutBuffers };

struct OrderCase {
    const char* name;
    Before before;
};

class OutOfOrder : public ::testing::TestWithParam<OrderCase> {};

// The expected order is init_driver, open_display, drawing, close_display. Every drawing entry
// called before the handshake, before open_display, after close_display, with the buffers but no
// display, or on an open display whose buffers were freed draws into the planes or skips what
// needs a WorkBuffer: it never writes elsewhere and takes no block.
TEST_P(OutOfOrder, EveryDrawingEntryStaysWithinItsRegions) {
    sim::Session s;
    DriverState& st = s.state();
    const FarPtr ws = s.host_alloc(2), status = s.host_alloc(1);
    const Before b = GetParam().before;
    if (b != Before::Nothing) s.init_driver(0xA55A);
    if (b == Before::OpenedAndClosed || b == Before::OpenWithoutBuffers) {
        ASSERT_TRUE(s.call(0, {ws, 4, status}).ok);
    }
    if (b == Before::OpenedAndClosed) {
        ASSERT_TRUE(s.call(1, {}).ok);
    }
    if (b == Before::OpenWithoutBuffers) {
        ASSERT_TRUE(s.call(3, {}).ok);
    }
    if (b == Before::BuffersOnly) {
        ASSERT_TRUE(s.call(2, {ws, 4, status}).ok);
    }
    st.ClipWindow = {0, 0, 639, 399};
    const uint16_t work = st.WorkBuffer.seg, table = st.ScaleTable;
    s.machine().clear_logs();
    for (int n = 4; n < kEntryCount; ++n) {
        const size_t mark = s.host_mark();
        const sim::CallResult r = s.call(n, plausible_args(s, n));
        EXPECT_TRUE(r.ok) << kEntryInfo[n].name << ": " << r.error();
        s.host_release(mark);
        if (n == 10) st.ZoomFactor = 1; // keep the later calls at zoom 1
    }
    EXPECT_EQ(st.WorkBuffer.seg, work);
    EXPECT_EQ(st.ScaleTable, table);
    for (const sim::DosCall& d : s.dos_log())
        EXPECT_NE(d.function, 0x48) << "a drawing entry asked DOS for memory";
}

INSTANTIATE_TEST_SUITE_P(States, OutOfOrder,
                         ::testing::Values(OrderCase{"BeforeTheHandshake", Before::Nothing},
                                           OrderCase{"BeforeOpenDisplay", Before::Handshake},
                                           OrderCase{"AfterCloseDisplay", Before::OpenedAndClosed},
                                           OrderCase{"BuffersWithoutDisplay", Before::BuffersOnly},
                                           OrderCase{"OpenWithoutBuffers",
                                                     Before::OpenWithoutBuffers}),
                         [](const auto& info) { return std::string(info.param.name); });

struct ExtremeCase {
    const char* name;
    const char* calls; // after the common preamble
    // The screen rectangle that the drawing must stay in (x1 < 0: anywhere on the screen).
    int x1, y1, x2, y2;
};

class Extreme : public ::testing::TestWithParam<ExtremeCase> {};

// The preamble opens the display for zoom factors up to 4 and sets a clip window that maps onto
// the screen rectangle (100, 50)-(539, 349) at zoom 1. The script runs through the runner, so
// every call is a far call under the write guard.
TEST_P(Extreme, StaysInsideItsWindowAndItsRegions) {
    const ExtremeCase& c = GetParam();
    const std::string script = std::string("open_display @ 4 @\n"
                                           "set_clip_window 1000 2000 1439 2299\n"
                                           "set_origin 100 50\n") +
                               c.calls + "\n";
    const host::RunOutput out = host::run_script(script, "extreme.calls");
    ASSERT_EQ(out.status, host::kRanOk) << out.diagnostics;
    if (c.x1 >= 0) {
        for (int y = 0; y < 400; ++y)
            for (int x = 0; x < 640; ++x) {
                const bool inside = x >= c.x1 && x <= c.x2 && y >= c.y1 && y <= c.y2;
                if (!inside) {
                    ASSERT_EQ(host::pixel_colour(out.planes.data(), unsigned(x), unsigned(y)), 0)
                        << "pixel (" << x << ", " << y << ")";
                }
            }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, Extreme,
    ::testing::Values(
        // Lines and the shapes drawn with them, with coordinates at the ends of the 16-bit range.
        ExtremeCase{
            "LineEndsFarApart",
            "line_abs -32768 -32768 32767 32767\ndashed_line_abs 32767 -32768 -32768 32767\n"
            "line_rel -32768 32767\nline_rel 32767 -32768",
            100, 50, 539, 349},
        ExtremeCase{"BoldLineOffsetsWrap",
                    "bold_line_abs 32767 -32768 -32768 32767\nbold_line_rel 32767 32767", 100, 50,
                    539, 349},
        ExtremeCase{"OvalCentreAtTheRangeEnd",
                    "oval_abs 32767 32767 16384 16384 0\noval_abs -32768 2100 100 16384 0", 100, 50,
                    539, 349},
        ExtremeCase{"StadiumWithTheLargestRadius", "oval_abs 1200 2100 32767 100 0", 100, 50, 539,
                    349},
        ExtremeCase{
            "FilledCircleProductWraps",
            "set_zoom 4\noval_abs 1200 2100 16384 16384 1\noval_abs 1200 2100 16383 16383 1", 100,
            50, 539, 349},
        ExtremeCase{"SizedTextOfTheLargestSize",
                    "sized_text_cstr_abs 255 \"WMWMWMWMWMWMWMWM\" 1000 2000 32767\n"
                    "sized_text_pstr_abs p\"Aa\" 1439 2299 -32768",
                    100, 50, 539, 349},
        ExtremeCase{"PointsNegativeCountAndFarOffsets",
                    "plot_points -5 [1200 2100 5 5]\nplot_points 3 [1200 2100 32767 -32768 -32768 "
                    "32767]",
                    100, 50, 539, 349},
        ExtremeCase{"GridOfTheLargestStep", "draw_grid 0xFFFF\ndraw_grid_offset 0x8000 0 0", 100,
                    50, 539, 349},
        ExtremeCase{"RectanglesOverTheWholeRange",
                    "fill_rect -32768 -32768 32767 32767\ninvert_rect 32767 32767 -32768 -32768",
                    100, 50, 539, 349},
        // The mapping beyond the build: a window 32768 units wide at zoom 4 (L = 2560).
        ExtremeCase{"WindowWiderThanTheBuild",
                    "set_zoom 4\nset_clip_window 0 0 32767 32767\nset_origin 0 0\n"
                    "line_abs 0 0 32767 32767\nfill_rect 30000 0 32767 32767\n"
                    "oval_abs 20000 20000 50 50 0\ndraw_grid 4000",
                    -1, 0, 0, 0},
        // Zoom 65535 on a table that holds no build reads the table's own indices.
        ExtremeCase{"ZoomWithoutABuild",
                    "set_zoom 65535\nset_clip_window 0 0 32767 32767\nline_abs 0 0 32767 0\n"
                    "draw_grid 1",
                    -1, 0, 0, 0},
        // Wide strokes and arcs beyond their supported ranges; the filled strokes place their
        // rows at zoom-1 positions and may pass the window's columns, so only the screen counts.
        ExtremeCase{"WideLineLongerThanSupported",
                    "wide_line_abs -32768 2100 32767 2110 301 1\n"
                    "wide_line_abs 32760 32760 -32768 -32768 2001 0\n"
                    "wide_line_rel 32767 -32768 -32768 1",
                    -1, 0, 0, 0},
        ExtremeCase{"WideArcPointsOutsideSupported",
                    "wide_arc 1200 2100 -32768 32767 32767 -32768 100 11\n"
                    "wide_arc -30000 -30000 30000 30000 -30000 30000 20000 101\n"
                    "wide_arc 1200 2100 1201 2100 1199 2100 30000 5001",
                    -1, 0, 0, 0},
        // The cursor and the screen area take screen pixels; the crosshair of the largest size.
        ExtremeCase{"CrosshairOfTheLargestSize",
                    "set_cursor_shape 1 32767\nupdate_cursor 1 -32768 32767\n"
                    "update_cursor 1 1200 2100\nupdate_cursor 0 0 0",
                    100, 50, 539, 349}),
    [](const auto& info) { return std::string(info.param.name); });

class SafetyOwnBlocks : public testing::SessionTest {};

// A host may pass out-pointers that name the driver's own blocks: the driver writes through them
// as told (they are the call's out-areas) and relies on nothing it wrote there. Here the words of
// get_screen_extent and a BandDescriptor land inside a built ScaleTable, the status byte and the
// work_segment word overlap, and the descriptor lies in the WorkBuffer. The corrupted table then
// maps offsets to 639, 399, 80 and the WorkBuffer's segment: those pixels are dropped or cut to
// the screen, and no write leaves the allowed regions.
TEST_F(SafetyOwnBlocks, OutPointersIntoTheDriversBlocksAreWrittenAndStaySafe) {
    FarPtr ws = out(2), status = out(1);
    ASSERT_TRUE(s.call(0, {ws, 4, status}).ok);
    ASSERT_TRUE(s.call(10, {2}).ok); // set_zoom 2: entries i / 2
    auto entry = [&](uint16_t i) { return FarPtr{uint16_t(2 * i), st.ScaleTable}; };
    ASSERT_TRUE(s.call(6, {entry(10), entry(11)}).ok); // get_screen_extent into the table
    EXPECT_EQ(s.read16(entry(10)), 639);
    ASSERT_TRUE(s.call(51, {0, 5, entry(20)}).ok); // capture_band: descriptor in the table
    EXPECT_EQ(s.read16(entry(22)), 80);
    ASSERT_TRUE(s.call(51, {0, 5, FarPtr{100, st.WorkBuffer.seg}}).ok);
    ASSERT_TRUE(s.call(2, {ws, 4, ws}).ok); // status over the low byte of work_segment
    EXPECT_EQ(s.read8(ws), 0);
    ASSERT_TRUE(s.call(11, {0, 0, 1279, 799}).ok);
    for (int16_t u : {20, 21, 22, 23, 24})
        ASSERT_TRUE(s.call(28, {u, 0, u, 60}).ok); // line_abs through the corrupted entries
    ASSERT_TRUE(s.call(44, {0, 0, 30, 30}).ok);    // fill_rect
    ASSERT_TRUE(s.call(21, {22, 22, 5, 5, 1}).ok); // a filled circle
    ASSERT_TRUE(s.call(1, {}).ok);
}

// A point list that runs past offset FFFFh of its segment is read on from offset 0 of the same
// segment, as a real-mode far pointer reads it; a count of 8190 pairs read from anywhere in the
// 1 MiB only reads.
TEST_F(SafetyOwnBlocks, PointListsWrapWithinTheirSegment) {
    const FarPtr seg = s.host_alloc(0x10000);
    st.ClipWindow = {0, 0, 639, 399};
    const FarPtr list{0xFFF8, seg.seg};
    const int16_t pairs[] = {100, 100, 1, 0, 2, 0, 3, 0, 0, 0}; // base, then offsets
    for (uint16_t i = 0; i < 10; ++i)
        s.write16(far_add(list, uint16_t(2 * i)), uint16_t(pairs[i]));
    EXPECT_EQ(s.read16(seg), 2) << "the third pair lies at offset 0";
    ASSERT_TRUE(s.call(27, {5, list}).ok);
    for (int x = 100; x <= 103; ++x)
        EXPECT_EQ(s.plane(0)[100 * 80 + x / 8] >> (7 - x % 8) & 1, 1) << x;
    for (FarPtr anywhere : {FarPtr{0xFFFF, 0xF000}, FarPtr{0, 0}, FarPtr{0, kTextCharSegment}})
        ASSERT_TRUE(s.call(27, {8190, anywhere}).ok);
    // A list that starts past the first megabyte is the host's misuse: refused, nothing read.
    const sim::CallResult past = s.call(27, {8190, FarPtr{0xFFF0, 0xFFFF}});
    EXPECT_FALSE(past.ok);
    EXPECT_NE(past.error().find("past the first megabyte"), std::string::npos) << past.error();
}

// Unless the tag is A55Ah, init_driver shrinks the DOS block its image begins. An image that
// begins no block gets DOS's refusal (error 9), which the driver does not examine: the handshake
// answers as always and no MCB changes.
TEST(SafetyInit, AnImageThatBeginsNoDosBlockStillAnswersTheHandshake) {
    sim::Session s;
    sim::Machine& m = s.machine();
    // A copy of the image inside the host's data area: not the start of a DOS block.
    const FarPtr copy = s.host_alloc(frame::kImageBytes);
    m.write_bytes(linear(copy), frame::kDriverImage.data(), frame::kImageBytes);
    DriverState st(&m.platform());
    frame::bind_image(st, copy.seg);
    const FarPtr block = s.host_alloc(10);
    s.write16(far_add(block, 6), 0);
    const auto blocks_before = m.blocks();
    sim::WriteGuard* g = s.write_guard();
    if (g) g->begin(st, sim::kInitDriverEntry, &block, 1);
    EXPECT_EQ(init_driver(st, block), 1193);
    if (g) {
        EXPECT_EQ(g->end(st), "");
    }
    ASSERT_GE(s.dos_log().size(), 2u);
    EXPECT_EQ(s.dos_log()[0].function, 0x4A);
    EXPECT_TRUE(s.dos_log()[0].out.carry);
    EXPECT_EQ(s.dos_log()[0].out.ax, sim::kDosInvalidBlock);
    EXPECT_EQ(s.read16(block), 13);
    EXPECT_EQ(s.read16(far_add(block, 4)), copy.seg);
    EXPECT_EQ(m.blocks().size(), blocks_before.size());
    EXPECT_EQ(m.free_paragraphs(), [&] {
        uint32_t f = 0;
        for (const sim::MemoryBlock& b : blocks_before)
            if (b.owner == 0) f += b.paragraphs;
        return f;
    }());
}

} // namespace
} // namespace pc98

namespace pc98 {
namespace {

// Out-pointers that name the driver itself (its code, its data, its private stack) or the call's
// own frame (the stack below the return address, the return address, the arguments) are the
// host's misuse: the harness refuses the call on every engine, says so, and nothing is written.
// Out-pointers into the caller's own locals above the arguments are an ordinary host area.
TEST(SafetyHostMisuse, OutPointersIntoTheDriverOrTheCallFrameAreRefusedOnEveryEngine) {
    struct Case {
        const char* name;
        FarPtr (*where)(sim::Session&);
        const char* refusal; // empty: the call is made
    };
    static const Case kCases[] = {
        {"the driver's code",
         [](sim::Session& s) {
             return FarPtr{0x0100, s.code_segment()};
         },
         "the driver's own image"},
        {"the end of the driver's block (data, private stack)",
         [](sim::Session& s) {
             const uint16_t paragraphs = s.read16({3, uint16_t(s.code_segment() - 1)});
             return FarPtr{uint16_t(paragraphs * 16u - 1), s.code_segment()};
         },
         "the driver's own image"},
        {"the stack below the return address",
         [](sim::Session& s) {
             return FarPtr{uint16_t(s.sp() - 10 - 4 - 20), s.ss()};
         },
         "the call's own stack frame"},
        {"the arguments",
         [](sim::Session& s) {
             return FarPtr{uint16_t(s.sp() - 3), s.ss()};
         },
         "the call's own stack frame"},
        {"the last MCB's size word",
         [](sim::Session& s) {
             return FarPtr{3, s.machine().blocks().back().mcb};
         },
         "DOS's memory control block"},
        {"past the first megabyte",
         [](sim::Session&) {
             return FarPtr{0xE0BA, 0xF874};
         },
         "past the first megabyte"},
        {"the caller's locals above the arguments",
         [](sim::Session& s) {
             return FarPtr{uint16_t(s.sp() + 6), s.ss()};
         },
         ""},
    };
    std::vector<std::pair<std::string, std::shared_ptr<sim::FarCallEngine>>> engines = {
        {"native", nullptr}};
    std::string why;
    for (const char* name : {"x86-strict", "x86-v86"}) {
        sim::X86Options o;
        sim::x86_options_for(name, o);
        if (auto x86 = sim::make_x86_engine(o, &why)) engines.emplace_back(name, x86);
    }
    for (const auto& [engine_name, engine] : engines) {
        sim::SessionOptions o;
        o.engine = engine;
        sim::Session s(o);
        ASSERT_TRUE(s.init_driver(0xA55A).call.ok) << engine_name;
        const FarPtr ws = s.host_alloc(2);
        ASSERT_TRUE(s.call(0, {ws, 2, s.host_alloc(1)}).ok) << engine_name;
        const uint32_t stack_begin = uint32_t(s.ss()) << 4, stack_end = stack_begin + s.stack_top();
        for (const Case& c : kCases) {
            const FarPtr status = c.where(s);
            s.write8(status, 0xEE);
            const std::vector<uint8_t> before = s.read({0, 0}, kAddressSpaceSize);
            const sim::CallResult r = s.call(2, {ws, 2, status}); // alloc_buffers
            const std::vector<uint8_t> after = s.read({0, 0}, kAddressSpaceSize);
            const std::string what = engine_name + ", " + c.name;
            if (*c.refusal == '\0') {
                EXPECT_TRUE(r.ok) << what << ": " << r.error();
                EXPECT_EQ(s.read8(status), 0) << what << ": the status byte";
                continue;
            }
            EXPECT_FALSE(r.ok) << what;
            EXPECT_EQ(r.error().rfind("host misuse: alloc_buffers's out-pointer status = ", 0), 0u)
                << what << ": " << r.error();
            EXPECT_NE(r.error().find(c.refusal), std::string::npos) << what << ": " << r.error();
            // Nothing changed but the host's stack, where the arguments were pushed.
            for (uint32_t a = 0; a < kAddressSpaceSize; ++a)
                if ((a < stack_begin || a >= stack_end) && before[a] != after[a]) {
                    ADD_FAILURE() << what << ": byte " << std::hex << a << " changed";
                    break;
                }
        }
        EXPECT_TRUE(s.call(1, {}).ok) << engine_name;
    }
}

} // namespace
} // namespace pc98
