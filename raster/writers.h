// The mode-following writers and the writer swap.
//
// Every writer that combines by WriteMode exists once per mode, as a template instantiated for
// OrOp and XorOp. The two instantiations of all of them form the two Writers tables
// (kOrWriters, kXorWriters, state/write_mode.cpp); the mode entries point DriverState::writers
// at one table, so no writer ever tests the mode. Callers reach the current writers through the
// inline forwarders at the bottom.
//
// Call tree, from the entries down to the plane bytes (the arrows through st.writers are the
// writers below; everything above them works in logical units and clips and maps):
//
//   line_abs, line_rel (lines/line.cpp)        <- bold_line_*, oval_*, wide_line_*, wide_arc,
//     |                                           fill_circle, sized_text_* (their strokes)
//     +- put_point (a one-pixel line)         -> put_pixel_t
//     +- raster_line                          -> raster_line_t -> span_bytes (raster/span.h)
//   dashed_line_abs, dashed_line_rel          -> raster_dashed_line_t, put_point
//   plot_points, plot_cp_offset (oval outlines)
//     +- put_pixel                            -> put_pixel_t
//     +- put_offset_dots (lists at zoom 1)    -> put_offset_dots_t
//     +- plot_dot (one-dot calls, native)     -> plot_dot_t
//   fill_circle (curves/fill_circle.cpp)      -> raster_circle_rows_t (zoom 1, native),
//                                                raster_span_pairs_t (row pairs), or line_abs
//   span_buffer_draw_* (curves/span_buffer.cpp) -> raster_line (one row each)
//   clear_rect, fill_rect, invert_rect (raster/rect.cpp; fill_rect also for axis-parallel wide
//     lines, invert_rect for the crosshair cursor). span_bytes, RowSpan and RectLayout are the
//     one span kernel per write kind (SpanLayout natively, rectangles in the row's own 8-byte
//     words; combine_block in the 16-bit image)
//     +- fill_rect                            -> raster_fill_rect_t -> RectLayout
//     +- clear_rect, invert_rect              -> fixed operations of raster/raster.h
//   text_*, show_driver_id (text/)            -> draw_char_cell_t, draw_char_run_t
//   put_bitmap (text/put_bitmap.cpp)          -> blit_rows_t
//   each writer                               -> pixel_address (raster/tables.h), the planes
//                                                of PlaneSelect, Op::apply / Op::combine
//
// All coordinates here are screen pixels, already clipped and mapped by the caller. Should a
// host's ClipWindow and Origin map beyond 640 x 400, the writers drop the pixels off the screen
// (a line keeps exactly its on-screen pixels); no writer writes outside the visible plane bytes.
#pragma once

#include <array>
#include <cstdint>

#include "pc98gfx/driver_state.h"

