// put_point and put_pixel: one pixel in the current colour, combined by the write mode; and
// put_offset_dots, the dots of a point list clipped, mapped and written in one loop.
#include <cstddef>

#include "lines/clip.h"
#include "lines/lines.h"
#include "raster/span.h"
#include "raster/writers.h"

// The native build on a CPU with SSE2 (every x86-64) clips and maps the dots of a list four at
// a time.
#if defined(__SSE2__) && !defined(PC98_SMALL_CODE)
#include <emmintrin.h>
#define PC98_DOTS_SSE2 1
#endif

namespace pc98 {

#if !defined(PC98_REAL_MODE)
bool g_fast_paths = true;
#endif

namespace raster {

namespace {
#if !defined(PC98_SMALL_CODE)
// Byte `offset` of every selected plane combined with `mask`. The planes' bases are taken before
// the first byte is written: a plane byte may alias the platform record, which would otherwise
// be read again after every write.
template <class Op>
inline void write_plane_bytes(const DriverState& st, size_t offset, uint8_t mask) {
    const uint8_t select = st.PlaneSelect;
    const Platform& pf = *st.platform;
    const PlanePtr base[3] = {plane(pf, 0), plane(pf, 1), plane(pf, 2)};
    for (unsigned k = 0; k < 3; ++k)
        if (select >> k & 1) Op::apply(base[k][offset], mask);
}
#endif

// The body of put_pixel, which is also put_point. A pixel off the screen is dropped: such
// coordinates arrive only when the host's ClipWindow and Origin map beyond 640 x 400, and writing
// them would reach past the visible rows of a plane (or past the plane window itself).
template <class Op> inline void write_pixel(DriverState& st, int16_t x, int16_t y) {
    if (uint16_t(x) >= uint16_t(detail::kScreenColumns) ||
        uint16_t(y) >= uint16_t(detail::kScreenRows))
        return;
    const uint8_t mask = SingleBitMask[x & 7];
#if defined(PC98_SMALL_CODE)
    // The 16-bit image: each byte combined in place, (b AND keep) XOR mask, keep from the mode
    // as a value (see put_offset_dots_t).
    const uint16_t offset = pixel_address(x, y);
    const uint8_t keep = uint8_t(~(mask & Op::template combine<uint8_t>(0xFF, 0xFF)));
    detail::for_each_plane(st, st.PlaneSelect,
                           [&](PlanePtr base) { and_xor(base[offset], keep, mask); });
#else
    write_plane_bytes<Op>(st, pixel_address(x, y), mask);
#endif
}
} // namespace

template <class Op> void put_pixel_t(DriverState& st, int16_t x, int16_t y) {
    write_pixel<Op>(st, x, y);
}

#if !defined(PC98_SMALL_CODE)
#if defined(PC98_DOTS_SSE2)
namespace {
// The key of a one-dot call, as DotLimits::key holds it: the 16 bytes from the ClipWindow on (the
// window, the Origin, then four bytes of the Snapshot), with ZoomFactor and the points' segment
// in the last two words.
inline __m128i dot_key(const DriverState& st, FarPtr points) {
    static_assert(offsetof(DriverState, Origin) == offsetof(DriverState, ClipWindow) + 8 &&
                  offsetof(DriverState, ClipWindow) + 16 <= sizeof(DriverState));
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&st.ClipWindow));
    return _mm_insert_epi16(_mm_insert_epi16(bytes, st.ZoomFactor, 6), points.seg, 7);
}
inline __m128i words(const void* p) {
    return _mm_load_si128(static_cast<const __m128i*>(p));
}

// Where each plane's bytes lie from plane 0's.
constexpr uint32_t kFromPlane0[3] = {0, uint32_t(kPlaneSegment[1] - kPlaneSegment[0]) << 4,
                                     uint32_t(kPlaneSegment[2] - kPlaneSegment[0]) << 4};

// The dot of a call whose limits hold for its state, segment and memory. The four bytes at the
// points' offset are read before the offset is checked: below segment F000 they lie in the
// megabyte whatever the offset. A point outside the rectangle ends the call; an offset past FFFC
// (the bytes wrap within the segment) goes to the list's procedure, which reads them as they
// wrap. The test only decides the branch: the pixel's byte is worked out from the point apart
// from it, so that the writes do not wait for the test.
template <class Op, unsigned Planes> inline void write_limited_dot(DriverState& st, FarPtr points) {
    const DotLimits& limits = st.dot_limits;
    const uint32_t xy = read_dword(limits.points + points.off, 0);
    // [x y offset 0 ..] less lo, less the extent (saturating): all 0 when the dot lands.
    const __m128i u = _mm_sub_epi16(_mm_insert_epi16(_mm_cvtsi32_si128(int(xy)), points.off, 2),
                                    words(limits.lo));
    if (_mm_cvtsi128_si64(_mm_subs_epu16(u, words(limits.extent))) != 0) [[unlikely]] {
        if (points.off > 0xFFFCu) lines::plot_point_list(st, 1, points);
        return;
    }
    const uint32_t x = uint16_t(xy + limits.to_pixel[0]);
    const uint32_t y = uint16_t((xy >> 16) + limits.to_pixel[1]);
    const uint32_t offset = y * detail::kRowBytes + (x >> 3);
    const uint8_t mask = uint8_t(0x80u >> (x & 7));
    // The planes' bytes are taken before the first is written: a plane byte may alias the state.
    const PlanePtr at = limits.planes + offset;
    for (unsigned k = 0; k < 3; ++k)
        if ((Planes >> k & 1) != 0) Op::apply(at[kFromPlane0[k]], mask);
}

// A call whose state, segment or memory gives other limits: the limits worked out again and
// bound to the memory, when they are one rectangle; else the list's procedure draws the dot.
template <class Op, unsigned Planes>
[[gnu::noinline]] void plot_dot_new_limits(DriverState& st, FarPtr points) {
    DotLimits& limits = st.dot_limits;
    if (st.ZoomFactor != 1 || !make_dot_limits(limits, st.ClipWindow, st.Origin, points.seg))
        return lines::plot_point_list(st, 1, points);
    const Platform& pf = *st.platform;
    limits.memory = pf.memory;
    limits.points = far_bytes(pf, {0, points.seg});
    limits.planes = plane(pf, 0);
    write_limited_dot<Op, Planes>(st, points);
}
} // namespace
#endif

