// The line paths of the real image against their plain form: every line of a table, drawn by the
// image on the emulated 386 and by the native build with its fast paths off (the plain walk),
// gives the same planes and state, in both write modes and for one to three planes. The table
// covers each octant, slopes near 0, 1/2, 1 and 2, the run lengths where the image's x-major
// path changes from word masks to spans, runs across byte and word boundaries and at the right
// edge of a row, single pixels, and lines clipped at the screen's edges; dashed lines as well.
// Skipped when the build has no real image or no emulated CPU.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "harness/x86_engine.h"
#include "support/plain_paths.h"
#include "support/state_text.h"

namespace pc98::sim {
namespace {

struct Line {
    int x1, y1, x2, y2;
};

// Each line of the table is drawn once solid and once dashed.
std::vector<Line> line_table() {
    std::vector<Line> t;
    // Every octant, and the axes and diagonals between them, from the middle of the screen.
    for (const Line& d : std::vector<Line>{{0, 0, 300, 37},
                                           {0, 0, 37, 190},
                                           {0, 0, -37, 190},
                                           {0, 0, -300, 37},
                                           {0, 0, -300, -37},
                                           {0, 0, -37, -190},
                                           {0, 0, 37, -190},
                                           {0, 0, 300, -37},
                                           {0, 0, 150, 150},
                                           {0, 0, -150, 150},
                                           {0, 0, 150, 0},
                                           {0, 0, 0, -150}})
        t.push_back({320, 200, 320 + d.x2, 200 + d.y2});
    // Slopes near 0, 1/2, 1 and 2, both ways round.
    for (int dy : {1, 2, 3, 99, 100, 101, 199, 200, 201, 399, 400, 401}) {
        t.push_back({100, 20, 300, 20 + dy / 2});
        t.push_back({300, 300, 100, 300 - dy / 2});
        t.push_back({10 + dy % 7, 10, 10 + dy % 7 + dy / 4, 10 + dy / 2});
    }
    // Runs of 1 to 12 pixels per row (x-major paths change form at 9), from every bit of a
    // byte, so that runs start, end and cross at byte and word boundaries.
    for (int run = 1; run <= 12; ++run)
        for (int x = 0; x < 16; x += 3)
            t.push_back({x + 40 * run, 100 + x, x + 40 * run + 4 * run - 1, 103 + x});
    // At the right edge of a row, in the last bytes.
    t.push_back({620, 50, 639, 52});
    t.push_back({631, 60, 639, 61});
    t.push_back({639, 70, 600, 71});
    t.push_back({632, 80, 639, 80});
    t.push_back({0, 90, 7, 91});
    // One pixel, and two.
    t.push_back({5, 5, 5, 5});
    t.push_back({639, 399, 638, 398});
    // Reaching off the screen at every edge (the clip window is larger than the screen).
    t.push_back({-50, -20, 700, 420});
    t.push_back({-300, 390, 900, 410});
    t.push_back({100, -500, 140, 900});
    t.push_back({700, 10, -40, 30});
    t.push_back({630, -10, 650, 420});
    t.push_back({-5, 405, 645, -5});
    return t;
}

constexpr int kScreenBytes = kPlaneRowBytes * ScreenHeight;

// Where the planes of two sessions first differ, or "" when they agree.
std::string plane_difference(const Session& a, const Session& b) {
    for (unsigned k = 0; k < 3; ++k)
        for (int i = 0; i < kScreenBytes; ++i)
            if (a.plane(k)[i] != b.plane(k)[i])
                return "plane " + std::to_string(k) + ", row " +
                       std::to_string(i / kPlaneRowBytes) + ", byte " +
                       std::to_string(i % kPlaneRowBytes) + ": native " +
                       std::to_string(a.plane(k)[i]) + ", image " + std::to_string(b.plane(k)[i]);
    return "";
}

class ImageLines : public ::testing::TestWithParam<const char*> {};

TEST_P(ImageLines, DrawAsThePlainWalk) {
    X86Options o;
    ASSERT_TRUE(x86_options_for(GetParam(), o));
    std::string why;
    auto x86 = make_x86_engine(o, &why);
    if (!x86) GTEST_SKIP() << why;

    const std::vector<Line> lines = line_table();
    for (const char* mode : {"set_or_mode", "set_xor_mode"}) {
        for (int colour : {1, 6, 7}) {
            SessionOptions on;
            on.engine = x86;
            Session native, real(on);
            native.init_driver(0xA55A);
            ASSERT_TRUE(real.init_driver(0xA55A).call.ok);
            auto both = [&](std::string_view entry, const std::vector<Arg>& args) {
                {
                    PlainPaths plain;
                    native.call(Session::entry_number(entry), args);
                }
                const CallResult r = real.call(Session::entry_number(entry), args);
                ASSERT_TRUE(r.ok) << entry << ": " << r.error;
            };
            // Both hosts hand out the same areas in the same order.
            const FarPtr ws = native.host_alloc(2), status = native.host_alloc(1);
            ASSERT_TRUE(real.host_alloc(2) == ws && real.host_alloc(1) == status);
            both("open_display", {ws, 1, status});
            // Logical units are screen pixels; the window reaches 1000 beyond every edge.
            both("set_clip_window", {-1000, -1000, 1639, 1399});
            both("set_origin", {-1000, -1000});
            both(mode, {});
            both("set_color", {colour});
            for (const char* entry : {"line_abs", "dashed_line_abs"}) {
                for (const Line& l : lines) {
                    both(entry, {l.x1, l.y1, l.x2, l.y2});
                    const std::string where =
                        std::string(mode) + ", colour " + std::to_string(colour) + ", " + entry +
                        " " + std::to_string(l.x1) + " " + std::to_string(l.y1) + " " +
                        std::to_string(l.x2) + " " + std::to_string(l.y2);
                    ASSERT_EQ(plane_difference(native, real), "") << where;
                    ASSERT_EQ(testing::state_text(native.state()),
                              testing::state_text(real.state()))
                        << where;
                }
            }
            // The table drew something (in XOR mode some of it is drawn twice).
            const uint8_t* p = real.plane(colour == 6 ? 1 : 0);
            EXPECT_NE(std::count(p, p + kScreenBytes, 0), kScreenBytes)
                << mode << ", colour " << colour;
        }
    }
}

std::string engine_test_name(const ::testing::TestParamInfo<const char*>& p) {
    std::string n = p.param;
    for (char& c : n)
        if (c == '-') c = '_';
    return n;
}

INSTANTIATE_TEST_SUITE_P(X86Engine, ImageLines, ::testing::ValuesIn(kX86EngineNames),
                         engine_test_name);

} // namespace
} // namespace pc98::sim