namespace pc98 {

// Combining operations. combine gives the byte (or wider word: W is uint8_t or a wider unsigned
// word) b combined with the bit pattern m; apply combines a pattern into a byte in place (a
// uint8_t& or a plane byte, see MemPtr in pc98gfx/platform.h).
//
// With the 16-bit image's code choices (PC98_SMALL_CODE, pc98gfx/platform.h), where code size
// counts more than speed, every writer has one body for both modes (kOneWriterBody): there the
// operation is a value, b' = (b AND NOT (m AND k)) XOR m with k all ones in OR mode and 0 in XOR
// mode, k taken from the WriteMode of the DriverState being drawn on (drawing_state()). Both
// writer tables then point at the OrOp bodies; the mode is still switched only by swapping the
// tables, and no writer tests it.
#if defined(PC98_SMALL_CODE)
inline constexpr bool kOneWriterBody = true;
#if defined(PC98_REAL_MODE)
// The image has one DriverState (target/runtime.cpp).
extern DriverState real_image_state;
inline const DriverState& drawing_state() {
    return real_image_state;
}
#else
// Natively several states live at once: the state of the writer entered last, set by every
// entry of the writer tables before the writer runs (state/write_mode.cpp).
extern thread_local const DriverState* g_drawing_state;
inline const DriverState& drawing_state() {
    return *g_drawing_state;
}
#endif
struct ModeValueOp {
    // 1 in OR mode, 0 in XOR mode; or_bits is k of the formula as a byte.
    static unsigned or_mode() { return 1u - unsigned(drawing_state().WriteMode); }
    static uint8_t or_bits() { return uint8_t(0u - or_mode()); }
    // The bits of b that combining the pattern m keeps: NOT m in OR mode, all in XOR mode.
    template <class W> static W keep(W m) {
        const W k = W(W(0) - W(or_mode()));
        return W(~W(m & k));
    }
    template <class W> static W combine(W b, W m) { return W(W(b & keep(m)) ^ m); }
#if defined(PC98_REAL_MODE)
    // A plane byte is combined in place, a byte of the image's own memory by value.
    static void apply(const MemByte& b, uint8_t m) {
        and_xor(b, keep(m), m);
    }
#endif
    static void apply(uint8_t& b, uint8_t m) {
        b = combine<uint8_t>(b, m);
    }
};
struct OrOp : ModeValueOp {};
struct XorOp : ModeValueOp {};
#else
inline constexpr bool kOneWriterBody = false;
struct OrOp {
    template <class W> static constexpr W combine(W b, W m) { return W(b | m); }
    template <class B> static void apply(B&& b, uint8_t m) { b = combine<uint8_t>(b, m); }
};
struct XorOp {
    template <class W> static constexpr W combine(W b, W m) { return W(b ^ m); }
    template <class B> static void apply(B&& b, uint8_t m) { b = combine<uint8_t>(b, m); }
};
#endif

// The fast paths (span lists, dot lists clipped and written in one loop, text drawn row by row)
// can be turned off at run time in the native build, in the manner of a library's "disable
// fast paths" switch: every primitive then takes its plain path, which gives the same pixels.
// The tests draw each input both ways and compare. The 16-bit image has no switch.
#if defined(PC98_REAL_MODE)
inline constexpr bool fast_paths() {
    return true;
}
#else
extern bool g_fast_paths; // true unless a test turns it off (raster/pixel.cpp)
inline bool fast_paths() {
    return g_fast_paths;
}
#endif

// A point list's dots at zoom factor 1, as plot_points hands them to put_offset_dots: the base
// point and the pairs after it, each clipped by one unsigned comparison per axis and mapped by
// adding the Origin (see plot_points).
struct OffsetDots {
    MemPtr pairs;           // the pairs after the base, little-endian words dx, dy, in one run
    uint16_t count;         // pairs to read at most; the first (0, 0) pair ends the list
    uint16_t bu, bv;        // the base point's offset from the window's minimum
    uint16_t width, height; // the window's extent: a dot lies inside when u <= width, v <= height
    uint16_t ox, oy;        // the Origin
};

// Two horizontal spans of the same columns in screen pixels: columns x1 to x2 of rows y1 and y2.
struct SpanPair {
    int16_t x1, x2, y1, y2;
};

// The rows of a filled circle in screen pixels (native): for each row offset t from t0 to
// t0 + count - 1, columns x - half[t - t0] to x + half[t - t0] (half widths 0 or more) of rows
// y + t and y - t, each row within rows y1..y2 and its span cut to columns x1..x2 (a box on the
// screen). Row y, when it is among them, is two spans of the same columns: one in OR mode, none in
// XOR mode.
struct CircleRowSpans {
    const int16_t* half;
    int16_t t0, count;
    int16_t x, y;
    int16_t x1, y1, x2, y2;
};

// The sets of the three planes that a PlaneSelect can name (its bits above plane 2 name none).
inline constexpr unsigned kPlaneSets = 8;

struct Writers {
    void (*put_point)(DriverState&, int16_t x, int16_t y);
    void (*put_pixel)(DriverState&, int16_t x, int16_t y);
    // The dots of a point list at zoom factor 1, clipped, mapped and written in one loop: the
    // same dots as put_pixel for each in turn.
    void (*put_offset_dots)(DriverState&, const OffsetDots& dots);
    void (*raster_line)(DriverState&, int16_t x1, int16_t y1, int16_t x2, int16_t y2);
    // raster_line(x1, y1, x2, y1) and raster_line(x1, y2, x2, y2) for each of n pairs (x1 <= x2)
    // in turn: the form for the many short row pairs of a filled circle.
    void (*raster_span_pairs)(DriverState&, const SpanPair* pairs, uint16_t n);
    void (*raster_dashed_line)(DriverState&, int16_t x1, int16_t y1, int16_t x2, int16_t y2);
    void (*raster_fill_rect)(DriverState&, int16_t x1, int16_t y1, int16_t x2, int16_t y2);
    void (*draw_char_cell)(DriverState&, uint8_t code, int16_t sx, int16_t sy);
    // draw_char_cell(codes[i], sx + 8 i, sy) for i = 0 to n - 1 in turn (16-bit sums).
    void (*draw_char_run)(DriverState&, const uint8_t* codes, uint16_t n, int16_t sx, int16_t sy);
    void (*blit_rows)(DriverState&, FarPtr image, int16_t rows, int16_t width, int16_t sx,
                      int16_t sy);
#if !defined(PC98_SMALL_CODE)
    // plot_points for a count of at most 1 (the base point alone): the point read, clipped,
    // mapped and written in one procedure (the native build's short path for a one-dot call).
    // One per set of planes, indexed by PlaneSelect % kPlaneSets, so that none tests PlaneSelect.
    std::array<void (*)(DriverState&, uint16_t count_word, FarPtr points), kPlaneSets> plot_dot;
    // raster_line for each span of `rows` in turn (the native build's filled circles at zoom 1).
    void (*raster_circle_rows)(DriverState&, const CircleRowSpans& rows);
#endif
};

namespace raster {
template <class Op> void put_pixel_t(DriverState&, int16_t x, int16_t y);
template <class Op> void put_offset_dots_t(DriverState&, const OffsetDots& dots);
template <class Op, unsigned Planes>
void plot_dot_t(DriverState&, uint16_t count_word, FarPtr points);
template <class Op>
void raster_line_t(DriverState&, int16_t x1, int16_t y1, int16_t x2, int16_t y2);
template <class Op> void raster_span_pairs_t(DriverState&, const SpanPair* pairs, uint16_t n);
template <class Op> void raster_circle_rows_t(DriverState&, const CircleRowSpans& rows);
template <class Op>
void raster_dashed_line_t(DriverState&, int16_t x1, int16_t y1, int16_t x2, int16_t y2);
template <class Op>
void raster_fill_rect_t(DriverState&, int16_t x1, int16_t y1, int16_t x2, int16_t y2);
} // namespace raster

namespace text {
template <class Op> void draw_char_cell_t(DriverState&, uint8_t code, int16_t sx, int16_t sy);
template <class Op>
void draw_char_run_t(DriverState&, const uint8_t* codes, uint16_t n, int16_t sx, int16_t sy);
template <class Op>
void blit_rows_t(DriverState&, FarPtr image, int16_t rows, int16_t width, int16_t sx, int16_t sy);
} // namespace text

// Forwarders to the writers of the current mode.
inline void put_point(DriverState& st, int16_t x, int16_t y) {
    st.writers->put_point(st, x, y);
}
inline void put_pixel(DriverState& st, int16_t x, int16_t y) {
    st.writers->put_pixel(st, x, y);
}
inline void put_offset_dots(DriverState& st, const OffsetDots& dots) {
    st.writers->put_offset_dots(st, dots);
}
inline void raster_line(DriverState& st, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    st.writers->raster_line(st, x1, y1, x2, y2);
}
inline void raster_span_pairs(DriverState& st, const SpanPair* pairs, uint16_t n) {
    st.writers->raster_span_pairs(st, pairs, n);
}
#if !defined(PC98_SMALL_CODE)
inline void raster_circle_rows(DriverState& st, const CircleRowSpans& rows) {
    st.writers->raster_circle_rows(st, rows);
}
#endif
inline void raster_dashed_line(DriverState& st, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    st.writers->raster_dashed_line(st, x1, y1, x2, y2);
}
inline void raster_fill_rect(DriverState& st, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    st.writers->raster_fill_rect(st, x1, y1, x2, y2);
}
inline void draw_char_cell(DriverState& st, uint8_t code, int16_t sx, int16_t sy) {
    st.writers->draw_char_cell(st, code, sx, sy);
}
inline void draw_char_run(DriverState& st, const uint8_t* codes, uint16_t n, int16_t sx,
                          int16_t sy) {
    st.writers->draw_char_run(st, codes, n, sx, sy);
}
inline void blit_rows(DriverState& st, FarPtr image, int16_t rows, int16_t width, int16_t sx,
                      int16_t sy) {
    st.writers->blit_rows(st, image, rows, width, sx, sy);
}

} // namespace pc98
