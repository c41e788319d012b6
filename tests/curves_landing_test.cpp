// What can land: the circle stepper's rows in closed form, the landing ranges, and the filled and
// outlined curves that skip what cannot land, against their plain forms.
#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "curves/curves.h"
#include "curves_support.h"
#include "state/viewport.h"
#include "support/plain_paths.h"

namespace pc98 {
namespace {

// The half width per row offset and the last pair, as the stepper gives them.
struct StepperRows {
    std::vector<int> half;
    int last_half = -1, last_t = -1;
};

StepperRows stepper_rows(int16_t r) {
    StepperRows s;
    s.half.assign(size_t(r) + 1, -1);
    curves::circle_stepper(
        r,
        [&](int16_t a, int16_t b) {
            s.half[size_t(a)] = b;
            s.last_half = b, s.last_t = a;
        },
        [&](int16_t a, int16_t b) {
            s.half[size_t(b)] = a;
            s.last_half = a, s.last_t = b;
        });
    return s;
}

// Every radius up to 700 and the large ones where the increments come nearest to wrapping: each
// row's half width walked from the first row and from a row in the middle, computed from scratch,
// and the last pair, as the stepper gives them.
TEST(CircleRows, AreTheStepperRowsForEveryRadiusClass) {
    std::vector<int16_t> radii;
    for (int r = 1; r <= 700; ++r)
        radii.push_back(int16_t(r));
    for (int r : {1000, 4095, 4096, 8000, 11585, 11586, 16383, 16384})
        radii.push_back(int16_t(r));
    for (const int16_t r : radii) {
        const StepperRows want = stepper_rows(r);
        const curves::CircleRows c = curves::circle_rows(r);
        std::vector<int> walked(size_t(r) + 1, -1);
        curves::for_circle_rows(c, 0, r, [&](int32_t t, uint16_t hw) { walked[size_t(t)] = hw; });
        ASSERT_EQ(walked, want.half) << "r " << r;
        const int32_t mid = r / 3 + 1 <= r ? r / 3 + 1 : r;
        curves::for_circle_rows(c, mid, r, [&](int32_t t, uint16_t hw) {
            ASSERT_EQ(hw, want.half[size_t(t)]) << "r " << r << " t " << t;
        });
        for (int32_t t : {0, int32_t(c.split), int32_t(c.split) + 1, int32_t(r)})
            if (t <= r) {
                ASSERT_EQ(curves::circle_half_width(c, t), want.half[size_t(t)]) << r;
            }
        ASSERT_EQ(c.split, want.last_half) << "r " << r;
        ASSERT_EQ(c.last_t, want.last_t) << "r " << r;
    }
}

// The root from the bit-length start, around every power of two and perfect square where the
// start's rounding could fall below the root, and up to the largest word.
TEST(CircleRows, SquareRootFromTheBitLength) {
    std::vector<uint64_t> ns = {0, 1, 2, 3, 0xFFFFFFFFu};
    for (uint64_t k = 1; k < 65536; k = k * 2 + (k & 1) + 1)
        for (const uint64_t m : {k, k + 1, 2 * k - 1})
            for (const int64_t e : {-1, 0, 1})
                ns.push_back(uint64_t(int64_t(m * m) + e));
    for (unsigned b = 1; b < 32; ++b)
        for (const int64_t e : {-1, 0, 1})
            ns.push_back(uint64_t(int64_t(uint64_t(1) << b) + e));
    for (const uint64_t n : ns) {
        if (n > 0xFFFFFFFFu) continue;
        const uint64_t g = curves::isqrt_floor(uint32_t(n));
        EXPECT_TRUE(g * g <= n && (g + 1) * (g + 1) > n) << n << " gave " << g;
    }
}

TEST(LandingRanges, ValuesAndOffsetsWithWraps) {
    using curves::Ranges;
    auto text = [](const Ranges& rs) {
        std::string s;
        for (uint8_t i = 0; i < rs.n; ++i)
            s += std::to_string(rs.at[i].lo) + ".." + std::to_string(rs.at[i].hi) + " ";
        return s;
    };
    struct Case {
        int16_t lo, hi, origin;
        curves::OffsetScale scale;
        const char* want;
    };
    constexpr curves::OffsetScale unit = curves::kUnitScale;
    // Zoom 2 with the table of 1288 entries built for it: offsets below 1280 halve, 1280..1287
    // hold anything, from 1288 on they halve again.
    constexpr curves::OffsetScale zoom2 = {1280, 1288, 2, 2};
    const Case cases[] = {
        {0, 639, 0, unit, "0..639 "},
        {-16000, 16639, -16000, unit, "0..639 "},
        {100, 200, 0, unit, "100..200 "},        // a window inside the screen
        {0, 639, -700, unit, ""},                // mapped wholly left of the screen
        {0, 639, 300, unit, "0..339 "},          // mapped partly right of it
        {-32768, 32767, 32767, unit, "1..640 "}, // offset 32769 lands on 0
        {-32768, 32767, 0, unit, "-32768..-32129 "},
        {-32000, 32767, 32000, unit, "1536..2175 "},
        {32000, 32767, -767, unit, "32767..32767 "}, // beyond the word's end
        {300, 100, 0, unit, ""},                     // inverted
        {0, 1279, 0, zoom2, "0..1279 "},
        {0, 1279, 100, zoom2, "0..1079 "},
        {-20000, 20000, -300, zoom2, "-19400..-18721 -18720..-18713 -18712..-18121 "},
        {-20000, 20000, 700, zoom2, "-18720..-18713 "}, // only the unknown entries
        {-20000, 20000, 32000, zoom2, "-18720..-18713 "},
        {-32768, 32767, -32000, zoom2, "-31488..-31481 31232..32511 "}, // past the table
        {-32768, 32767, 640, zoom2, "-31488..-31481 "},
        {-5000, 5000, 0, {0, 0, 1, 3}, "-5000..-3081 "},    // no table at zoom 3
        {-5000, 5000, 0, {0, 1288, 1, 2}, "-5000..-3713 "}, // a build for another zoom
    };
    for (const Case& c : cases)
        EXPECT_EQ(text(curves::landing_values(c.lo, c.hi, c.origin, 639, c.scale)), c.want)
            << c.lo << " " << c.hi << " " << c.origin;
    Ranges screen;
    screen.add(0, 399);
    EXPECT_EQ(text(curves::landing_offsets(screen, 200, 1, 0, 1000)), "0..199 ");
    EXPECT_EQ(text(curves::landing_offsets(screen, 200, -1, 0, 1000)), "0..200 ");
    EXPECT_EQ(text(curves::landing_offsets(screen, 8394, -1, 0, 8000)), "7995..8000 ");
    EXPECT_EQ(text(curves::landing_offsets(screen, 100, 1, 50, 1000)), "0..249 ");
    // c + k wraps past 32767 to the lowest values, c - k past -32768 to the highest.
    Ranges low, high;
    low.add(-32768, -32369);
    high.add(32367, 32767);
    EXPECT_EQ(text(curves::landing_offsets(low, 32767, 1, 0, 16384)), "1..400 ");
    EXPECT_EQ(text(curves::landing_offsets(high, -32768, -1, 0, 16384)), "1..401 ");
    EXPECT_EQ(text(curves::landing_offsets(high, -32768, -1, 30000, 16384)), "");
    EXPECT_EQ(text(curves::landing_offsets(screen, -32768, -1, 0, 16384)), "");
}

// The least x with (a x) mod m in l..r against a search of every x below m (the residues repeat
// from there): every case of the small moduli, and random ones of the word's 65536.
TEST(LandingRanges, FirstMultipleInARangeIsTheLeast) {
    auto search = [](uint32_t a, uint32_t m, uint32_t l, uint32_t r) -> int64_t {
        for (uint64_t x = 0; x < m; ++x)
            if (const uint64_t v = (a * x) % m; v >= l && v <= r) return int64_t(x);
        return -1;
    };
    for (uint32_t m = 1; m <= 24; ++m)
        for (uint32_t a = 0; a < m; ++a)
            for (uint32_t l = 0; l < m; ++l)
                for (uint32_t r = l; r < m; ++r)
                    ASSERT_EQ(curves::first_multiple_in(a, m, l, r), search(a, m, l, r))
                        << a << " " << m << " " << l << " " << r;
    std::mt19937 rng(65536);
    for (int i = 0; i < 300; ++i) {
        const uint32_t a = i % 3 == 0 ? 2 * (rng() % 32768) : rng() % 65536;
        const uint32_t l = rng() % 65536,
                       r = l + rng() % (i % 2 ? 65536 - l : 1 + (65535 - l) / 64);
        ASSERT_EQ(curves::first_multiple_in(a, 65536, l, r), search(a, 65536, l, r))
            << a << " " << l << " " << r;
    }
}

// How a view's ScaleTable differs from the build for its zoom factor in a table of 32768 entries.
enum class Table : uint8_t {
    Built,      // entries past the build are 0
    OwnSize,    // as large as a host's max_zoom of the zoom factor gives (640 z + 8 entries)
    Junk,       // entries past the build hold values that land anywhere on the screen
    OtherBuild, // the table holds the build for the zoom factor plus one
};

// One view of the logical plane: window, origin, zoom factor and ScaleTable.
struct View {
    const char* name;
    Window16 window;
    Point16 origin;
    uint16_t zoom;
    Table table = Table::Built;
};

const View kViews[] = {
    {"screen", {0, 0, 639, 399}, {0, 0}, 1},
    {"wide window", {-16000, -16000, 16639, 16399}, {-16000, -16000}, 1},
    {"small window, negative origin", {100, 50, 400, 300}, {-50, -120}, 1},
    {"window at the word's end", {32767 - 600, 32767 - 350, 32767, 32767}, {0, 0}, 1},
    {"whole word, origin wraps", {-32768, -32768, 32767, 32767}, {32767, 32700}, 1},
    {"whole word, origin at the start", {-32768, -32768, 32767, 32767}, {0, -32768}, 1},
    {"inverted", {0, 399, 639, 0}, {0, 0}, 1},
    {"window's first row and column on the screen's last", {-100, -100, 1000, 1000}, {639, 399}, 1},
    {"zoom 2", {0, 0, 1279, 799}, {0, 0}, 2},
    {"zoom 3, wide window", {-20000, -20000, 20000, 20000}, {-300, -200}, 3},
    {"zoom 2, table of its own size, wide window",
     {-20000, -20000, 20000, 20000},
     {-300, -200},
     2,
     Table::OwnSize},
    {"zoom 4, whole word, junk past the build",
     {-32768, -32768, 32767, 32767},
     {-100, 50},
     4,
     Table::Junk},
    {"zoom 3, junk past the build, window within the word",
     {-20000, -20000, 20000, 20000},
     {100, 50},
     3,
     Table::Junk},
    {"zoom 60, origin wraps, junk past the build",
     {-32768, -32768, 32767, 32767},
     {32000, -32600},
     60,
     Table::Junk},
    {"zoom 2 on the build for 3", {-5000, -5000, 5000, 5000}, {0, 0}, 2, Table::OtherBuild},
};

class LandingCurves : public testing::CurvesFixture {
  protected:
    void use_view(const View& v) {
        if (v.zoom == 1) {
            set_zoom(st, 1);
        } else if (v.table == Table::OtherBuild) {
            use_zoom(uint16_t(v.zoom + 1));
            st.ZoomFactor = v.zoom; // as restore_draw_state can leave it
        } else {
            use_zoom(v.zoom);
        }
        if (v.table == Table::OwnSize) st.scale_table_entries = uint16_t(640 * v.zoom + 8);
        if (v.table == Table::Junk) {
            std::mt19937 rng(v.zoom);
            for (uint32_t i = state::scale_build_length(v.zoom); i < st.scale_table_entries; ++i) {
                const uint16_t value = uint16_t(rng() % 1000 - v.origin.x);
                memory[(uint32_t(st.ScaleTable) << 4) + 2 * i] = uint8_t(value);
                memory[(uint32_t(st.ScaleTable) << 4) + 2 * i + 1] = uint8_t(value >> 8);
            }
        }
        st.ClipWindow = v.window;
        st.Origin = v.origin;
    }
    // Draws with the plain paths, then with the fast ones, from the same memory and state, and
    // compares all of memory and CurrentPosition.
    template <class Draw> void expect_same(Draw draw, const std::string& what) {
        const std::vector<uint8_t> before = memory;
        const DriverState start = st;
        {
            PlainPaths plain;
            draw();
        }
        const Point16 plain_position = st.CurrentPosition;
        const std::vector<uint8_t> plain_memory = memory;
        memory = before;
        st = start;
        draw();
        ASSERT_TRUE(memory == plain_memory) << what;
        ASSERT_EQ(st.CurrentPosition, plain_position) << what;
    }
};

std::string describe(const View& v, int x, int y, int rx, int ry) {
    return std::string(v.name) + ": (" + std::to_string(x) + ", " + std::to_string(y) + ") r " +
           std::to_string(rx) + " " + std::to_string(ry);
}

// Centres on and off the screen, around the wrap of the word and far out; radii from one pixel to
// the stepper's limit and beyond; random planes and both modes. Large circles that only a few rows
// or points of reach the screen are the ones whose rows and positions are skipped.
TEST_F(LandingCurves, FilledAndOutlinedCirclesMatchThePlainForm) {
    const int16_t centres[][2] = {{320, 200},     {320, 8394},      {-7000, 200},   {320, -2100},
                                  {32700, 32700}, {-32768, 0},      {20000, 20000}, {639, 399},
                                  {0, 2190},      {-15000, -15000}, {-100, -100}};
    const int16_t radii[] = {1, 2, 3, 5, 60, 399, 2000, 8000, 16384, 16385};
    std::mt19937 rng(1917);
    int drawn = 0;
    for (const View& v : kViews) {
        use_view(v);
        if (HasFatalFailure()) return;
        for (const auto& c : centres)
            for (const int16_t r : radii) {
                // Every small circle, a third of the large ones (fixed by the seed).
                if (r > 60 && rng() % 3 != 0) continue;
                select_writers(st, rng() & 1 ? WriteModeId::Xor : WriteModeId::Or);
                st.PlaneSelect = uint8_t(1 + rng() % 7);
                const uint8_t fill = uint8_t(rng() & 1);
                expect_same([&] { oval_abs(st, c[0], c[1], r, r, fill); },
                            describe(v, c[0], c[1], r, r) + (fill ? " filled" : " outline"));
                if (HasFatalFailure()) return;
                ++drawn;
            }
    }
    EXPECT_GT(drawn, 500);
}

// Filled circles at zoom factors above 1, whose rows y +- t * zoom (low 16 bits) wrap round the
// word and may land again: random zoom factors, tables of the build's own size or larger with junk
// past the build, windows from a few rows to the whole word, centres anywhere in them, radii from
// 1 to the stepper's limit, both modes. Most origins put one random row of the circle, and a
// point of its span, on the screen; the others are random (wrapping the mapped values).
TEST_F(LandingCurves, FilledCirclesAtZoomMatchThePlainForm) {
    // First the edges: a circle whose last row (t = r) alone lands, the search for it jumping
    // over every other row, below the centre and above it; rows that land again once the products
    // t * zoom have wrapped round the word.
    struct Edge {
        const char* what;
        View view;
        int16_t x, y, r;
    };
    const Edge edges[] = {
        {"only the top row lands", {"", {0, 0, 1279, 1279}, {0, 0}, 2}, 640, 798 + 2 * 300, 300},
        {"only the bottom row lands",
         {"", {0, -1000, 1279, 279}, {0, -500}, 2},
         640,
         1 - 2 * 300,
         300},
        {"rows land again after the products wrap",
         {"", {0, 0, 2559, 1599}, {0, 0}, 4},
         1280,
         800,
         16384},
    };
    for (const Edge& e : edges) {
        use_view(e.view);
        if (HasFatalFailure()) return;
        clear_planes();
        for (const WriteModeId mode : {WriteModeId::Or, WriteModeId::Xor}) {
            select_writers(st, mode);
            st.PlaneSelect = 5;
            const std::vector<uint8_t> before = memory;
            expect_same([&] { oval_abs(st, e.x, e.y, e.r, e.r, 1); }, e.what);
            if (HasFatalFailure()) return;
            EXPECT_TRUE(memory != before) << e.what << ": nothing landed";
        }
    }
    std::mt19937 rng(4096);
    auto any = [&](int32_t lo, int32_t hi) {
        return int32_t(lo + int64_t(rng() % uint32_t(hi - lo + 1)));
    };
    int landed = 0;
    for (int i = 0; i < 300; ++i) {
        View v{"random", {}, {}, uint16_t(any(2, i % 4 == 0 ? 400 : 20))};
        v.table = i % 3 == 0 ? Table::Junk : i % 3 == 1 ? Table::OwnSize : Table::Built;
        if (v.table == Table::OwnSize && 640 * v.zoom + 8 > 32768) v.table = Table::Built;
        const int32_t xmin = any(-32768, 32767), ymin = any(-32768, 32767);
        const int32_t height = i % 5 == 0 ? any(0, 40) : any(0, 65535);
        v.window = {int16_t(xmin), int16_t(ymin), int16_t(std::min(32767, xmin + any(0, 65535))),
                    int16_t(std::min(32767, ymin + height))};
        const int16_t r = int16_t(any(1, i % 2 ? 16384 : 100));
        // A centre that the window test lets through (within r of the window), mostly within r of
        // the part that the build maps (the first 640 * zoom units or so).
        const int32_t built = int32_t(state::scale_build_length(v.zoom));
        auto centre = [&](int16_t min, int16_t max) {
            return wrap16(
                any(min - r, i % 5 == 4 ? max + r : std::min<int32_t>(max, min + built) + r));
        };
        const int16_t x = centre(v.window.xmin, v.window.xmax);
        const int16_t y = centre(v.window.ymin, v.window.ymax);
        // One of the rows t (of the lower or upper half) whose offset from the window's minimum
        // the build holds, and one of the columns of its span there, found by a search, mapped
        // onto a random screen pixel; random origins where there is none, and now and then.
        const int sign = i % 4 < 2 ? 1 : -1;
        auto offset = [&](int16_t c, int16_t min, int32_t k, int s) {
            return uint16_t(c - min + s * int32_t(mulu32(uint16_t(k), v.zoom) & 0xFFFF));
        };
        auto pick = [&](int16_t c, int16_t min, int16_t max, int32_t kmax, int s) -> int32_t {
            std::vector<int32_t> ks;
            const int32_t extent = std::min(built, max - min + 1);
            for (int32_t k = 0; k <= kmax; ++k)
                if (offset(c, min, k, s) < extent) ks.push_back(k);
            return ks.empty() ? -1 : ks[rng() % ks.size()];
        };
        const int32_t t = pick(y, v.window.ymin, v.window.ymax, r, sign);
        // The span of row t, from its half width times the zoom factor (low 16 bits, as a signed
        // word), cut to the offsets the build holds.
        const int32_t hw = t < 0 ? 0 : curves::circle_half_width(curves::circle_rows(r), t);
        const int16_t w16 = wrap16(int32_t(mulu32(uint16_t(hw), v.zoom) & 0xFFFF));
        const int16_t left = sub16(x, w16), right = add16(x, w16);
        const int32_t c1 = std::max<int32_t>(std::min(left, right), v.window.xmin);
        const int32_t c2 = std::min<int32_t>(
            std::max(left, right), v.window.xmin + std::min(built, v.window.xmax - xmin + 1) - 1);
        v.origin = {int16_t(any(-32768, 32767)), int16_t(any(-32768, 32767))};
        if (t >= 0 && c1 <= c2 && i % 7 != 6)
            v.origin = {int16_t(any(0, 639) - (any(c1, c2) - v.window.xmin) / v.zoom),
                        int16_t(any(0, 399) - offset(y, v.window.ymin, t, sign) / v.zoom)};
        use_view(v);
        if (HasFatalFailure()) return;
        select_writers(st, rng() & 1 ? WriteModeId::Xor : WriteModeId::Or);
        st.PlaneSelect = uint8_t(any(1, 7));
        const std::vector<uint8_t> before = memory;
        expect_same([&] { oval_abs(st, x, y, r, r, 1); },
                    describe(v, x, y, r, r) + " zoom " + std::to_string(v.zoom) + " window " +
                        std::to_string(v.window.xmin) + "," + std::to_string(v.window.ymin) + ".." +
                        std::to_string(v.window.xmax) + "," + std::to_string(v.window.ymax) +
                        " origin " + std::to_string(v.origin.x) + "," + std::to_string(v.origin.y) +
                        " table " + std::to_string(int(v.table)));
        if (HasFatalFailure()) return;
        landed += memory != before;
    }
    EXPECT_GT(landed, 60); // the rest land nothing, both ways
}

// Outlined stadiums: the points shifted by the difference of the radii, in x or y, up to sums that
// wrap the word.
TEST_F(LandingCurves, OutlinedStadiumsMatchThePlainForm) {
    if constexpr (!curves::kSkipUnseen)
        GTEST_SKIP() << "outlines skip no positions with the 16-bit image's code choices: both "
                        "draws take the one path";
    struct Oval {
        int16_t x, y, rx, ry;
    };
    const Oval ovals[] = {{320, 200, 300, 100},   {320, 200, 100, 300},
                          {320, 200, 3000, 2000}, {-2000, 200, 2500, 300},
                          {320, 2300, 300, 2200}, {0, 0, 32767, 40},
                          {100, 100, 60, 32000},  {32000, 32000, 20000, 8000}};
    std::mt19937 rng(88);
    for (const View& v : kViews) {
        use_view(v);
        if (HasFatalFailure()) return;
        for (const Oval& o : ovals) {
            select_writers(st, rng() & 1 ? WriteModeId::Xor : WriteModeId::Or);
            st.PlaneSelect = uint8_t(1 + rng() % 7);
            expect_same([&] { oval_abs(st, o.x, o.y, o.rx, o.ry, 0); },
                        describe(v, o.x, o.y, o.rx, o.ry));
            if (HasFatalFailure()) return;
        }
    }
}

// Filled wide lines (mode 1, and mode 2 with its round ends) and the edges of their SpanBuffer
// walked only over the rows held: steep and shallow strokes, crossing the screen, ending above,
// below and beside it, far off and across the word's wrap.
TEST_F(LandingCurves, WideLinesMatchThePlainForm) {
    struct Stroke {
        int16_t x1, y1, x2, y2, width;
    };
    const Stroke strokes[] = {
        {0, 100, 639, 300, 9},
        {-15000, -4800, 15639, 5200, 9},
        {300, -15000, 340, 15999, 7},
        {-100, -300, 700, -20, 21},
        {-100, 420, 700, 900, 21},
        {100, -900, 160, -10, 15},
        {100, 900, 160, 410, 15},
        {-20000, 200, 20000, 230, 5},
        {200, -20000, 230, 20000, 5},
        {32000, 32000, -32000, -31000, 31},
        {-30000, 30000, 30000, -30000, 3},
        {10, 10, 13, 500, 101},
        {-16000, 190, 16000, 222, 9},  // slope 1/1000 across fifty screens
        {16000, 380, -16000, 412, 41}, // the same, drawn back, crossing the last row
        {-32000, -20, 32000, 44, 3},   // a hundred screens, from above the first row
        {300, -16000, 332, 16000, 9},  // slope 1000
        {-32768, 100, 32767, 101, 25}, // one row step across the word
        // 45-degree bands, whose diagonals that cannot land are skipped
        {100, 0, 500, 400, 181},
        {-15000, -15000, 15000, 15000, 30001},
        {700, -100, -300, 900, 2001},
        {-200, -200, -100, -100, 401},
        {-16000, 16000, 16000, -16000, 20001},
        {0, 399, 639, -240, 999},
        // offsets that wrap the word: those passes drawn whole, the rest as far as they land
        {32000, 32000, 32700, 32700, 101},
        {320, 200, 321, 201, 32767},
        {25000, -25000, 26000, -26000, 30001},
        {-32000, 300, -31000, -700, 20001},
        {-16384, 16384, 16384, -16384, 101}, // a 16-bit difference of -32768 on each axis
        {-16384, -16384, 16384, 16384, 101},
        {-20000, 20000, 20000, -20000, 51}, // differences past the word
        {-5000, -26000, 5000, -16000, 301}, // crossing the top and the left of a window
        {-26000, 3000, -16000, -7000, 301}, // within the word
        {-18500, -21000, 18500, 16000, 21}, // clipped at the top, where the table is junk
    };
    std::mt19937 rng(404);
    for (const View& v : kViews) {
        use_view(v);
        if (HasFatalFailure()) return;
        for (const Stroke& s : strokes)
            for (const uint8_t mode : {uint8_t(1), uint8_t(2)}) {
                select_writers(st, rng() & 1 ? WriteModeId::Xor : WriteModeId::Or);
                st.PlaneSelect = uint8_t(1 + rng() % 7);
                give_work_buffer(kWorkSeg);
                expect_same([&] { wide_line_abs(st, s.x1, s.y1, s.x2, s.y2, s.width, mode); },
                            std::string(v.name) + ": " + std::to_string(s.x1) + "," +
                                std::to_string(s.y1) + " - " + std::to_string(s.x2) + "," +
                                std::to_string(s.y2) + " width " + std::to_string(s.width) +
                                " mode " + std::to_string(mode));
                if (HasFatalFailure()) return;
            }
    }
    // Random strokes whose edges enter and leave the held rows at every phase of their steps.
    for (int i = 0; i < 400; ++i) {
        use_view(kViews[i % 3]);
        auto coord = [&](int span) { return int16_t(int(rng() % unsigned(2 * span)) - span / 2); };
        const int16_t x1 = coord(4000), y1 = coord(3000), x2 = coord(4000), y2 = coord(3000);
        const int16_t width = int16_t(1 + rng() % 60);
        give_work_buffer(kWorkSeg);
        expect_same([&] { wide_line_abs(st, x1, y1, x2, y2, width, 1); },
                    "random stroke " + std::to_string(i));
        if (HasFatalFailure()) return;
    }
    // Random 45-degree bands: centres and lengths on and far off the screen, widths to 20,000;
    // every third over the whole word, with lengths and widths to its limit (ends and offsets
    // that wrap it).
    for (int i = 0; i < 300; ++i) {
        use_view(kViews[i % std::size(kViews)]);
        auto coord = [&](int span) { return int16_t(int(rng() % unsigned(2 * span)) - span / 2); };
        const bool whole = i % 3 == 0;
        const int16_t x1 = coord(whole ? 65536 : 20000), y1 = coord(whole ? 65536 : 20000);
        const int16_t n = int16_t(1 + rng() % (whole ? 32767 : 8000));
        const int16_t x2 = int16_t(x1 + ((rng() & 1) ? n : -n));
        const int16_t y2 = int16_t(y1 + ((rng() & 1) ? n : -n));
        const int16_t width = int16_t(1 + rng() % (whole ? 32767 : 20000));
        give_work_buffer(kWorkSeg);
        expect_same([&] { wide_line_abs(st, x1, y1, x2, y2, width, 1); },
                    "random band " + std::to_string(i) + ": " + std::to_string(x1) + "," +
                        std::to_string(y1) + " - " + std::to_string(x2) + "," + std::to_string(y2) +
                        " width " + std::to_string(width));
        if (HasFatalFailure()) return;
    }
}

// Thin 45-degree bands whose outer diagonals pass a few units from each corner of the screen's
// part of the window, inside and outside it: at zoom 1 the map is exact, at zoom 2 and 3 (a table
// of the build's size: every offset divides) a line's pixels lie up to about three from its
// diagonal's map, so the diagonals just outside the corners are the ones that can still land.
TEST_F(LandingCurves, DiagonalBandsAtTheScreenCornersMatchThePlainForm) {
    struct ZoomView {
        uint16_t zoom;
        Window16 window;
        Point16 origin;
    };
    const ZoomView views[] = {{1, {-16000, -16000, 16639, 16399}, {-16000, -16000}},
                              {2, {-20000, -20000, 20000, 20000}, {-300, -200}},
                              {3, {-9000, -9000, 9000, 9000}, {-100, 50}}};
    std::mt19937 rng(45);
    for (const ZoomView& v : views) {
        if (v.zoom == 1) {
            set_zoom(st, 1);
        } else {
            use_zoom(v.zoom);
            if (HasFatalFailure()) return;
            st.scale_table_entries = uint16_t(state::scale_build_length(v.zoom));
        }
        st.ClipWindow = v.window;
        st.Origin = v.origin;
        const int z = v.zoom;
        // The window's values on the screen: column X holds w + z (X - origin) on.
        const int left = v.window.xmin - z * v.origin.x, right = left + z * 640 - 1;
        const int top = v.window.ymin - z * v.origin.y, bottom = top + z * 400 - 1;
        const int corners[4][3] = {// corner, and the direction of the diagonal that grazes it
                                   {left, top, -1},
                                   {right, top, 1},
                                   {left, bottom, 1},
                                   {right, bottom, -1}};
        for (const auto& c : corners)
            for (int d = -3 * z - 4; d <= 3 * z + 4; ++d)
                for (const int16_t width : {int16_t(3), int16_t(9)}) {
                    const int16_t x1 = int16_t(c[0] + d - 30), x2 = int16_t(c[0] + d + 30);
                    const int16_t y1 = int16_t(c[1] - 30 * c[2]), y2 = int16_t(c[1] + 30 * c[2]);
                    select_writers(st, rng() & 1 ? WriteModeId::Xor : WriteModeId::Or);
                    st.PlaneSelect = uint8_t(1 + rng() % 7);
                    expect_same([&] { wide_line_abs(st, x1, y1, x2, y2, width, 1); },
                                "zoom " + std::to_string(z) + ": " + std::to_string(x1) + "," +
                                    std::to_string(y1) + " - " + std::to_string(x2) + "," +
                                    std::to_string(y2) + " width " + std::to_string(width));
                    if (HasFatalFailure()) return;
                }
    }
}

// Wide arcs whose radial edges are far longer than the screen is high or wide: bands from one
// unit to the word's limit across, radii up to it, every quadrant's directions, centres on and
// far off the screen; then random bands.
TEST_F(LandingCurves, WideArcsMatchThePlainForm) {
    if constexpr (!curves::kSkipUnseen)
        GTEST_SKIP() << "the radial edges skip no rows with the 16-bit image's code choices: both "
                        "walks take the one path";
    struct Band {
        int16_t cx, cy, x1, y1, x2, y2, radius, width;
    };
    std::vector<Band> bands = {
        {320, 200, 320, 100, 420, 200, 150, 9},
        {320, 2190, 320, 2090, 420, 2190, 2000, 9},
        {320, 200, 1320, 201, 320, 1200, 10, 30000},   // slope 1/1000 radial edge
        {320, 200, -1320, 199, 320, -1200, 10, 30000}, // its mirror, left half
        {320, 200, 321, -1000, 1000, 201, 1, 32765},   // slope 1000, then the row
        {-16000, 200, 0, 250, 0, 150, 15000, 2001},    // reaching the screen from far left
        {0, 0, 1, 1, 10, -1, 1, 32766},                // outer radius at the word's limit
        {320, -20000, 330, -19000, 300, -19000, 100, 30000},
        {320, 20000, 330, 19000, 300, 19000, 100, 30000},
        {320, 200, 330, 210, 330, 190, 16000, 16767},
    };
    std::mt19937 rng(7070);
    for (int i = 0; i < 120; ++i) {
        auto c = [&](int lo, int hi) { return int16_t(lo + int(rng() % unsigned(hi - lo + 1))); };
        const int16_t cx = c(-20000, 20000), cy = c(-20000, 20000);
        const int16_t radius = c(1, 32000);
        bands.push_back({cx, cy, add16(cx, c(-5000, 5000)), add16(cy, c(-5000, 5000)),
                         add16(cx, c(-5000, 5000)), add16(cy, c(-5000, 5000)), radius,
                         c(1, int16_t(32767 - radius + 1))});
    }
    std::mt19937 mode_rng(71);
    for (const View& v : kViews) {
        use_view(v);
        if (HasFatalFailure()) return;
        for (const Band& b : bands) {
            select_writers(st, mode_rng() & 1 ? WriteModeId::Xor : WriteModeId::Or);
            st.PlaneSelect = uint8_t(1 + mode_rng() % 7);
            give_work_buffer(kWorkSeg);
            expect_same(
                [&] { wide_arc(st, b.cx, b.cy, b.x1, b.y1, b.x2, b.y2, b.radius, b.width); },
                std::string(v.name) + ": arc around " + std::to_string(b.cx) + "," +
                    std::to_string(b.cy) + " to " + std::to_string(b.x1) + "," +
                    std::to_string(b.y1) + " and " + std::to_string(b.x2) + "," +
                    std::to_string(b.y2) + " radius " + std::to_string(b.radius) + " width " +
                    std::to_string(b.width));
            if (HasFatalFailure()) return;
        }
    }
}

} // namespace
} // namespace pc98
