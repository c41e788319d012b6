// Building blocks of the raster writers: plane iteration, the byte combiners of the rectangle
// writers, and the span and column runs that every span, line and rectangle writer is made of.
//
// Everything here takes screen pixels that the caller has already limited to the screen
// (0..639, 0..399) and ordered; nothing here checks. Plane bytes are addressed as
// base[offset] with base = plane(platform, k) and offset < 32000, so no write leaves the
// visible part of a plane window.
#pragma once

#include <cstdint>

#include "pc98gfx/driver_state.h"
#include "pc98gfx/platform.h"
#include "raster/tables.h"

namespace pc98::raster::detail {

inline constexpr int32_t kScreenColumns = ScreenWidth;
inline constexpr int32_t kScreenRows = ScreenHeight;
inline constexpr int32_t kRowBytes = kPlaneRowBytes;

inline constexpr bool on_screen(int32_t x, int32_t y) {
    return x >= 0 && x < kScreenColumns && y >= 0 && y < kScreenRows;
}

// The word in which whole inner bytes of a span are combined. With GCC and Clang it is a
// 16-byte vector word (two 64-bit halves) that may alias plane bytes and lie at any address;
// elsewhere (a 16-bit build) one byte. WideValue is the value, WideWord the word in memory.
#if defined(__GNUC__) && !defined(PC98_SMALL_CODE)
typedef uint64_t WideValue __attribute__((__vector_size__(16)));
typedef uint64_t WideWord __attribute__((__vector_size__(16), __may_alias__, __aligned__(1)));
#define PC98_HAVE_WORD64 1
typedef uint64_t __attribute__((__may_alias__, __aligned__(1))) Word64; // 8 bytes at any address
#else
typedef uint8_t WideValue;
typedef uint8_t WideWord;
#endif
inline constexpr unsigned kWideBytes = sizeof(WideWord);
static_assert(kRowBytes % kWideBytes == 0, "a row is a whole number of wide words");

// The plane bytes from p on as wide words: WidePtr indexes them a word at a time.
#if defined(PC98_SMALL_CODE)
using WidePtr = PlanePtr;
inline WidePtr wide_ptr(PlanePtr p) {
    return p;
}
#else
using WidePtr = WideWord*;
inline WidePtr wide_ptr(PlanePtr p) {
    return reinterpret_cast<WideWord*>(p);
}
#endif

// Calls f(base) for the base of each plane selected in `select` (bit k = plane k).
template <class F> inline void for_each_plane(const DriverState& st, uint8_t select, F&& f) {
    for (unsigned k = 0; k < 3; ++k)
        if (select >> k & 1) f(plane(*st.platform, k));
}

// A write kind as two bytes, for the 16-bit image's one body for every kind: the byte b under
// the mask m becomes (b AND NOT (m AND clear)) XOR (m AND flip). clear is 00 or FF.
struct ByteOp {
    uint8_t clear, flip;
};

// Combiners: combine gives a byte or word b with the mask m combined into it; part combines a
// mask into one byte in place; byte_op (16-bit image) is the same as a ByteOp.
template <class Op> struct FollowMode { // raster_fill_rect and the line writers: by WriteMode
    template <class W> static W combine(W b, W m) { return Op::template combine<W>(b, m); }
    template <class B> static void part(B&& b, uint8_t m) { Op::apply(b, m); }
#if defined(PC98_SMALL_CODE)
    static ByteOp byte_op() {
        return {Op::or_bits(), 0xFF};
    }
#endif
};
struct ClearBits { // raster_clear_rect: AND NOT mask (whole bytes become 00)
    template <class W> static W combine(W b, W m) { return W(b & W(~m)); }
    template <class B> static void part(B&& b, uint8_t m) { b = combine<uint8_t>(b, m); }
    static constexpr ByteOp byte_op() { return {0xFF, 0x00}; }
};
struct InvertBits { // raster_invert_rect: XOR mask
    template <class W> static W combine(W b, W m) { return W(b ^ m); }
    template <class B> static void part(B&& b, uint8_t m) { b = combine<uint8_t>(b, m); }
    static constexpr ByteOp byte_op() { return {0x00, 0xFF}; }
};

// Combines up to 64 pixels of one row at once: bit 63 - i of `bits` is pixel i counted from
// byte 0 at p (the screen's order, leftmost pixel in the high bit of each byte). The eight bytes
// p[0..7] are read and written as one word where the compiler offers one; bytes whose bits are
// all 0 keep their value in both modes. Elsewhere the bytes with bits are combined one by one.
template <class C> inline void combine_bits64(PlanePtr p, uint64_t bits) {
#if defined(PC98_HAVE_WORD64) && defined(__BYTE_ORDER__) &&                                        \
    __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    Word64* w = reinterpret_cast<Word64*>(p);
    *w = C::template combine<uint64_t>(*w, __builtin_bswap64(bits));
#else
    for (unsigned i = 0; i < 8; ++i) {
        const uint8_t m = uint8_t(bits >> (56 - 8 * i));
        if (m != 0) C::part(p[i], m);
    }
#endif
}

// The selected planes as a fixed number N (1 to 3) of plane bases, so that a pixel loop can
// combine each byte into every plane without a loop or a test per plane. with_planes calls
// f(PlaneBases<Op, N>) for the planes of `select` (not empty). In the 16-bit image, where code
// size counts more, N is 0 and the count is a value of the call: one body per writer there.
template <class Mode, unsigned N> struct PlaneBases {
    using Op = Mode;
    PlanePtr base[N == 0 ? 3 : N];
    unsigned n = N;

    unsigned size() const { return N == 0 ? n : N; }
    // Combines mask m into the byte at offset of every plane.
    void put(uint32_t offset, uint8_t m) const {
        if constexpr (N == 0) {
            for (unsigned k = 0; k < n; ++k)
                Op::apply(base[k][offset], m);
        } else {
            Op::apply(base[0][offset], m);
            if constexpr (N > 1) Op::apply(base[1][offset], m);
            if constexpr (N > 2) Op::apply(base[2][offset], m);
        }
    }
    // Combines up to 64 pixels of one row from the byte at offset on (see combine_bits64).
    void put_bits64(uint32_t offset, uint64_t bits) const {
        for (unsigned k = 0; k < size(); ++k)
            combine_bits64<FollowMode<Op>>(base[k] + offset, bits);
    }
};
template <class Op, class F> inline void with_planes(const DriverState& st, uint8_t select, F&& f) {
#if defined(PC98_SMALL_CODE)
    PlaneBases<Op, 0> planes{};
    planes.n = 0;
    for_each_plane(st, select, [&](PlanePtr base) { planes.base[planes.n++] = base; });
    f(planes);
#else
    PlanePtr b[3];
    unsigned n = 0;
    for_each_plane(st, select, [&](PlanePtr base) { b[n++] = base; });
    if (n == 1)
        f(PlaneBases<Op, 1>{{b[0]}});
    else if (n == 2)
        f(PlaneBases<Op, 2>{{b[0], b[1]}});
    else
        f(PlaneBases<Op, 3>{{b[0], b[1], b[2]}});
#endif
}

inline constexpr WideValue kAllOnes = ~WideValue{};

#if defined(PC98_SMALL_CODE)
// The 16-bit image's span kernel, one body for every write kind: combines the columns x1..x2
// (0 <= x1 <= x2 <= 639) of `rows` rows from the row that starts at row. The partial bytes at
// the ends are combined as columns; the whole bytes between are string stores where the kind
// sets them (OR, clear) and a read-modify-write loop where it inverts them (XOR, invert); a
// block of whole rows is one run. Each byte is combined exactly once. (raster/rect.cpp)
void combine_block(PlanePtr row, uint16_t rows, uint16_t x1, uint16_t x2, ByteOp op);

// The span kernel's layout of one row's span (see SpanLayout in the native build).
struct RowSpan {
    uint16_t x1, x2;
    RowSpan(uint32_t a, uint32_t b) : x1(uint16_t(a)), x2(uint16_t(b)) {}
    template <class C> void combine(PlanePtr row) const {
        combine_block(row, 1, x1, x2, C::byte_op());
    }
    template <class C, class Planes> void combine(const Planes& planes, uint32_t row) const {
        for (unsigned k = 0; k < planes.size(); ++k)
            combine<C>(planes.base[k] + row);
    }
};
template <class C>
inline void column_run(PlanePtr base, uint32_t offset, uint8_t mask, uint32_t rows) {
    const ByteOp op = C::byte_op();
    plane_column(base + offset, uint16_t(rows), kRowBytes, uint8_t(~(mask & op.clear)),
                 uint8_t(mask & op.flip));
}
#else
// Combines n whole bytes from p on, a wide word at a time.
template <class C> inline void whole_bytes(PlanePtr p, uint32_t n) {
    for (; n >= kWideBytes; n -= kWideBytes, p += kWideBytes) {
        const WidePtr w = wide_ptr(p);
        *w = C::template combine<WideValue>(*w, kAllOnes);
    }
    for (; n != 0; --n, ++p)
        C::part(*p, 0xFF);
}

// whole_bytes for a run of whole rows (a fill of the full width), in a function of its own that
// starts a 64-byte line of code: its loop then lies at the same place within a line wherever the
// linker puts the code. (The same loop placed across a line ran at half the speed.)
template <class C> __attribute__((noinline, aligned(64))) void whole_rows(PlanePtr p, uint32_t n) {
    whole_bytes<C>(p, n);
}

// The span kernel: the columns x1..x2 (0 <= x1 <= x2 <= 639) of a row as words of Word (8 or
// 16 bytes; one byte where the compiler offers no wider word) at any address within the row,
// laid out once and then combined into any number of rows and planes. A span that fits in one
// word is that word, from the byte of its first pixel on (moved left to stay in the row).
// A longer one is the word from its first byte, the whole words after it and a last word that
// ends with its last byte; the last word's bytes that the words before it combined have mask
// 00, which leaves them as they are in every write kind. So each byte of the span is combined
// once, and bytes outside it keep their value. Lines' spans, the span lists of filled shapes
// and the rows of rectangles are all written by it.
#if defined(PC98_HAVE_WORD64)
using SpanWord = uint64_t;
#else
using SpanWord = uint8_t;
#endif

// The mask of pixels p..q (0 <= p <= q < 8 sizeof(Word)) of a word, in memory order.
template <class Word> inline Word pixel_mask(uint32_t p, uint32_t q);
template <> inline uint8_t pixel_mask<uint8_t>(uint32_t p, uint32_t q) {
    return uint8_t((0xFFu >> p) & (0xFFu << (7 - q)));
}
#if defined(PC98_HAVE_WORD64)
template <> constexpr uint64_t pixel_mask<uint64_t>(uint32_t p, uint32_t q) {
    return __builtin_bswap64((~uint64_t{0} >> p) & (~uint64_t{0} << (63 - q)));
}
template <> inline WideValue pixel_mask<WideValue>(uint32_t p, uint32_t q) {
    const uint64_t ones = ~uint64_t{0};
    const uint64_t left = (p < 64 ? ones >> p : 0) & (q < 64 ? ones << (63 - q) : ones);
    const uint64_t right = (p < 64 ? ones : ones >> (p - 64)) & (q < 64 ? 0 : ones << (127 - q));
    return WideValue{__builtin_bswap64(left), __builtin_bswap64(right)};
}
#endif

// Combines the mask m (memory order) into the word at p, which may lie at any address.
template <class C, class Word> inline void combine_word(PlanePtr p, Word m) {
#if defined(PC98_HAVE_WORD64)
    if constexpr (sizeof(Word) == 8) {
        Word64* w = reinterpret_cast<Word64*>(p);
        *w = C::template combine<uint64_t>(*w, m);
        return;
    } else if constexpr (sizeof(Word) == 16) {
        const WidePtr w = wide_ptr(p);
        *w = C::template combine<WideValue>(*w, m);
        return;
    }
#endif
    if constexpr (sizeof(Word) == 1) C::part(*p, m);
}

template <class Word> struct SpanLayout {
    static constexpr uint32_t kBytes = sizeof(Word);
    uint32_t first, last = 0; // byte offsets of the first and the last word within the row
    uint32_t whole = 0;       // whole words between them
    Word first_mask, last_mask{};
    bool one_word = true;

    SpanLayout(uint32_t x1, uint32_t x2) {
        const uint32_t b1 = x1 >> 3, b2 = x2 >> 3;
        if (b2 - b1 < kBytes) {
            first = b1 < kRowBytes - kBytes ? b1 : kRowBytes - kBytes;
            first_mask = pixel_mask<Word>(x1 - 8 * first, x2 - 8 * first);
            return;
        }
        first = b1;
        first_mask = pixel_mask<Word>(x1 - 8 * b1, 8 * kBytes - 1);
        whole = (b2 - b1 - kBytes) / kBytes;
        const uint32_t done = b1 + kBytes * (1 + whole); // the first byte left for the last word
        last = b2 + 1 - kBytes;
        last_mask = pixel_mask<Word>(8 * (done - last), x2 - 8 * last);
        one_word = false;
    }

    // Combines the span into the row that starts at row.
    template <class C> void combine(PlanePtr row) const {
        combine_word<C>(row + first, first_mask);
        if (one_word) return;
        for (uint32_t i = 1; i <= whole; ++i)
            combine_word<C>(row + first + kBytes * i, ~Word{});
        combine_word<C>(row + last, last_mask);
    }
    // The same into the row at offset row of every plane of `planes` (PlaneBases), the span's
    // form tested once for all of them.
    template <class C, class Planes> void combine(const Planes& planes, uint32_t row) const {
        if (one_word) {
            for (unsigned k = 0; k < planes.size(); ++k)
                combine_word<C>(planes.base[k] + row + first, first_mask);
            return;
        }
        for (unsigned k = 0; k < planes.size(); ++k)
            combine<C>(planes.base[k] + row);
    }
};

using RowSpan = SpanLayout<SpanWord>;

// Combines one bit column, mask at offset, into rows consecutive rows.
template <class C>
inline void column_run(PlanePtr base, uint32_t offset, uint8_t mask, uint32_t rows) {
    for (PlanePtr p = base + offset; rows != 0; --rows, p += kRowBytes)
        C::part(*p, mask);
}

// The pixel rectangle x1..x2, y1..y2 (inside the screen, ordered), laid out once for all the
// planes it goes to; combine<C>(base) then combines it into one plane, one pass over all rows:
// one column as a column run, whole rows as one run of whole bytes, any other in the row's own
// 8-byte words (at byte offsets 0, 8, ..., 72 of the row, which has ten; aligned wherever the
// plane is): the word of its first pixel, the whole words after it and the word of its last
// pixel, each combined once. The words never overlap, so no read waits on a store it partly
// overlaps, and each is one read-modify-write (or one store of whole bytes set).
struct RectLayout {
    uint32_t x1, y1, x2, rows;
    uint32_t first = 0, words = 0; // the row's word of the first pixel, and the words of a row
    SpanWord first_mask = 0, last_mask = 0;

