// The real image on the emulated 386: its header as the host sees it, the size rule for its own
// layout, the same outputs as the native engine for the same calls (also in the strict mode),
// and the harness's checks of the calling convention, each shown to catch a broken entry.
// Skipped when the build has no real image or no emulated CPU.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "frame/image.h"
#include "harness/x86_cycles.h"
#include "harness/x86_engine.h"
#include "host/runner.h"
#include "pc98gfx/entries.h"
#include "support/first_difference.h"
#include "support/state_text.h"
#include "target/state_layout.h"

namespace pc98::sim {
namespace {

uint16_t word_at(const std::vector<uint8_t>& im, uint32_t at) {
    return uint16_t(im[at] | im[at + 1] << 8);
}

// The engine of that name (kX86EngineNames), or null with the reason.
std::shared_ptr<FarCallEngine> engine(std::string_view name, std::string& why,
                                      uint64_t timeout_us = 0) {
    X86Options o;
    if (!x86_options_for(name, o)) {
        why = "no engine " + std::string(name);
        return nullptr;
    }
    if (timeout_us) o.timeout_us = timeout_us;
    return make_x86_engine(o, &why);
}

SessionOptions on(std::shared_ptr<FarCallEngine> e) {
    SessionOptions o;
    o.engine = std::move(e);
    return o;
}

TEST(X86Image, HeaderIsTheNativeOneAndTheImageIsOneSegment) {
    std::string why;
    const std::vector<uint8_t> im = read_real_image({}, &why);
    if (im.empty()) GTEST_SKIP() << why;
    EXPECT_LE(im.size(), 0x10000u);
    // Byte for byte the native DriverHeader, but for the relocated segment word.
    for (uint32_t i = 0; i < frame::kInitDriverOffset; ++i) {
        if (i != frame::kRelocations[0] && i != frame::kRelocations[0] + 1u) {
            EXPECT_EQ(im[i], frame::kDriverImage[i]) << "header offset " << i;
        }
    }
    // The segment word is the data paragraph, where the description text lies at the native
    // data offset.
    const uint32_t text = word_at(im, 5) * 16u + word_at(im, 3);
    ASSERT_LT(text + 37, im.size());
    EXPECT_STREQ(reinterpret_cast<const char*>(&im[text]), frame::kDescriptionText);
    // The GraphicsBiosBlock, which the BIOS reads through DS:BX, is at its data offset too.
    const uint32_t block = word_at(im, 5) * 16u + frame::kGraphicsBiosBlockOffset;
    EXPECT_EQ(0, std::memcmp(&im[block], frame::kGraphicsBiosBlock.data(), 8));
}

TEST(X86Engine, HandshakeAsNativeWithTheSizeOfThisImage) {
    std::string why;
    auto x86 = engine("x86", why);
    if (!x86) {
        GTEST_SKIP() << why;
    }
    const std::vector<uint8_t> im = read_real_image({}, &why);
    const uint32_t data = word_at(im, 5);
    const uint16_t size = uint16_t(data + (im.size() - 1 - data * 16) / 16 + 2);
    EXPECT_GE(size * 16u, im.size());
    for (uint16_t tag : {0xA55A, 0xA55B, 0x0000}) {
        Session native;
        Session real(on(x86));
        const Handshake n = native.init_driver(tag, 7);
        const Handshake r = real.init_driver(tag, 7);
        ASSERT_TRUE(r.call.ok) << r.call.error();
        EXPECT_EQ(r.size, size) << tag;
        EXPECT_EQ(n.size, frame::kDriverParagraphs);
        EXPECT_EQ(r.reply_code, n.reply_code);
        EXPECT_EQ(r.entry_table, (FarPtr{frame::kEntryTableOffset, real.code_segment()}));
        EXPECT_EQ(r.color_count, n.color_count) << tag;
        EXPECT_EQ(real.console(), native.console()) << tag;
        ASSERT_EQ(real.dos_log().size(), native.dos_log().size()) << tag;
        if (tag != 0xA55A) {
            const DosCall& resize = real.dos_log()[0];
            EXPECT_EQ(resize.function, 0x4A);
            EXPECT_EQ(resize.in.es, real.code_segment());
            EXPECT_EQ(resize.in.bx, size);
            EXPECT_EQ(real.dos_log()[1].in.ds, real.code_segment());
            EXPECT_EQ(real.dos_log()[1].in.dx, frame::kNoticeOffset);
        }
    }
}

// ---- The same outputs on both engines -------------------------------------------------------

// A scenario plays a host on a Session and writes what the calls returned into the log.
using Scenario = std::function<void(Session&, std::ostringstream&)>;

void log_call(std::ostringstream& log, const char* what, const CallResult& r) {
    log << what << ": " << (r.ok ? "ok" : r.error()) << " ax=" << r.ax << " dx=" << r.dx << "\n";
}

int entry(std::string_view name) {
    return Session::entry_number(name);
}

CallResult call(Session& s, std::ostringstream& log, std::string_view name,
                const std::vector<Arg>& args) {
    CallResult r = s.call(entry(name), args);
    log_call(log, std::string(name).c_str(), r);
    return r;
}

// Everything the driver leaves behind that the two engines must agree on.
std::string outputs(Session& s, const std::string& log) {
    std::ostringstream o;
    o << log << testing::state_text(s.state()) << s.console();
    for (const BiosCall& b : s.bios_log()) {
        o << "bios " << int(b.function) << " " << int(b.ch);
        if (b.has_block)
            for (uint8_t v : b.block)
                o << " " << int(v);
        o << "\n";
    }
    for (const DosCall& d : s.dos_log())
        o << "dos " << int(d.function) << " carry=" << d.out.carry << "\n";
    if (s.state().WorkBuffer.seg != 0) {
        const std::vector<uint8_t> wb = s.read(s.state().WorkBuffer, kWorkBufferBytes);
        o << "workbuf\n";
        o.write(reinterpret_cast<const char*>(wb.data()), std::streamsize(wb.size()));
    }
    for (unsigned k = 0; k < 3; ++k)
        o.write(reinterpret_cast<const char*>(s.plane(k)), kPlaneBytes);
    return o.str();
}

struct NamedScenario {
    const char* name;
    Scenario play;
};

void open_screen(Session& s, std::ostringstream& log, int max_zoom = 4) {
    call(s, log, "open_display", {s.host_alloc(2), max_zoom, s.host_alloc(1)});
    call(s, log, "set_clip_window", {0, 0, 639, 399});
}

const NamedScenario kScenarios[] = {
    {"buffers",
     [](Session& s, std::ostringstream& log) {
         FarPtr ws = s.host_alloc(2), st = s.host_alloc(1);
         call(s, log, "alloc_buffers", {ws, 2, st});
         log << "work_segment " << s.read16(ws) << " status " << int(s.read8(st)) << "\n";
         call(s, log, "get_work_buffer", {});
         call(s, log, "open_display", {ws, 0, st});
         call(s, log, "close_display", {});
         call(s, log, "free_buffers", {});
         call(s, log, "get_work_buffer", {});
         call(s, log, "open_display", {ws, 1, st});
     }},
    {"lines and rectangles",
     [](Session& s, std::ostringstream& log) {
         open_screen(s, log);
         call(s, log, "set_color", {4});
         call(s, log, "line_abs", {-50, -20, 700, 420});
         call(s, log, "line_rel", {-300, 10});
         call(s, log, "dashed_line_abs", {10, 390, 630, 5});
         call(s, log, "bold_line_abs", {100, 100, 300, 140});
         call(s, log, "bold_line_rel", {-20, 90});
         call(s, log, "fill_rect", {20, 20, 200, 60});
         call(s, log, "set_xor_mode", {});
         call(s, log, "invert_rect", {30, 30, 400, 300});
         call(s, log, "fill_rect", {0, 0, 639, 399});
         call(s, log, "set_or_mode", {});
         call(s, log, "clear_rect", {50, 50, 77, 333});
         call(s, log, "draw_grid", {16});
         call(s, log, "draw_grid_offset", {23, 5, -7});
         call(s, log, "plot_points",
              {3, s.host_bytes({10, 0, 10, 0, 0xFF, 0xFF, 1, 0, 0x20, 3, 0x80, 1})});
         call(s, log, "get_screen_extent", {s.host_alloc(2), s.host_alloc(2)});
     }},
    {"curves, zoom and origin",
     [](Session& s, std::ostringstream& log) {
         open_screen(s, log, 4);
         call(s, log, "set_color", {9});
         call(s, log, "oval_abs", {320, 200, 90, 40, 0});
         call(s, log, "oval_rel", {-100, 50, 30, 30, 1});
         call(s, log, "wide_line_abs", {40, 300, 500, 350, 9, 0});
         call(s, log, "wide_line_rel", {-200, -100, 14, 1});
         call(s, log, "wide_arc", {320, 200, 420, 200, 320, 100, 100, 7});
         call(s, log, "save_draw_state", {});
         call(s, log, "set_zoom", {3});
         call(s, log, "set_origin", {40, 20});
         call(s, log, "set_clip_window", {-100, -100, 1800, 1100});
         call(s, log, "oval_abs", {600, 500, 200, 90, 1});
         call(s, log, "line_abs", {-100, -100, 1800, 1100});
         call(s, log, "get_zoom", {});
         call(s, log, "restore_draw_state", {});
         call(s, log, "get_zoom", {});
         call(s, log, "move_abs", {12, 34});
         call(s, log, "move_rel", {-2, -4});
     }},
    {"text, bitmaps and identification",
     [](Session& s, std::ostringstream& log) {
         open_screen(s, log);
         call(s, log, "set_color", {14});
         call(s, log, "text_cstr_abs", {40, s.host_bytes({'H', 'e', 'l', 'l', 'o', 0}), 8, 8});
         call(s, log, "text_pstr_rel", {s.host_bytes({3, 'a', 'b', 'c'}), 0, 16});
         call(s, log, "sized_text_cstr_abs",
              {255, s.host_bytes({'S', 'i', 'z', 'e', 'd', ' ', '9', 0}), 100, 100, 24});
         call(s, log, "sized_text_pstr_abs", {s.host_bytes({2, 0x00, 0xFF}), 300, 100, 40});
         call(s, log, "sized_text_cstr_rel", {3, s.host_bytes({'x', 'y', 'z', 'w', 0}), 5, 40, 12});
         const FarPtr bits = s.host_bytes({0xF0, 0x0F, 0xAA, 0x55, 0xFF, 0x81, 0x3C, 0xC3});
         for (int orientation = 0; orientation < 8; ++orientation)
             call(s, log, "put_bitmap",
                  {bits, 4, 2, 40 + 30 * orientation, 200, 15, 3, orientation});
         call(s, log, "show_driver_id", {});
     }},
    {"cursor, screen area and band",
     [](Session& s, std::ostringstream& log) {
         open_screen(s, log);
         call(s, log, "fill_rect", {100, 100, 300, 200});
         call(s, log, "update_cursor", {1, 150, 150});
         call(s, log, "update_cursor", {1, 153, 171});
         call(s, log, "set_cursor_shape", {1, 25});
         call(s, log, "update_cursor", {1, 600, 390});
         call(s, log, "update_cursor", {0, 600, 390});
         call(s, log, "save_screen_area", {96, 96, 310, 210});
         call(s, log, "clear_rect", {0, 0, 639, 399});
         call(s, log, "restore_screen_area", {});
         FarPtr band = s.host_alloc(6);
         call(s, log, "capture_band", {90, 40, band});
         log << "band " << s.read16(band) << ":" << s.read16(far_add(band, 2)) << " "
             << s.read16(far_add(band, 4)) << "\n";
         call(s, log, "set_xor_highlight", {});
         call(s, log, "fill_rect", {0, 0, 100, 100});
         call(s, log, "get_color", {});
         call(s, log, "no_op_entry", {1, 2, 3});
         call(s, log, "close_display", {});
     }},
    {"every entry with arguments from a seeded generator",
     [](Session& s, std::ostringstream& log) {
         open_screen(s, log, 3);
         uint32_t seed = 12345;
         auto next = [&] {
             seed = seed * 1103515245u + 12345u;
             return seed >> 8;
         };
         std::vector<uint8_t> bytes(512);
         for (uint8_t& b : bytes)
             b = uint8_t(next());
         const FarPtr data = s.host_bytes(bytes);
         for (int round = 0; round < 6; ++round) {
             for (int i = 0; i < kEntryCount; ++i) {
                 const std::string_view name = kEntryInfo[i].name;
                 if (name == "close_display" || name == "free_buffers" || name == "open_display" ||
                     name == "alloc_buffers")
                     continue;
                 std::vector<Arg> args;
                 for (const char* k = kEntryInfo[i].kinds; *k; ++k) {
                     if (*k == 'd')
                         args.push_back(far_add(data, uint16_t(next() % 256)));
                     else if (*k == 'o')
                         args.push_back(s.host_alloc(8));
                     else if (name == "set_zoom")
                         args.push_back(int(next() % 3) + 1);
                     else
                         args.push_back(int(next() % 1400) - 400);
                 }
                 log_call(log, kEntryInfo[i].name, s.call(i, args));
             }
         }
     }},
};

class SameOutputs : public ::testing::TestWithParam<const char*> {};

TEST_P(SameOutputs, AsNative) {
    std::string why;
    auto x86 = engine(GetParam(), why);
    if (!x86) {
        GTEST_SKIP() << why;
    }
    for (const NamedScenario& sc : kScenarios) {
        Session native;
        Session real(on(x86));
        std::ostringstream nlog, rlog;
        native.init_driver(0xA55A);
        const Handshake h = real.init_driver(0xA55A);
        ASSERT_TRUE(h.call.ok) << h.call.error();
        sc.play(native, nlog);
        sc.play(real, rlog);
        const std::string a = outputs(native, nlog.str()), b = outputs(real, rlog.str());
        EXPECT_TRUE(a == b) << sc.name << ": " << testing::first_difference(a, b, "native", "x86");
        // Every call came back as the convention demands.
        std::istringstream lines(rlog.str());
        for (std::string line; std::getline(lines, line);)
            if (line.find(": ok ") == std::string::npos && line.rfind("work_segment", 0) != 0 &&
                line.rfind("band", 0) != 0)
                ADD_FAILURE() << sc.name << ": " << line;
    }
}

// The engine's name as a test name: x86-strict as x86_strict.
std::string engine_test_name(const ::testing::TestParamInfo<const char*>& p) {
    std::string n = p.param;
    for (char& c : n)
        if (c == '-') c = '_';
    return n;
}

INSTANTIATE_TEST_SUITE_P(X86Engine, SameOutputs, ::testing::ValuesIn(kX86EngineNames),
                         engine_test_name);

// Every example script gives the same result lines (but for the size init_driver reports),
// planes, WorkBuffer and state through the host tool's runner on every engine.
class Examples : public ::testing::TestWithParam<const char*> {};

TEST_P(Examples, RunAsOnTheNativeEngine) {
    std::string why;
    auto x86 = engine(GetParam(), why);
    if (!x86) {
        GTEST_SKIP() << why;
    }
    const uint16_t native_size = frame::kDriverParagraphs;
    int scripts = 0;
    for (const auto& f : std::filesystem::directory_iterator(PC98_SOURCE_DIR "/examples")) {
        if (f.path().extension() != ".calls") continue;
        ++scripts;
        std::ifstream in(f.path());
        const std::string text((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
        const std::string name = f.path().filename().string();
        const host::RunOutput a = host::run_script(text, name);
        host::RunOutput b = host::run_script(text, name, on(x86));
        EXPECT_EQ(b.status, a.status) << name << ": " << b.diagnostics;
        // The one difference: the size of the image init_driver reports.
        if (size_t at = b.results.find("init_driver -> "); at != std::string::npos) {
            const size_t end = b.results.find(' ', at + 15);
            b.results.replace(at + 15, end - at - 15, std::to_string(native_size));
        }
        EXPECT_EQ(b.results, a.results) << name;
        EXPECT_EQ(b.notice, a.notice) << name;
        EXPECT_TRUE(b.planes == a.planes) << name;
        EXPECT_TRUE(b.workbuf == a.workbuf) << name;
        EXPECT_EQ(b.state, a.state) << name;
    }
    EXPECT_GT(scripts, 0);
}

INSTANTIATE_TEST_SUITE_P(X86Engine, Examples, ::testing::ValuesIn(kX86EngineNames),
                         engine_test_name);

#if defined(PC98_TOOL)
// The tool's --engine option: the x86 engine prints what the native one prints; an unknown
// engine is a usage error.
TEST(X86Engine, ToolRunsAScriptOnEitherEngine) {
    std::string why;
    if (!engine("x86", why)) {
        GTEST_SKIP() << why;
    }
    char tmpl[] = "/tmp/pc98gfx_x86_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string dir = tmpl;
    std::ofstream(dir + "/s.calls") << "open_display @ 2 @\nset_clip_window 0 0 639 399\n"
                                       "line_abs 0 0 100 50\nget_work_buffer\nget_color\n";
    auto run = [&](const std::string& engine_option, const std::string& out) {
        const std::string cmd = std::string("'") + PC98_TOOL + "' run '" + dir + "/s.calls' " +
                                engine_option + " --planes '" + dir + "/" + out + ".planes' > '" +
                                dir + "/" + out + ".txt' 2> '" + dir + "/" + out + ".err'";
        const int st = std::system(cmd.c_str());
        return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    };
    auto slurp = [&](const std::string& name) {
        std::ifstream f(dir + "/" + name, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    };
    EXPECT_EQ(run("", "native"), 0);
    EXPECT_EQ(run("--engine x86", "x86"), 0) << slurp("x86.err");
    EXPECT_EQ(run("--engine=x86-strict", "strict"), 0) << slurp("strict.err");
    EXPECT_EQ(run("--engine x86-v86", "v86"), 0) << slurp("v86.err");
    for (const char* out : {"x86", "strict", "v86"}) {
        EXPECT_EQ(slurp(std::string(out) + ".txt"), slurp("native.txt")) << out;
        EXPECT_TRUE(slurp(std::string(out) + ".planes") == slurp("native.planes")) << out;
    }
    EXPECT_FALSE(slurp("native.txt").empty());
    // --count: the result lines as without it, the costs on standard error.
    EXPECT_EQ(run("--engine x86 --count", "count"), 0) << slurp("count.err");
    EXPECT_EQ(slurp("count.txt"), slurp("native.txt"));
    const std::string costs = slurp("count.err");
    EXPECT_NE(costs.find("s.calls: init_driver (before the first call) "), std::string::npos);
    EXPECT_NE(costs.find("s.calls:3: line_abs "), std::string::npos) << costs;
    EXPECT_NE(costs.find("s.calls: 6 calls, "), std::string::npos) << costs;
    EXPECT_NE(costs.find(Clock386().available() ? " cycles (80386 estimate)\n"
                                                : " (no cycle estimate: built without Capstone)\n"),
              std::string::npos)
        << costs;
    EXPECT_EQ(run("--count", "count_native"), 2);
    EXPECT_NE(slurp("count_native.err").find("--count needs --engine x86"), std::string::npos);
    EXPECT_EQ(run("--engine bogus", "bogus"), 2);
    EXPECT_NE(slurp("bogus.err").find("unknown engine 'bogus'"), std::string::npos);
    std::system(("rm -rf '" + dir + "'").c_str());
}
#endif

// ---- The harness catches what breaks the convention -----------------------------------------

// Machine code put in place of an entry's slot, and what the harness must say about it.
struct Breach {
    const char* name;
    const char* entry;
    std::vector<uint8_t> code;
    const char* engine;
    const char* expect; // in the error; null: the call must pass
};

const Breach kBreaches[] = {
    {"wrong_argument_bytes", "set_color", {0xCA, 0x04, 0x00}, "x86", "SP"},
    {"ebx", "close_display", {0x66, 0x31, 0xDB, 0xCB}, "x86", "EBX"},
    {"upper_half_of_ecx", "close_display", {0x66, 0x81, 0xF1, 0, 0, 1, 0, 0xCB}, "x86", "ECX"},
    {"esi", "close_display", {0x66, 0x31, 0xF6, 0xCB}, "x86", "ESI"},
    {"edi", "close_display", {0x66, 0x31, 0xFF, 0xCB}, "x86", "EDI"},
    {"ebp", "close_display", {0x66, 0x31, 0xED, 0xCB}, "x86", "EBP"},
    {"ds", "close_display", {0x0E, 0x1F, 0xCB}, "x86", "DS"},
    {"direction_flag", "close_display", {0xFD, 0xCB}, "x86", "DF"},
    {"ebx_of_wide_line_rel_is_free",
     "wide_line_rel",
     {0x66, 0x31, 0xDB, 0xCA, 8, 0},
     "x86",
     nullptr},
    {"eax_edx_es_are_free",
     "close_display",
     {0x66, 0x31, 0xC0, 0x66, 0x31, 0xD2, 0x0E, 0x07, 0xCB},
     "x86",
     nullptr},
    {"breakpoint", "close_display", {0xCC}, "x86", "breakpoint"},
    // mov byte [0], 1 through the host's DS: the bottom of the host stack, outside the frame.
    {"stray_write", "close_display", {0xC6, 0x06, 0, 0, 1, 0xCB}, "x86-strict", "stray write"},
    {"stray_write_unchecked", "close_display", {0xC6, 0x06, 0, 0, 1, 0xCB}, "x86", nullptr},
    // push ds; mov ax, 7000h; mov ds, ax; mov al, [0]; pop ds; retf: free DOS memory.
    {"stray_read",
     "close_display",
     {0x1E, 0xB8, 0x00, 0x70, 0x8E, 0xD8, 0xA0, 0, 0, 0x1F, 0xCB},
     "x86-strict",
     "stray read"},
    // mov byte [0010h] with DS = C000h: just past the green plane window.
    {"write_past_the_planes",
     "close_display",
     {0x1E, 0xB8, 0x00, 0xC0, 0x8E, 0xD8, 0xC6, 0x06, 0x10, 0, 1, 0x1F, 0xCB},
     "x86-strict",
     "stray write"},
    // A 32-bit offset past 64 KiB into memory the call may write (DS = A000h, [EBX + 10000h]
    // is the red plane): the emulated CPU takes it, a real-mode segment limit would not.
    {"offset_past_64k",
     "close_display",
     {0x1E, 0xB8, 0x00, 0xA0, 0x8E, 0xD8, 0x66, 0x31, 0xDB, 0x67, 0xC6, 0x83, 0x00, 0x00, 0x01,
      0x00, 0x01, 0x1F, 0xCB},
     "x86-strict",
     "64 KiB"},
    // Privileged and protected-mode instructions: allowed in real mode (ring 0), a general
    // protection fault in virtual-8086 mode.
    {"mov_from_cr0_real", "close_display", {0x0F, 0x20, 0xC0, 0xCB}, "x86", nullptr},
    {"mov_from_cr0_v86", "close_display", {0x0F, 0x20, 0xC0, 0xCB}, "x86-v86", "privileged"},
    {"lgdt_v86", "close_display", {0x0F, 0x01, 0x16, 0x00, 0x00, 0xCB}, "x86-v86", "privileged"},
    {"hlt_v86", "close_display", {0xF4, 0xCB}, "x86-v86", "privileged"},
    // cli; sti; push bx; push cx; mov ah, 30h; int 21h; pop cx; pop bx: what runs under IOPL 3.
    {"v86_runs_int_and_cli",
     "close_display",
     {0xFA, 0xFB, 0x53, 0x51, 0xB4, 0x30, 0xCD, 0x21, 0x59, 0x5B, 0xCB},
     "x86-v86",
     nullptr},
};

void PrintTo(const Breach& b, std::ostream* os) {
    *os << b.name;
}

class Harness : public ::testing::TestWithParam<Breach> {};

TEST_P(Harness, Catches) {
    const Breach& b = GetParam();
    std::string why;
    auto x86 = engine(b.engine, why);
    if (!x86) {
        GTEST_SKIP() << why;
    }
    Session s(on(x86));
    ASSERT_TRUE(s.init_driver(0xA55A).call.ok);
    s.write({s.entry_offset(entry(b.entry)), s.code_segment()}, b.code);
    std::vector<Arg> args;
    for (const char* k = kEntryInfo[entry(b.entry)].kinds; *k; ++k)
        args.push_back(*k == 'd' || *k == 'o' ? Arg(s.host_alloc(8)) : Arg(0));
    const CallResult r = s.call(entry(b.entry), args);
    if (!b.expect) {
        EXPECT_TRUE(r.ok) << r.error();
    } else {
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.error().find(b.expect), std::string::npos) << r.error();
    }
}

INSTANTIATE_TEST_SUITE_P(X86Engine, Harness, ::testing::ValuesIn(kBreaches),
                         [](const ::testing::TestParamInfo<Breach>& p) { return p.param.name; });

// A call that reaches the last bytes of the private stack is reported: here an entry that
// writes the stack's lowest byte (through CS, the image's segment).
TEST(X86Engine, ACallThatExhaustsThePrivateStackIsReported) {
    std::string why;
    auto x86 = engine("x86", why);
    if (!x86) {
        GTEST_SKIP() << why;
    }
    const std::vector<uint8_t> im = read_real_image({}, &why);
    target::StateLayout layout;
    std::memcpy(&layout, &im[word_at(im, 5) * 16u + target::kStateLayoutOffset], sizeof layout);
    ASSERT_LT(layout.stack_bottom, layout.stack_top);
    ASSERT_EQ(layout.stack_top, im.size());
    Session s(on(x86));
    ASSERT_TRUE(s.init_driver(0xA55A).call.ok);
    const uint16_t at = uint16_t(layout.stack_bottom);
    s.write({s.entry_offset(entry("close_display")), s.code_segment()},
            {0x2E, 0xC6, 0x06, uint8_t(at), uint8_t(at >> 8), 0x01, 0xCB});
    const CallResult r = s.call(entry("close_display"), {});
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error().find("private stack"), std::string::npos) << r.error();
}

// The counter: machine code in place of an entry (assembled with nasm, bits 16), the
// instructions it must count and the 80386 clocks worked out from the table by hand. A loop
// counts every turn; a repeated string instruction counts once. The host's instruction after
// the call is a NOP (one component: the final RETF costs 18 + 1). The code bytes are those
// run, each once however often.
struct Counted {
    const char* name;
    std::vector<uint8_t> code;
    uint64_t instructions, cycles;
    uint64_t code_bytes;      // distinct bytes run as code
    bool far_pointer = false; // bytes 3-4: the pointer's offset; 7-10: a far pointer to byte 6
};

const Counted kCounted[] = {
    {"retf", {0xCB}, 1, 19, 1},
    {"nops", {0x90, 0x90, 0x90, 0xCB}, 4, 3 * 3 + 19, 4},
    // push cx 2; mov cx, 5 2; loop $ taken four times 11 + 2, then 11; pop cx 4; retf
    {"loop_turns", {0x51, 0xB9, 5, 0, 0xE2, 0xFE, 0x59, 0xCB}, 9, 2 + 2 + 4 * 13 + 11 + 4 + 19, 8},
    // push cx; push di; push es; push cs 2 each; pop es 7; mov di, 0C000h 2; mov cx, 100 2;
    // cld 2; es rep stosb 5 + 5 x 100; pop es 7; pop di 4; pop cx 4; retf
    {"rep_stosb",
     {0x51, 0x57, 0x06, 0x0E, 0x07, 0xBF, 0x00, 0xC0, 0xB9, 100, 0, 0xFC, 0x26, 0xF3, 0xAA, 0x07,
      0x5F, 0x59, 0xCB},
     13,
     8 + 7 + 6 + 505 + 15 + 19,
     19},
    // The same with rep stosd of 25: the operand-size prefix costs nothing of its own.
    {"rep_stosd",
     {0x51, 0x57, 0x06, 0x0E, 0x07, 0xBF, 0x00, 0xC0, 0xB9, 25, 0, 0xFC, 0xF3, 0x66, 0xAB, 0x07,
      0x5F, 0x59, 0xCB},
     13,
     8 + 7 + 6 + 5 + 5 * 25 + 15 + 19,
     19},
    // push ax 2; xor ax, ax 2; jz over the nop 7 + 2 (jnz: opcode, displacement); jnz to the
    // next instruction, not taken 3; pop ax 4; retf
    {"jumps",
     {0x50, 0x31, 0xC0, 0x74, 0x01, 0x90, 0x75, 0x00, 0x58, 0xCB},
     6,
     2 + 2 + 9 + 3 + 4 + 19,
     9},
    // mov ax, 3 2; mov dx, 1000 2; imul dx: 6 + ceil(log2 1000) = 16; imul ax, ax, 5: 6 + 3
    {"multiplies",
     {0xB8, 3, 0, 0xBA, 0xE8, 0x03, 0xF7, 0xEA, 0x6B, 0xC0, 0x05, 0xCB},
     5,
     2 + 2 + 16 + 9 + 19,
     12},
    // mov ax, [bx+si] 4 + 1 (two registers); mov ax, [bx] 4; add ax, [bx+di+2] 6 + 1;
    // mov eax, [es:bx] 4 (prefixes free); retf
    {"memory_operands",
     {0x8B, 0x00, 0x8B, 0x07, 0x03, 0x41, 0x02, 0x26, 0x66, 0x8B, 0x07, 0xCB},
     5,
     5 + 4 + 7 + 4 + 19,
     12},
    // call far [cs:pointer] 22 + 1 (the called retf); that retf 18 + 1 (the retf after the
    // call); retf
    {"far_call", {0x2E, 0xFF, 0x1E, 0, 0, 0xCB, 0xCB, 0, 0, 0, 0}, 3, 23 + 19 + 19, 7, true},
};

TEST(X86Engine, CountsTheInstructionsAndCyclesOfACall) {
    std::string why;
    if (!engine("x86", why)) GTEST_SKIP() << why;
    X86Options o;
    o.count = true;
    auto x86 = make_x86_engine(o, &why);
    ASSERT_TRUE(x86) << why;
    X86CallCost cost;
    EXPECT_FALSE(x86_last_call_cost(*engine("x86", why), cost)); // an engine that counts nothing
    const bool timed = Clock386().available();
    for (const Counted& c : kCounted) {
        Session s(on(x86));
        ASSERT_TRUE(s.init_driver(0xA55A).call.ok);
        ASSERT_TRUE(x86_last_call_cost(*x86, cost));
        EXPECT_GT(cost.instructions, 10u); // the handshake
        const uint16_t at = s.entry_offset(entry("close_display")), cs = s.code_segment();
        std::vector<uint8_t> code = c.code;
        if (c.far_pointer) {
            const uint16_t words[] = {uint16_t(at + 7), uint16_t(at + 6), cs};
            for (int k = 0; k < 3; ++k) {
                const int where = k == 0 ? 3 : 5 + 2 * k;
                code[where] = uint8_t(words[k]), code[where + 1] = uint8_t(words[k] >> 8);
            }
        }
        s.write({at, cs}, code);
        s.write({Session::kReturnIp, Session::kReturnCs}, {0x90});
        EXPECT_GT(x86_take_code_bytes(*x86), 10u); // the handshake's
        const CallResult r = s.call(entry("close_display"), {});
        ASSERT_TRUE(r.ok) << c.name << ": " << r.error();
        ASSERT_TRUE(x86_last_call_cost(*x86, cost));
        EXPECT_EQ(cost.instructions, c.instructions) << c.name;
        EXPECT_EQ(x86_take_code_bytes(*x86), c.code_bytes) << c.name;
        EXPECT_EQ(cost.timed, timed) << c.name;
        if (timed) {
            EXPECT_EQ(cost.cycles, c.cycles) << c.name;
            EXPECT_EQ(cost.untimed, 0u) << c.name;
        }
    }
}

// The profile: instructions and cycles at the address of the instruction they belong to, a
// jump's transfer included (loop_turns: the LOOP runs 5 times, 4 x (11 + 2) + 11 cycles).
TEST(X86Engine, ProfilesByAddress) {
    std::string why;
    if (!engine("x86", why)) GTEST_SKIP() << why;
    X86Options o;
    o.count = o.profile = true;
    auto x86 = make_x86_engine(o, &why);
    ASSERT_TRUE(x86) << why;
    Session s(on(x86));
    ASSERT_TRUE(s.init_driver(0xA55A).call.ok);
    X86Profile p;
    ASSERT_TRUE(x86_take_profile(*x86, p)); // the handshake's
    const uint16_t at = s.entry_offset(entry("close_display")), cs = s.code_segment();
    s.write({at, cs}, kCounted[2].code);
    s.write({Session::kReturnIp, Session::kReturnCs}, {0x90});
    ASSERT_TRUE(s.call(entry("close_display"), {}).ok);
    ASSERT_TRUE(x86_take_profile(*x86, p));
    EXPECT_EQ(p.code_segment, cs);
    const uint32_t loop = (uint32_t(cs) << 4) + at + 4;
    EXPECT_EQ(p.instructions[loop], 5u);
    uint64_t all = 0;
    for (uint64_t n : p.instructions)
        all += n;
    EXPECT_EQ(all, kCounted[2].instructions);
    if (Clock386().available()) {
        EXPECT_EQ(p.cycles[loop], 4u * 13 + 11);
        EXPECT_EQ(p.cycles[loop + 3], 19u); // the RETF, with the host's NOP as its refill
    }
    X86Profile none;
    EXPECT_FALSE(x86_take_profile(*engine("x86", why), none));
}

// The early-out multiply: 6 clocks (9 from memory) and the multiplier's significant bits, at
// least 3; IMUL by the magnitude of a signed multiplier.
TEST(X86Engine, MultiplyClocksFollowTheMultiplier) {
    struct Case {
        uint32_t multiplier;
        int bits;
        bool is_signed, memory;
        uint32_t clocks;
    };
    const Case cases[] = {
        {0, 16, false, false, 9},           {1, 16, false, false, 9},
        {8, 16, false, false, 9},           {9, 16, false, false, 10},
        {1000, 16, false, false, 16},       {0xFFFF, 16, false, false, 22},
        {0xFFFF, 16, true, false, 9},       {0x8000, 16, true, false, 21},
        {0xFFFFFFFF, 32, false, false, 38}, {0x1FF, 8, false, false, 14},
        {1000, 16, false, true, 19},
    };
    for (const Case& c : cases)
        EXPECT_EQ(multiply_clocks_386(c.multiplier, c.bits, c.is_signed, c.memory), c.clocks)
            << c.multiplier << " " << c.bits;
}

TEST(X86Engine, AnEntryThatNeverReturnsIsStopped) {
    std::string why;
    auto x86 = engine("x86", why, 200'000);
    if (!x86) GTEST_SKIP() << why;
    Session s(on(x86));
    ASSERT_TRUE(s.init_driver(0xA55A).call.ok);
    s.write({s.entry_offset(entry("close_display")), s.code_segment()}, {0xEB, 0xFE});
    const CallResult r = s.call(entry("close_display"), {});
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error().find("still running"), std::string::npos) << r.error();
}

} // namespace
} // namespace pc98::sim