// A one-dot call with fast paths on, for a PlaneSelect of Planes: the point read, tested against
// the rectangle of host points that land (the window clipped to the screen as the Origin maps
// it) and written in this one procedure, with the limits the state holds for the call's key.
// Anything else goes to the list's procedure, which gives the same dot.
template <class Op, unsigned Planes>
void plot_dot_t(DriverState& st, uint16_t /*count_word*/, FarPtr points) {
    if (!fast_paths()) [[unlikely]]
        return lines::plot_point_list(st, 1, points);
#if defined(PC98_DOTS_SSE2)
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(dot_key(st, points), words(st.dot_limits.key))) !=
            0xFFFF ||
        st.platform->memory != st.dot_limits.memory) [[unlikely]]
        return plot_dot_new_limits<Op, Planes>(st, points);
    write_limited_dot<Op, Planes>(st, points);
#else
    const Platform& pf = *st.platform;
    if (st.ZoomFactor != 1 || !far_is_run(pf, points, 4))
        return lines::plot_point_list(st, 1, points);
    const uint32_t xy = read_dword(far_bytes(pf, points), 0); // x in the low word, y the high
    const int16_t x = int16_t(xy), y = int16_t(xy >> 16);
    const Window16 w = st.ClipWindow;
    if (!lines::detail::contains(w, x, y)) return;
    write_pixel<Op>(st, int16_t(uint16_t(x - w.xmin + st.Origin.x)),
                    int16_t(uint16_t(y - w.ymin + st.Origin.y)));
