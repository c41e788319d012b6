// put_bitmap: the eight orientations and their aliases against the pixel formulas, the cuts in
// whole rows and bytes at zoom factors 1 to 3, the WorkBuffer halves, and the refusals that keep
// every write inside the WorkBuffer and plane memory.
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pc98gfx/entries.h"
#include "raster/writers.h"
#include "text_support.h"

namespace pc98 {
namespace {

using testing::Picture;
using testing::picture_diff;
using testing::Range;

class PutBitmapTest : public testing::TextFixture {
  protected:
    PutBitmapTest() {
        whole_screen();
        give_work_buffer(kWorkSeg);
    }
    // A seeded random bitmap of rows x bpr bytes in host memory.
    std::vector<uint8_t> random_bitmap(int rows, int bpr, uint32_t seed) {
        std::mt19937 gen(seed);
        std::vector<uint8_t> b(size_t(rows > 0 && bpr > 0 ? rows * bpr : 0));
        for (auto& v : b)
            v = uint8_t(gen());
        return b;
    }
    Range visible_plane(unsigned k) { return {plane_range(k).begin, plane_range(k).begin + 32000}; }
    Range host_range() { return {linear(kHost), linear(kHost) + 0x10000}; }
    // Pixels of the displayed image as a function, put at (sx, sy): image rows first_row on,
    // bytes lb .. lb + visible - 1.
    static void reference(Picture& p, const std::function<bool(int, int)>& image, int first_row,
                          int n_rows, int lb, int visible, int sx, int sy, bool xor_mode = false) {
        for (int r = 0; r < n_rows; ++r)
            for (int c = 0; c < 8 * visible; ++c)
                if (image(8 * lb + c, first_row + r)) p.put(7, sx + c, sy + r, xor_mode);
    }
};

// The orientation table, as result pixel (X, Y) of source pixel (c, r).
struct OrientationCase {
    const char* name;
    uint8_t orientation;
    int acts_as; // 0 to 7
};
class OrientationTest : public PutBitmapTest,
                        public ::testing::WithParamInterface<OrientationCase> {};

TEST_P(OrientationTest, DrawsTheTransformOfThe20By10SourceAtEveryBitOffset) {
    const OrientationCase& oc = GetParam();
    constexpr int W = 19, H = 9, kSrcBpr = (W >> 3) + 1; // 20 x 10 pixels, 3 bytes per row
    const std::vector<uint8_t> src = random_bitmap(H + 1, kSrcBpr, 42);
    const FarPtr bm = host(src);
    auto source = [&](int c, int r) {
        return (src[size_t(r * kSrcBpr + c / 8)] >> (7 - c % 8)) & 1;
    };

    const bool turned = oc.acts_as == 1 || oc.acts_as == 3 || oc.acts_as == 5 || oc.acts_as == 7;
    const int rows = turned ? W + 1 : H + 1, bpr = turned ? (H >> 3) + 1 : (W >> 3) + 1;
    // Orientations 0 and 6 copy whole bytes: the bits right of column W come along.
    const int last_c = (oc.acts_as == 0 || oc.acts_as == 6) ? 8 * kSrcBpr - 1 : W;
    std::vector<std::vector<bool>> img(size_t(rows), std::vector<bool>(size_t(8 * bpr)));
    for (int r = 0; r <= H; ++r)
        for (int c = 0; c <= last_c; ++c) {
            int X = 0, Y = 0;
            switch (oc.acts_as) {
            case 0:
                X = c, Y = r;
                break;
            case 1:
                X = r, Y = W - c;
                break;
            case 2:
                X = W - c, Y = H - r;
                break;
            case 3:
                X = H - r, Y = c;
                break;
            case 4:
                X = W - c, Y = r;
                break;
            case 5:
                X = r, Y = c;
                break;
            case 6:
                X = c, Y = H - r;
                break;
            case 7:
                X = H - r, Y = W - c;
                break;
            }
            img[size_t(Y)][size_t(X)] = source(c, r);
        }
    auto image = [&](int c, int r) { return bool(img[size_t(r)][size_t(c)]); };

    for (int s = 0; s < 8; ++s) {
        clear_planes();
        select_writers(st, WriteModeId::Or);
        st.CurrentPosition = {0, 0};
        put_bitmap(st, bm, int16_t(rows), int16_t(bpr), int16_t(96 + s), 50, W, H, oc.orientation);
        EXPECT_EQ(st.CurrentPosition, (Point16{int16_t(96 + s), 50}));
        Picture expected;
        reference(expected, image, 0, rows, 0, bpr, 96 + s, 50);
        ASSERT_EQ(picture_diff(expected, screen()), "") << "bit offset " << s;

        random_screen(uint32_t(s));
        const std::vector<uint8_t> before = planes_copy();
        select_writers(st, WriteModeId::Xor);
        put_bitmap(st, bm, int16_t(rows), int16_t(bpr), 0, 0, W, H, oc.orientation);
        put_bitmap(st, bm, int16_t(rows), int16_t(bpr), 0, 0, W, H, oc.orientation);
        ASSERT_EQ(planes_copy(), before) << "XOR twice, bit offset " << s;
    }
}

INSTANTIATE_TEST_SUITE_P(Orientations, OrientationTest,
                         ::testing::Values(OrientationCase{"Plain", 0, 0},
                                           OrientationCase{"QuarterAnticlockwise", 1, 1},
                                           OrientationCase{"HalfTurn", 2, 2},
                                           OrientationCase{"QuarterClockwise", 3, 3},
                                           OrientationCase{"MirrorLeftRight", 4, 4},
                                           OrientationCase{"MirrorMainDiagonal", 5, 5},
                                           OrientationCase{"MirrorTopBottom", 6, 6},
                                           OrientationCase{"MirrorOtherDiagonal", 7, 7},
                                           OrientationCase{"Alias08IsHalfTurn", 0x08, 2},
                                           OrientationCase{"Alias0CIsMirrorLeftRight", 0x0C, 4},
                                           OrientationCase{"Alias11IsHalfTurn", 0x11, 2},
                                           OrientationCase{"AliasFEIsMirrorTopBottom", 0xFE, 6}),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(PutBitmapTest, TransformsUseTheTwoHalvesOfTheWorkBuffer) {
    fill_work_buffer(0xAA);
    const FarPtr bm = host(random_bitmap(10, 3, 5));
    put_bitmap(st, bm, 10, 3, 8, 8, 19, 9, 6); // the mirrored copy in the upper half is the result
    for (uint32_t i = 0; i < 8192; ++i)
        ASSERT_EQ(work(i), 0xAA) << i;
    for (uint32_t i = 0; i < 30; ++i)
        EXPECT_EQ(work(8192 + i), memory[linear(kHost) + (9 - i / 3) * 3 + i % 3]);
    for (uint32_t i = 8192 + 30; i < kWorkBufferBytes; ++i)
        ASSERT_EQ(work(i), 0xAA) << i;

    fill_work_buffer(0xAA);
    put_bitmap(st, bm, 20, 2, 0, 0, 19, 9, 3); // a turn clears its area in the lower half only
    const uint32_t cleared = 2 * (((((19 + 9) * (9 + 9)) >> 3) + 1) >> 1) + 2;
    for (uint32_t i = 40; i < cleared; ++i)
        ASSERT_EQ(work(i), 0) << i;
    for (uint32_t i = cleared; i < kWorkBufferBytes; ++i)
        ASSERT_EQ(work(i), 0xAA) << i;
}

// Cuts in whole rows and bytes; the block lands at its mapped place. Expected: the image rows
// and bytes drawn, and the screen pixel of the first drawn one.
struct CutCase {
    const char* name;
    uint16_t zoom;
    Window16 window;
    Point16 origin;
    int16_t x, y, rows, bpr;
    int first_row, n_rows, lb, visible, sx, sy; // n_rows 0: nothing is drawn
};
class CutTest : public PutBitmapTest, public ::testing::WithParamInterface<CutCase> {};

TEST_P(CutTest, CutsWholeRowsAndBytes) {
    const CutCase& c = GetParam();
    if (c.zoom != 1) zoom_to(c.zoom);
    st.ClipWindow = c.window;
    st.Origin = c.origin;
    const std::vector<uint8_t> bits = random_bitmap(c.rows, c.bpr, 9);
    const FarPtr bm = host(bits);
    auto image = [&](int x, int y) { return (bits[size_t(y * c.bpr + x / 8)] >> (7 - x % 8)) & 1; };
    fill_work_buffer(0x55);
    const std::vector<uint8_t> before(memory);
    put_bitmap(st, bm, c.rows, c.bpr, c.x, c.y, 0, 0, 0);
    EXPECT_EQ(st.CurrentPosition, (Point16{c.x, c.y}));
    Picture expected;
    reference(expected, image, c.first_row, c.n_rows, c.lb, c.visible, c.sx, c.sy);
    EXPECT_EQ(picture_diff(expected, screen()), "");
    EXPECT_EQ(changed_outside(before, {visible_plane(0), visible_plane(1), visible_plane(2)}), "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CutTest,
    ::testing::Values(
        CutCase{"Inside", 1, {0, 0, 639, 399}, {0, 0}, 100, 50, 5, 3, 0, 5, 0, 3, 100, 50},
        CutCase{"OriginOffset", 1, {10, 20, 639, 399}, {4, 6}, 30, 50, 5, 3, 0, 5, 0, 3, 24, 36},
        // left = 3: the whole first byte goes, drawing starts 5 pixels right of the edge.
        CutCase{"LeftCut3", 1, {40, 0, 639, 399}, {16, 0}, 37, 50, 5, 3, 0, 5, 1, 2, 21, 50},
        CutCase{"LastPixelOnXmax", 1, {0, 0, 123, 399}, {0, 0}, 100, 50, 5, 3, 0, 5, 0, 3, 100, 50},
        CutCase{"RightCut1", 1, {0, 0, 122, 399}, {0, 0}, 100, 50, 5, 3, 0, 5, 0, 2, 100, 50},
        CutCase{"TopAndBottom", 1, {0, 60, 639, 62}, {0, 60}, 100, 58, 8, 3, 2, 3, 0, 3, 100, 60},
        CutCase{"AllSides", 1, {20, 60, 50, 62}, {0, 0}, 10, 58, 8, 6, 2, 3, 2, 3, 6, 0},
        // Zoom 3, y = ymin - 4: top = 2 rows, sy0 = Origin.y - 1, row 2 on Origin.y + 1.
        CutCase{"Zoom3Top", 3, {0, 30, 1919, 1199}, {0, 10}, 0, 26, 6, 2, 2, 4, 0, 2, 0, 11},
        CutCase{"Zoom3Left", 3, {30, 0, 1919, 1199}, {8, 0}, 26, 0, 4, 3, 0, 4, 1, 2, 15, 0},
        CutCase{"Zoom3Right", 3, {0, 0, 299, 1199}, {0, 0}, 240, 0, 4, 3, 0, 4, 0, 2, 80, 0},
        CutCase{"Zoom3Bottom", 3, {0, 0, 1919, 20}, {0, 0}, 0, 9, 6, 1, 0, 4, 0, 1, 0, 3},
        // Zoom 2: 16 pixels are 32 logical units.
        CutCase{"Zoom2Width16", 2, {0, 0, 131, 799}, {0, 0}, 100, 0, 3, 2, 0, 3, 0, 2, 50, 0},
        CutCase{"Zoom2Width16Cut", 2, {0, 0, 130, 799}, {0, 0}, 100, 0, 3, 2, 0, 3, 0, 1, 50, 0},
        CutCase{"BytesCutAway", 1, {40, 0, 639, 399}, {0, 0}, 23, 50, 5, 2, 0, 0, 0, 0, 0, 0},
        CutCase{"RowsCutAway", 1, {0, 60, 639, 399}, {0, 0}, 100, 55, 5, 2, 0, 0, 0, 0, 0, 0},
        CutCase{"EndsOnXmin", 1, {40, 0, 639, 399}, {0, 0}, 24, 50, 5, 2, 0, 0, 0, 0, 0, 0},
        CutCase{"RightOfWindow", 1, {0, 0, 99, 399}, {0, 0}, 100, 50, 5, 2, 0, 0, 0, 0, 0, 0},
        CutCase{"BelowWindow", 1, {0, 0, 639, 49}, {0, 0}, 100, 50, 5, 2, 0, 0, 0, 0, 0, 0},
        CutCase{"InvertedWindow", 1, {300, 0, 200, 399}, {0, 0}, 250, 50, 5, 20, 0, 0, 0, 0, 0, 0},
        CutCase{"NoRows", 1, {0, 0, 639, 399}, {0, 0}, 100, 50, 0, 2, 0, 0, 0, 0, 0, 0},
        CutCase{"NegativeBytes", 1, {0, 0, 639, 399}, {0, 0}, 100, 50, 4, -2, 0, 0, 0, 0, 0, 0},
        // Outside the limits: the window mapped past the screen; cut to the screen as well.
        CutCase{"OriginPastRight", 1, {0, 0, 639, 399}, {604, 0}, 0, 0, 4, 5, 0, 4, 0, 4, 604, 0},
        CutCase{"OriginLeftOfScreen", 1, {0, 0, 639, 399}, {-13, 0}, 0, 0, 4, 4, 0, 4, 2, 2, 3, 0},
        CutCase{
            "OriginBelowScreen", 1, {0, 0, 639, 399}, {0, 395}, 0, 0, 10, 2, 0, 5, 0, 2, 0, 395},
        CutCase{"OriginAboveScreen", 1, {0, 0, 639, 399}, {0, -3}, 0, 0, 10, 2, 3, 7, 0, 2, 0, 0},
        CutCase{
            "FarOffScreen", 1, {-32768, 0, 32767, 399}, {0, 0}, -32000, 0, 4, 2, 0, 0, 0, 0, 0, 0},
        // The logical end x + 8 * bytes_per_row wraps past 32767 and lands left of xmin.
        CutCase{"EndWraps", 1, {0, 0, 32767, 399}, {0, 0}, 32000, 0, 4, 200, 0, 0, 0, 0, 0, 0}),
    [](const auto& i) { return std::string(i.param.name); });

TEST_F(PutBitmapTest, OutsideTheWindowMakesNoTransformButMovesThePosition) {
    fill_work_buffer(0xAA);
    st.ClipWindow = {0, 0, 99, 99};
    const FarPtr bm = host(random_bitmap(10, 3, 1));
    const std::vector<uint8_t> before(memory);
    st.CurrentPosition = {10, 10};
    put_bitmap(st, bm, 20, 2, 200, 0, 19, 9, 3);
    EXPECT_EQ(st.CurrentPosition, (Point16{210, 10}));
    EXPECT_EQ(changed_outside(before, {}), "");
}

// Limits broken: nothing is drawn and nothing at all is written; inside the limits, only the
// planes and the WorkBuffer change.
struct LimitCase {
    const char* name;
    int16_t W, H;
    uint8_t orientation;
    int16_t rows, bpr;
    bool work_buffer;
    bool drawn;
};
class LimitTest : public PutBitmapTest, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(LimitTest, NeverWritesOutsideTheWorkBufferOrThePlanes) {
    const LimitCase& c = GetParam();
    if (!c.work_buffer) {
        st.WorkBuffer = {0, 0};
        st.WorkBufferUpper = {kWorkBufferUpperOffset, 0};
    }
    fill_work_buffer(0xAA);
    for (uint32_t i = 0; i < 0x10000; ++i)
        memory[linear(kHost) + i] = uint8_t(i * 7);
    const std::vector<uint8_t> before(memory);
    put_bitmap(st, kHost, c.rows, c.bpr, 0, 0, c.W, c.H, c.orientation);
    if (c.drawn) {
        EXPECT_GT(count_set(), 0);
        EXPECT_EQ(changed_outside(
                      before, {visible_plane(0), visible_plane(1), visible_plane(2), work_range()}),
                  "");
    } else {
        EXPECT_EQ(changed_outside(before, {}), "");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LimitTest,
    ::testing::Values(LimitCase{"NoWorkBuffer", 19, 9, 1, 20, 2, false, false},
                      LimitCase{"NoWorkBufferPlainIsFine", 19, 9, 0, 10, 3, false, true},
                      // The mirrored copy fills the upper half exactly; one more row is too much.
                      LimitCase{"CopyFillsUpperHalf", 255, 255, 6, 256, 32, true, true},
                      LimitCase{"CopyTooLarge", 255, 256, 6, 257, 32, true, false},
                      // P = (W + 9) (H + 9): 77 * 851 = 65527 is the largest that fits; at
                      // 14 * 4681 = 65534 the cleared area would pass byte 8192.
                      LimitCase{"TurnLargestArea", 68, 842, 1, 69, 106, true, true},
                      LimitCase{"ClearedAreaPassesHalf", 5, 4672, 1, 6, 585, true, false},
                      LimitCase{"TurnTooLarge", 255, 255, 1, 256, 32, true, false},
                      LimitCase{"MirroredTurnTooLarge", 255, 255, 4, 256, 32, true, false},
                      // P wraps in 16 bits to a small value: still refused.
                      LimitCase{"AreaWrapsIn16Bits", 2039, 23, 2, 24, 255, true, false},
                      LimitCase{"RowsDoNotMatch", 19, 9, 3, 21, 2, true, false},
                      LimitCase{"BytesDoNotMatch", 19, 9, 3, 20, 3, true, false},
                      LimitCase{"RowsFitPlainButNotTurn", 19, 9, 2, 20, 3, true, false},
                      LimitCase{"NegativeSource", -1, 9, 2, 10, 0, true, false}),
    [](const auto& i) { return std::string(i.param.name); });

// A bitmap is read through its far pointer: the offset wraps within the segment, the address
// within the 1 MiB space; so do the rows of a mirrored source.
struct BitmapWrapCase {
    const char* name;
    FarPtr at;
    uint8_t orientation;
};
class BitmapWrapTest : public PutBitmapTest,
                       public ::testing::WithParamInterface<BitmapWrapCase> {};

TEST_P(BitmapWrapTest, ReadsWrappedLikeARealModeFarPointer) {
    const BitmapWrapCase& c = GetParam();
    const std::vector<uint8_t> bits = random_bitmap(10, 3, 77);
    put_bitmap(st, host(bits), 10, 3, 40, 40, 23, 9, c.orientation);
    const Picture expected = screen();
    clear_planes();
    st.CurrentPosition = {0, 0};
    put_bitmap(st, host(bits, c.at), 10, 3, 40, 40, 23, 9, c.orientation);
    EXPECT_EQ(picture_diff(expected, screen()), "");
    EXPECT_GT(count_set(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BitmapWrapTest,
    ::testing::Values(BitmapWrapCase{"EndOfSegment", {0xFFF0, 0x2000}, 0},
                      BitmapWrapCase{"EndOfSegmentMirrored", {0xFFF0, 0x2000}, 6},
                      BitmapWrapCase{"EndOfAddressSpace", {0x0008, 0xFFFF}, 0},
                      BitmapWrapCase{"EndOfAddressSpaceTurned", {0x0008, 0xFFFF}, 2}),
    [](const auto& i) { return std::string(i.param.name); });

} // namespace
} // namespace pc98