    RectLayout(uint32_t x1_in, uint32_t y1_in, uint32_t x2_in, uint32_t y2_in)
        : x1(x1_in), y1(y1_in), x2(x2_in), rows(y2_in - y1_in + 1) {
        if constexpr (sizeof(SpanWord) == 8) {
            const uint32_t w1 = x1 >> 6, w2 = x2 >> 6;
            first = 8 * w1;
            words = w2 - w1 + 1;
            first_mask = pixel_mask<SpanWord>(x1 & 63, w1 == w2 ? x2 & 63 : 63);
            last_mask = pixel_mask<SpanWord>(0, x2 & 63);
        }
    }

    template <class C> void combine(PlanePtr base) const {
        const PlanePtr row = base + RowOffsetTable[y1];
        if (x1 == x2) {
            column_run<C>(row, x1 >> 3, SingleBitMask[x1 & 7], rows);
            return;
        }
        if (x1 == 0 && x2 == uint32_t(kScreenColumns - 1)) {
            whole_rows<C>(row, rows * kRowBytes);
            return;
        }
        if constexpr (sizeof(SpanWord) == 8) {
            // Each count of words has its own loop, unrolled across the row.
            static_assert(kRowBytes == 80, "a row is ten words");
            switch (words) {
            case 1:
                return word_rows<C, 1>(row);
            case 2:
                return word_rows<C, 2>(row);
            case 3:
                return word_rows<C, 3>(row);
            case 4:
                return word_rows<C, 4>(row);
            case 5:
                return word_rows<C, 5>(row);
            case 6:
                return word_rows<C, 6>(row);
            case 7:
                return word_rows<C, 7>(row);
            case 8:
                return word_rows<C, 8>(row);
            case 9:
                return word_rows<C, 9>(row);
            default:
                return word_rows<C, 10>(row);
            }
        } else {
            const RowSpan span(x1, x2);
            for (uint32_t r = 0; r < rows; ++r)
                span.template combine<C>(row + r * kRowBytes);
        }
    }