#endif
}
#endif

namespace {
// The dots of a list in turn: dot(u, v) for the base point's offsets (u, v) from the window's
// minimum (unless the base is done already), then for each pair's from pair `first` on, up to
// the count or the first (0, 0) pair; dot clips, maps and writes. One call of dot in the loop,
// so that it is inlined once.
template <class Dot>
inline void each_offset_dot(const OffsetDots& d, uint16_t first, bool base_done, Dot&& dot) {
    uint16_t u = d.bu, v = d.bv;
    MemPtr pair = d.pairs + 4u * first;
    for (uint16_t left = uint16_t(d.count - first), draw = !base_done;; --left, pair += 4) {
        if (draw) dot(u, v);
        if (left == 0) break;
        const uint32_t dxy = read_dword(pair, 0); // dx in the low word, dy in the high one
        if (dxy == 0) break;
        u = uint16_t(d.bu + uint16_t(dxy)), v = uint16_t(d.bv + uint16_t(dxy >> 16));
        draw = 1;
    }
}

// Calls put(offset, c) for the dot at offsets (u, v) from the window's minimum when it lies
// inside the window and its pixel on the screen: offset its byte, c its bit column (x mod 8).
template <class Put>
inline void clip_map_dot(const OffsetDots& d, uint16_t u, uint16_t v, Put&& put) {
    if (u > d.width || v > d.height) return; // outside the window
    const uint16_t x = uint16_t(u + d.ox), y = uint16_t(v + d.oy);
    if (x >= uint16_t(detail::kScreenColumns) || y >= uint16_t(detail::kScreenRows))
        return; // off the screen
    put(pixel_address(int16_t(x), int16_t(y)), x & 7u);
}

#if defined(PC98_DOTS_SSE2)
// The four dots of a group that all land, from their bit indices x + 640 y (see
// clip_map_dot_groups), written plane by plane: each plane's four bytes are combined before the
// next plane's. The bytes of one dot in the planes lie 32 KiB apart, so dot by dot every read of
// a plane byte would follow the write of the same dot's byte in the plane before, at the same low
// address bits; plane by plane the reads of a plane's four bytes follow one another. Each byte is
// still read and written in turn, so two dots on one byte combine as they would one by one.
template <class Planes> inline void put_landed_group(const Planes& planes, __m128i bit) {
    using Op = typename Planes::Op;
    const __m128i at = _mm_srli_epi32(bit, 3); // every lane's byte lies below 32000
    const uint32_t a0 = uint32_t(_mm_extract_epi16(at, 0)), a1 = uint32_t(_mm_extract_epi16(at, 2)),
                   a2 = uint32_t(_mm_extract_epi16(at, 4)), a3 = uint32_t(_mm_extract_epi16(at, 6));
    const uint8_t m0 = SingleBitMask[_mm_extract_epi16(bit, 0) & 7],
                  m1 = SingleBitMask[_mm_extract_epi16(bit, 2) & 7],
                  m2 = SingleBitMask[_mm_extract_epi16(bit, 4) & 7],
                  m3 = SingleBitMask[_mm_extract_epi16(bit, 6) & 7];
    for (unsigned k = 0; k < planes.size(); ++k) {
        const PlanePtr p = planes.base[k];
        Op::apply(p[a0], m0);
        Op::apply(p[a1], m1);
        Op::apply(p[a2], m2);
        Op::apply(p[a3], m3);
    }
}

// Along one axis, the offsets u from the window's minimum whose dots land: u <= extent (inside
// the window) with the pixel u + origin (16-bit sums) below `size` (on the screen), as the u with
// u - first <= length (16-bit, unsigned); false where they are not one run (none, or two in a
// window so wide that its offsets wrap onto the screen again). These are the host coordinates
// dot_axis gives for a window of the same extent from -32768, less that minimum.
struct LandingRun {
    uint16_t first, length;
};
inline bool landing_run(uint16_t extent, uint16_t origin, uint16_t size, LandingRun& run) {
    constexpr int16_t kMin = -32768;
    const DotAxis axis = dot_axis(kMin, int16_t(kMin + extent), int16_t(origin), size);
    run = {uint16_t(axis.lo - kMin), axis.extent};
    return axis.one_run;
}

// The pairs from 0 on four at a time, as clip_map_dot would take them one by one, up to the
// first group of four that holds a (0, 0) pair or that the count does not fill; gives the pairs
// done. x and y are the axes' landing runs. A pair's dx and dy lie in the two 16-bit halves of a
// 32-bit lane, and every step is made on both halves at once: the offsets u = bu + dx and
// v = bv + dy land when u - x.first and v - y.first exceed neither run's length (a saturating
// subtraction of the lengths gives 0); the pixel is (bu + ox + dx, bv + oy + dy). The lane's bit
// index in the plane, x + 640 y, is one multiply-add of the halves: its byte is the index / 8,
// which is pixel_address(x, y) (a row is 640 bits), its bit the index mod 8. A group whose four
// dots all land goes to put_landed_group; the dots of any other group to put(offset, c) one by
// one.
template <class Planes, class Put>
inline uint16_t clip_map_dot_groups(const OffsetDots& d, LandingRun x, LandingRun y,
                                    const Planes& planes, Put&& put) {
    static_assert(detail::kScreenColumns == 8 * detail::kRowBytes);
    auto halves = [](uint32_t low, uint32_t high) {
        return _mm_set1_epi32(int((low & 0xFFFF) | high << 16));
    };
    const __m128i to_run = halves(uint16_t(d.bu - x.first), uint16_t(d.bv - y.first)),
                  lengths = halves(x.length, y.length),
                  to_pixel = halves(uint16_t(d.bu + d.ox), uint16_t(d.bv + d.oy)),
                  weights = halves(1, detail::kScreenColumns), zero = _mm_setzero_si128();
    // The list's start and end as values: a plane byte written may alias d.
    const MemPtr pairs = d.pairs, groups_end = pairs + 16u * (d.count / 4u);
    MemPtr pair = pairs;
    for (; pair != groups_end; pair += 16) {
        const __m128i dxy = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pair));
        const __m128i beyond = _mm_subs_epu16(_mm_add_epi16(dxy, to_run), lengths);
        const __m128i stop = _mm_cmpeq_epi32(dxy, zero); // (0, 0) pairs
        const int lands = _mm_movemask_ps(
            _mm_castsi128_ps(_mm_andnot_si128(stop, _mm_cmpeq_epi32(beyond, zero))));
        const __m128i bits = _mm_madd_epi16(_mm_add_epi16(dxy, to_pixel), weights);
        if (lands == 0xF) {
            put_landed_group(planes, bits);
            continue;
        }
        if (_mm_movemask_epi8(stop) != 0) break;
        alignas(16) uint32_t bit[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(bit), bits);
        for (unsigned i = 0; i < 4; ++i)
            if (lands >> i & 1) put(uint16_t(bit[i] >> 3), bit[i] & 7);
    }
    return uint16_t((pair - pairs) / 4);
}
#endif
} // namespace

