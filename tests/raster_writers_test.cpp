// The mode-following writers: pixels, spans, lines and dashed lines in screen pixels; a
// differential run against the byte-at-a-time reference; the XOR double-draw identity.
#include <algorithm>
#include <cstdlib>
#include <ostream>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "raster/raster.h"
#include "raster/writers.h"
#include "raster_reference.h"

namespace pc98::testing {
namespace {

using Pixels = std::vector<std::pair<int, int>>;

Pixels sorted(Pixels p) {
    std::sort(p.begin(), p.end(), [](auto a, auto b) {
        return a.second != b.second ? a.second < b.second : a.first < b.first;
    });
    return p;
}

class WriterTest : public RasterFixture {};

TEST_F(WriterTest, PixelWritersAddressBitAndPlanes) {
    struct Case {
        int x, y;
        unsigned byte;
        uint8_t mask;
    };
    const Case cases[] = {
        {0, 0, 0, 0x80}, {639, 399, 31999, 0x01}, {8, 1, 81, 0x80}, {13, 2, 161, 0x04}};
    for (auto put : {kOrWriters.put_point, kOrWriters.put_pixel}) {
        for (const Case& c : cases) {
            clear_planes();
            st.PlaneSelect = 5; // blue and green
            put(st, int16_t(c.x), int16_t(c.y));
            EXPECT_EQ(plane_bytes(0)[c.byte], c.mask) << c.x << "," << c.y;
            EXPECT_EQ(plane_bytes(2)[c.byte], c.mask);
            EXPECT_EQ(plane_bytes(1)[c.byte], 0) << "red plane not selected";
            EXPECT_EQ(set_pixels(0).size(), 1u);
        }
    }
}

TEST_F(WriterTest, PixelWritersOrNeverClearsXorToggles) {
    plane_bytes(1)[0] = 0x80; // red set at (0, 0)
    st.PlaneSelect = 5;
    put_pixel(st, 0, 0);
    put_pixel(st, 0, 0);
    EXPECT_EQ(colour_at(0, 0), 7);
    set_mode(true);
    put_point(st, 0, 0);
    EXPECT_EQ(colour_at(0, 0), 2);
    put_point(st, 0, 0);
    EXPECT_EQ(colour_at(0, 0), 7);
}

struct LineCase {
    const char* name;
    int x1, y1, x2, y2;
    Pixels want;
    friend std::ostream& operator<<(std::ostream& o, const LineCase& c) { return o << c.name; }
};

class RasterLineCases : public RasterFixture, public ::testing::WithParamInterface<LineCase> {};

TEST_P(RasterLineCases, SetsExactlyThesePixels) {
    const LineCase& c = GetParam();
    st.PlaneSelect = 1;
    raster_line(st, int16_t(c.x1), int16_t(c.y1), int16_t(c.x2), int16_t(c.y2));
    EXPECT_EQ(set_pixels(0), sorted(c.want));
}

INSTANTIATE_TEST_SUITE_P(
    Lines, RasterLineCases,
    ::testing::Values(
        LineCase{"XMajor", 0, 0, 4, 2, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}}},
        LineCase{"XMajorReversed", 4, 2, 0, 0, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}}},
        LineCase{"TieKeepsLeftEndRow", 0, 1, 2, 0, {{0, 1}, {1, 1}, {2, 0}}},
        LineCase{"TieKeepsLeftEndRowReversed", 2, 0, 0, 1, {{0, 1}, {1, 1}, {2, 0}}},
        LineCase{"YMajor", 0, 0, 2, 4, {{0, 0}, {0, 1}, {1, 2}, {1, 3}, {2, 4}}},
        LineCase{"TieKeepsTopEndColumn", 1, 0, 0, 2, {{1, 0}, {1, 1}, {0, 2}}},
        LineCase{"TieKeepsTopEndColumnReversed", 0, 2, 1, 0, {{1, 0}, {1, 1}, {0, 2}}},
        LineCase{"DiagonalAcrossByte", 7, 0, 9, 2, {{7, 0}, {8, 1}, {9, 2}}},
        LineCase{"DiagonalLeftAcrossByte", 9, 0, 7, 2, {{9, 0}, {8, 1}, {7, 2}}},
        LineCase{"DiagonalUpward", 7, 2, 9, 0, {{9, 0}, {8, 1}, {7, 2}}},
        LineCase{"SinglePixel", 3, 5, 3, 5, {{3, 5}}},
        LineCase{"Column", 10, 3, 10, 5, {{10, 3}, {10, 4}, {10, 5}}},
        LineCase{"ReversedColumnOrderedByWriter", 10, 5, 10, 3, {{10, 3}, {10, 4}, {10, 5}}},
        LineCase{"ReversedSpanOrderedByWriter", 9, 1, 6, 1, {{6, 1}, {7, 1}, {8, 1}, {9, 1}}},
        // Off the screen: only the on-screen pixels of the whole line, where it would put them.
        LineCase{"LeavesLeftEdge", -2, 0, 2, 2, {{0, 1}, {1, 1}, {2, 2}}},
        LineCase{"DiagonalFromAboveLeft", -3, -2, 2, 3, {{0, 1}, {1, 2}, {2, 3}}},
        LineCase{"SpanBeyondBothEdges", -5, 7, 700, 7,
                 [] {
                     Pixels p;
                     for (int x = 0; x < 640; ++x)
                         p.push_back({x, 7});
                     return p;
                 }()},
        LineCase{"WhollyBelowScreen", 0, 400, 30, 420, {}},
        LineCase{"ColumnOffScreen", 640, 0, 640, 10, {}}),
    [](const auto& info) { return std::string(info.param.name); });