  private:
    // Every row from `row` on as N words from the word at `first`.
    template <class C, unsigned N> void word_rows(PlanePtr row) const {
        const SpanWord fm = first_mask, lm = last_mask;
        PlanePtr p = row + first;
        for (uint32_t r = rows; r != 0; --r, p += kRowBytes) {
            if constexpr (N == 1) {
                combine_word<C>(p, fm);
            } else {
                combine_word<C>(p, fm);
                for (unsigned i = 1; i + 1 < N; ++i)
                    combine_word<C>(p + 8 * i, ~SpanWord{0});
                combine_word<C>(p + 8 * (N - 1), lm);
            }
        }
    }
};

#endif

// Combines the span x1..x2 (0 <= x1 <= x2 <= 639) into the row that starts at row.
template <class C> inline void span_bytes(PlanePtr row, uint32_t x1, uint32_t x2) {
#if defined(PC98_SMALL_CODE)
    RowSpan(x1, x2).template combine<C>(row);
#else
    SpanLayout<WideValue>(x1, x2).template combine<C>(row);
#endif
}

// Limits a pixel rectangle to the screen. Returns false when nothing of it is on the screen or
// its corners are out of order.
inline bool clip_to_screen(int32_t& x1, int32_t& y1, int32_t& x2, int32_t& y2) {
    if (x1 > x2 || y1 > y2) return false;
    if (x1 < 0) x1 = 0;
    if (y1 < 0) y1 = 0;
    if (x2 > kScreenColumns - 1) x2 = kScreenColumns - 1;
    if (y2 > kScreenRows - 1) y2 = kScreenRows - 1;
    return x1 <= x2 && y1 <= y2;
}

} // namespace pc98::raster::detail