template <class Op> void put_offset_dots_t(DriverState& st, const OffsetDots& dots) {
    const uint8_t select = uint8_t(st.PlaneSelect & 7);
    if (select == 0) return;
    // The planes are chosen once for the list; each dot then goes to all of them. The order of
    // the planes and of the dots has no visible effect in either mode, so this is put_pixel for
    // each dot in turn. The planes and the list are taken by value: plane bytes may alias
    // anything, so values reached by reference would be loaded again after every byte written.
    const OffsetDots d = dots;
#if defined(PC98_SMALL_CODE)
    // The 16-bit image: the mode as a value taken once per call, k = all ones in OR mode and 0
    // in XOR mode (Op::combine(FF, FF)), so that a plane byte b becomes
    // (b AND NOT (m AND k)) XOR m, which is Op::apply(b, m), in place. NOT (m AND k) for each of
    // the eight masks m is a table of the call.
    const uint8_t k = Op::template combine<uint8_t>(0xFF, 0xFF);
    uint8_t keep_of[8];
    for (unsigned c = 0; c < 8; ++c)
        keep_of[c] = uint8_t(~(SingleBitMask[c] & k));
    // The chosen planes' bases, formed once for the list as three separate values (not an
    // array indexed at run time), so that each write loads its plane's segment in one step and
    // the dot's offset is the byte's.
    const Platform& pf = *st.platform;
    unsigned planes[3], n = 0;
    for (unsigned j = 0; j < 3; ++j)
        if (select >> j & 1) planes[n++] = j;
    const PlanePtr b0 = plane(pf, planes[0]), b1 = plane(pf, planes[n > 1 ? 1 : 0]),
                   b2 = plane(pf, planes[n > 2 ? 2 : 0]);
    auto put = [&](uint16_t offset, uint8_t m, uint8_t keep) {
        switch (n) { // the n planes chosen (1 to 3), without a loop
        case 3:
            and_xor(b2[offset], keep, m);
            [[fallthrough]];
        case 2:
            and_xor(b1[offset], keep, m);
            [[fallthrough]];
        default:
            and_xor(b0[offset], keep, m);
        }
    };
    each_offset_dot(d, 0, false, [&](uint16_t u, uint16_t v) {
        clip_map_dot(d, u, v, [&](uint16_t offset, unsigned c) {
            put(offset, SingleBitMask[c], keep_of[c]);
        });
    });
#else
    detail::with_planes<Op>(st, select, [d](const auto planes) {
        auto put = [&](uint16_t offset, unsigned c) { planes.put(offset, SingleBitMask[c]); };
        auto dot = [&](uint16_t u, uint16_t v) { clip_map_dot(d, u, v, put); };
#if defined(PC98_DOTS_SSE2)
        LandingRun x{}, y{};
        const bool runs = landing_run(d.width, d.ox, ScreenWidth, x) &&
                          landing_run(d.height, d.oy, ScreenHeight, y);
        dot(d.bu, d.bv);
        each_offset_dot(d, runs ? clip_map_dot_groups(d, x, y, planes, put) : 0, true, dot);
#else
        each_offset_dot(d, 0, false, dot);
#endif
    });
#endif
}