struct SpanCase {
    int x1, x2;
    std::vector<std::pair<unsigned, uint8_t>> bytes; // row-0 bytes combined, in order
};

TEST_F(WriterTest, SpansCombineMaskBytes) {
    const SpanCase cases[] = {
        {3, 5, {{0, 0x1C}}},
        {0, 7, {{0, 0xFF}}},
        {0, 8, {{0, 0xFF}, {1, 0x80}}},
        {3, 20, {{0, 0x1F}, {1, 0xFF}, {2, 0xF8}}},
        {632, 639, {{79, 0xFF}}},
        {5,
         100,
         {{0, 0x07},
          {1, 0xFF},
          {2, 0xFF},
          {3, 0xFF},
          {4, 0xFF},
          {5, 0xFF},
          {6, 0xFF},
          {7, 0xFF},
          {8, 0xFF},
          {9, 0xFF},
          {10, 0xFF},
          {11, 0xFF},
          {12, 0xF8}}},
    };
    for (const SpanCase& c : cases) {
        clear_planes();
        st.PlaneSelect = 2;
        raster_line(st, int16_t(c.x1), 0, int16_t(c.x2), 0);
        std::vector<std::pair<unsigned, uint8_t>> got;
        for (unsigned i = 0; i < 80; ++i)
            if (plane_bytes(1)[i]) got.push_back({i, plane_bytes(1)[i]});
        EXPECT_EQ(got, c.bytes) << "span " << c.x1 << ".." << c.x2;
        EXPECT_EQ(set_pixels(0).size() + set_pixels(2).size(), 0u);
    }
}

TEST_F(WriterTest, XorSpansToggleWholeBytes) {
    set_mode(true);
    std::fill(plane_bytes(0), plane_bytes(0) + 80, 0xA5);
    raster_line(st, 3, 0, 620, 0);
    EXPECT_EQ(plane_bytes(0)[0], 0xA5 ^ 0x1F);
    for (unsigned i = 1; i < 77; ++i)
        ASSERT_EQ(plane_bytes(0)[i], 0x5A) << i;
    EXPECT_EQ(plane_bytes(0)[77], 0xA5 ^ 0xF8);
    EXPECT_EQ(plane_bytes(0)[78], 0xA5);
}

TEST_F(WriterTest, SharedEndPixelOfTwoXorRunsEndsUnchanged) {
    set_mode(true);
    raster_line(st, 0, 0, 10, 0);
    raster_line(st, 10, 0, 10, 5);
    EXPECT_FALSE(pixel(0, 10, 0));
    EXPECT_TRUE(pixel(0, 9, 0));
    EXPECT_TRUE(pixel(0, 10, 1));
}

struct DashCase {
    const char* name;
    int x1, y1, x2, y2;
    Pixels want;
    friend std::ostream& operator<<(std::ostream& o, const DashCase& c) { return o << c.name; }
};

