// The line paths of the real image against their plain form: every line of a table, drawn by the
// image on the emulated 386 and by the native build with its fast paths off (the plain walk),
// gives the same planes and state, over pseudo-random planes, in both write modes and for one to
// three planes. The table covers each octant, slopes near 0, 1/2, 1 and 2, the run lengths where
// the image's x-major path changes from word masks to spans, runs across byte and word
// boundaries and at the right edge of a row, single pixels, and lines clipped at the screen's
// edges; dashed lines as well. Skipped when the build has no real image or no emulated CPU.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/x86_parity.h"

namespace pc98::testing {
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

class LineParity : public ::testing::TestWithParam<const char*> {};

TEST_P(LineParity, SolidAndDashedLinesAsNative) {
    std::string why;
    auto engine = X86Parity::engine(GetParam(), why);
    if (!engine) GTEST_SKIP() << why;
    X86Parity p(engine);
    p.fill_planes(3);
    // Logical units are screen pixels; the window reaches 1000 beyond every edge.
    ASSERT_TRUE(p.call("set_clip_window", {-1000, -1000, 1639, 1399}));
    ASSERT_TRUE(p.call("set_origin", {-1000, -1000}));
    const std::vector<Line> lines = line_table();
    for (const char* mode : {"set_or_mode", "set_xor_mode"}) {
        ASSERT_TRUE(p.call(mode, {}));
        for (int colour : {1, 6, 7}) {
            ASSERT_TRUE(p.call("set_color", {colour}));
            for (const char* entry : {"line_abs", "dashed_line_abs"})
                for (const Line& l : lines) {
                    ASSERT_TRUE(p.call(entry, {l.x1, l.y1, l.x2, l.y2}));
                    ASSERT_EQ(p.difference(), "")
                        << mode << " colour " << colour << " " << entry << " " << l.x1 << " "
                        << l.y1 << " " << l.x2 << " " << l.y2;
                }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(X86Engine, LineParity, ::testing::ValuesIn(sim::kX86EngineNames),
                         x86_engine_test_name);

} // namespace
} // namespace pc98::testing