template void put_pixel_t<OrOp>(DriverState&, int16_t, int16_t);
template void put_pixel_t<XorOp>(DriverState&, int16_t, int16_t);
template void put_offset_dots_t<OrOp>(DriverState&, const OffsetDots&);
template void put_offset_dots_t<XorOp>(DriverState&, const OffsetDots&);
#if !defined(PC98_SMALL_CODE)
// The one-dot writers of every set of planes, in both modes (state/write_mode.cpp takes them).
static_assert(kPlaneSets == 8);
#define PC98_PLOT_DOT(Op)                                                                          \
    template void plot_dot_t<Op, 0>(DriverState&, uint16_t, FarPtr);                               \
    template void plot_dot_t<Op, 1>(DriverState&, uint16_t, FarPtr);                               \
    template void plot_dot_t<Op, 2>(DriverState&, uint16_t, FarPtr);                               \
    template void plot_dot_t<Op, 3>(DriverState&, uint16_t, FarPtr);                               \
    template void plot_dot_t<Op, 4>(DriverState&, uint16_t, FarPtr);                               \
    template void plot_dot_t<Op, 5>(DriverState&, uint16_t, FarPtr);                               \
    template void plot_dot_t<Op, 6>(DriverState&, uint16_t, FarPtr);                               \
    template void plot_dot_t<Op, 7>(DriverState&, uint16_t, FarPtr);
PC98_PLOT_DOT(OrOp)
PC98_PLOT_DOT(XorOp)
#undef PC98_PLOT_DOT
#endif

} // namespace raster

} // namespace pc98