class DashedLineCases : public RasterFixture, public ::testing::WithParamInterface<DashCase> {};

TEST_P(DashedLineCases, DrawsPositionsZeroAndOneOfFour) {
    const DashCase& c = GetParam();
    st.PlaneSelect = 4;
    raster_dashed_line(st, int16_t(c.x1), int16_t(c.y1), int16_t(c.x2), int16_t(c.y2));
    EXPECT_EQ(set_pixels(2), sorted(c.want));
}

INSTANTIATE_TEST_SUITE_P(
    Dashes, DashedLineCases,
    ::testing::Values(
        DashCase{"Horizontal", 0, 0, 9, 0, {{0, 0}, {1, 0}, {4, 0}, {5, 0}, {8, 0}, {9, 0}}},
        DashCase{
            "HorizontalReversed", 9, 0, 0, 0, {{0, 0}, {1, 0}, {4, 0}, {5, 0}, {8, 0}, {9, 0}}},
        DashCase{"Vertical", 0, 0, 0, 9, {{0, 0}, {0, 1}, {0, 4}, {0, 5}, {0, 8}, {0, 9}}},
        DashCase{"VerticalReversed", 0, 9, 0, 0, {{0, 0}, {0, 1}, {0, 4}, {0, 5}, {0, 8}, {0, 9}}},
        DashCase{"Diagonal", 0, 0, 5, 5, {{0, 0}, {1, 1}, {4, 4}, {5, 5}}},
        DashCase{"DiagonalReversed", 5, 5, 0, 0, {{0, 0}, {1, 1}, {4, 4}, {5, 5}}},
        // Positions count along the major axis: every dash covers two columns.
        DashCase{"Shallow", 0, 0, 7, 2, {{0, 0}, {1, 0}, {4, 1}, {5, 1}}},
        DashCase{"Steep", 0, 0, 2, 7, {{0, 0}, {0, 1}, {1, 4}, {1, 5}}},
        DashCase{"SinglePosition", 4, 4, 4, 4, {{4, 4}}},
        // Positions off the screen count in the pattern too.
        DashCase{"StartsLeftOfScreen", -2, 3, 5, 3, {{2, 3}, {3, 3}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WriterTest, EmptyPlaneSelectWritesNothingInEitherMode) {
    for (bool xor_mode : {false, true}) {
        set_mode(xor_mode);
        st.PlaneSelect = 0xF8; // only bits the writers never test
        put_point(st, 1, 1);
        put_pixel(st, 2, 2);
        raster_line(st, 0, 5, 600, 5);
        raster_line(st, 3, 0, 3, 300);
        raster_line(st, 0, 0, 100, 37);
        raster_line(st, 0, 0, 50, 50);
        raster_dashed_line(st, 0, 0, 100, 3);
        raster_fill_rect(st, 0, 0, 639, 399);
        EXPECT_TRUE(std::all_of(memory.begin(), memory.end(), [](uint8_t b) { return b == 0; }));
    }
}

// One random call of a writer, on both the driver and the reference.
struct RandomCall {
    int which; // 0 line, 1 dashed line, 2 fill, 3 clear, 4 invert, 5 put_point, 6 put_pixel
    int16_t x1, y1, x2, y2;
};

RandomCall random_call(std::mt19937& rng) {
    RandomCall c{int(rng() % 7), random_coordinate(rng, 640), random_coordinate(rng, 400),
                 random_coordinate(rng, 640), random_coordinate(rng, 400)};
    switch (rng() % 4) { // make the cheap special paths common
    case 0:
        c.y2 = c.y1;
        break;
    case 1:
        c.x2 = c.x1;
        break;
    case 2:
        c.y2 = int16_t(c.y1 + (c.x2 - c.x1) * ((rng() & 1) ? 1 : -1));
        break;
    default:
        break;
    }
    if (c.which >= 2 && c.which <= 4 && (rng() % 4) != 0) { // mostly ordered rectangles
        if (c.x1 > c.x2) std::swap(c.x1, c.x2);
        if (c.y1 > c.y2) std::swap(c.y1, c.y2);
    }
    return c;
}

void run_on_driver(DriverState& st, const RandomCall& c) {
    switch (c.which) {
    case 0:
        raster_line(st, c.x1, c.y1, c.x2, c.y2);
        break;
    case 1:
        raster_dashed_line(st, c.x1, c.y1, c.x2, c.y2);
        break;
    case 2:
        raster_fill_rect(st, c.x1, c.y1, c.x2, c.y2);
        break;
    case 3:
        raster::raster_clear_rect(st, c.x1, c.y1, c.x2, c.y2);
        break;
    case 4:
        raster::raster_invert_rect(st, c.x1, c.y1, c.x2, c.y2);
        break;
    case 5:
        put_point(st, c.x1, c.y1);
        break;
    default:
        put_pixel(st, c.x1, c.y1);
        break;
    }
}

void run_on_reference(const ReferenceRaster& ref, const RandomCall& c) {
    switch (c.which) {
    case 0:
        ref.line(c.x1, c.y1, c.x2, c.y2);
        break;
    case 1:
        ref.dashed(c.x1, c.y1, c.x2, c.y2);
        break;
    case 2:
        ref.rect(c.x1, c.y1, c.x2, c.y2, 0);
        break;
    case 3:
        ref.rect(c.x1, c.y1, c.x2, c.y2, 1);
        break;
    case 4:
        ref.rect(c.x1, c.y1, c.x2, c.y2, 2);
        break;
    default:
        ref.plot(c.x1, c.y1);
        break;
    }
}

std::string describe(const RandomCall& c) {
    return "writer " + std::to_string(c.which) + " (" + std::to_string(c.x1) + ", " +
           std::to_string(c.y1) + ", " + std::to_string(c.x2) + ", " + std::to_string(c.y2) + ")";
}

// The fast writers against the plain reference, on random screens, ends and planes, in both
// modes, with ends off the screen and at the ends of the 16-bit range. The whole 1 MiB is
// compared, so a write outside the visible plane bytes is found as well.
TEST_F(WriterTest, MatchReferenceOnRandomInput) {
    std::mt19937 rng(20240611);
    randomize_planes(rng);
    for (int i = 0; i < 3000; ++i) {
        set_mode(rng() & 1);
        set_planes(uint8_t(rng()));
        const RandomCall c = random_call(rng);
        run_on_driver(st, c);
        run_on_reference(ref, c);
        const std::string d = difference();
        ASSERT_EQ(d, "") << "call " << i << ": " << describe(c);
    }
}

// The line paths against the reference at the slopes where their ways of stepping change: runs
// of one pixel per row near 45 degrees, runs that reach 56 and 57 pixels (the longest that are
// combined as one 64-bit mask, and beyond), runs at the right edge, steep lines near vertical,
// lines of two and three pixels, in all eight directions, from every bit column, with one, two
// and three planes, in both modes.
TEST_F(WriterTest, LinesMatchReferenceAtEverySlope) {
    std::mt19937 rng(4711);
    randomize_planes(rng);
    const int majors[] = {1, 2, 3, 7, 8, 9, 55, 56, 57, 63, 64, 113, 114, 115, 399, 639};
    for (int i = 0; i < 4000; ++i) {
        set_mode(rng() & 1);
        set_planes(uint8_t(1 + rng() % 7));
        const int major = majors[rng() % std::size(majors)];
        int minor;
        switch (rng() % 4) {
        case 0:
            minor = 1 + int(rng() % 3); // long runs
            break;
        case 1:
            minor = major - 1 - int(rng() % 2); // near 45 degrees
            break;
        default:
            minor = int(rng() % unsigned(major + 1));
            break;
        }
        if (minor < 0) minor = 0;
        const bool x_major = rng() & 1;
        int dx = x_major ? major : minor, dy = x_major ? minor : major;
        if (dy > 399) dy = 399;
        if (dx > 639) dx = 639;
        if (rng() & 1) dx = -dx;
        if (rng() & 1) dy = -dy;
        const int x1 =
            dx < 0 ? -dx + int(rng() % unsigned(640 + dx)) : int(rng() % unsigned(640 - dx));
        const int y1 =
            dy < 0 ? -dy + int(rng() % unsigned(400 + dy)) : int(rng() % unsigned(400 - dy));
        RandomCall c{0, int16_t(x1), int16_t(y1), int16_t(x1 + dx), int16_t(y1 + dy)};
        if (c.y1 == c.y2 && c.x1 > c.x2) std::swap(c.x1, c.x2); // the orders raster_line takes
        if (c.x1 == c.x2 && c.y1 > c.y2) std::swap(c.y1, c.y2);
        run_on_driver(st, c);
        run_on_reference(ref, c);
        ASSERT_EQ(difference(), "") << "line " << i << ": " << describe(c);
    }
}

// Shallow lines that reach off the screen are drawn as row runs over the steps that land only:
// against the reference's whole walk for lines across fifty screens, slopes of 1/1000 to just
// under 1, entering and leaving through every edge and corner, ends at the word's limits, rows
// that end one step before or after the screen's edge; then random long lines, and random lines
// of up to 65535 steps at slopes near 1 through the screen (every row of it drawn, each row's end
// the quotient of the largest numerators and divisors the row stepping meets).
TEST_F(WriterTest, ShallowLinesOffTheScreenMatchTheWholeWalk) {
    struct Line {
        int16_t x1, y1, x2, y2;
    };
    std::vector<Line> lines = {
        {-16000, 184, 16000, 216},
        {16000, 216, -16000, 184},
        {-32768, 0, 32767, 65},
        {-32768, 399, 32767, 334},
        {-32768, -32768, 32767, 32766},
        {32767, -32768, -32768, 32766},
        {-1000, -1, 1000, 1},
        {-1000, 398, 1000, 400},
        {-5, 10, 700, 20},
        {-700, -300, 1300, 700},
        {1300, -300, -700, 700},
        {-100, 399, 700, 0},
        {600, 390, 32000, 420},
        {-31000, -10, 40, 0},
        {0, -1, 639, 0},
        {-639, -1, 1278, 1},
        {-20, 100, 20, 101},
        {639, 0, 2000, 1},
    };
    std::mt19937 rng(1000);
    for (int i = 0; i < 1500; ++i) {
        const int x1 = -32768 + int(rng() % 65536), y1 = -500 + int(rng() % 1400);
        const int x2 = -32768 + int(rng() % 65536);
        const int reach = std::abs(x2 - x1) - 1;
        const int dy = reach < 1 ? 0 : int(rng() % unsigned(std::min(reach, 1200) + 1));
        lines.push_back({int16_t(x1), int16_t(y1), int16_t(x2),
                         int16_t(std::clamp(y1 + ((rng() & 1) ? dy : -dy), -32768, 32767))});
    }
    for (int i = 0; i < 400; ++i) {
        const int dy = 20000 + int(rng() % 45535), dx = dy + 1 + int(rng() % unsigned(65535 - dy));
        const int x1 = std::clamp(int(rng() % 640) - dx / 2, -32768, 32767 - dx);
        const int y1 = std::clamp(int(rng() % 400) - dy / 2, -32768, 32767 - dy);
        if (rng() & 1)
            lines.push_back({int16_t(x1), int16_t(y1), int16_t(x1 + dx), int16_t(y1 + dy)});
        else
            lines.push_back({int16_t(x1), int16_t(y1 + dy), int16_t(x1 + dx), int16_t(y1)});
    }
    randomize_planes(rng);
    for (const Line& l : lines) {
        set_mode(rng() & 1);
        set_planes(uint8_t(1 + rng() % 7));
        const RandomCall c{0, l.x1, l.y1, l.x2, l.y2};
        run_on_driver(st, c);
        run_on_reference(ref, c);
        ASSERT_EQ(difference(), "") << describe(c);
    }
}

// In XOR mode every mode-following writer, drawing the same thing twice, leaves every byte as
// it was; so does invert_rect's writer.
TEST_F(WriterTest, XorDoubleDrawRestoresThePlanes) {
    std::mt19937 rng(77);
    randomize_planes(rng);
    set_mode(true);
    for (int i = 0; i < 1000; ++i) {
        set_planes(uint8_t(rng()));
        RandomCall c = random_call(rng);
        if (c.which == 3) c.which = 4; // clearing is not an involution
        run_on_driver(st, c);
        run_on_driver(st, c);
        ASSERT_EQ(difference(), "") << "call " << i << ": " << describe(c);
    }
}

} // namespace
} // namespace pc98::testing
