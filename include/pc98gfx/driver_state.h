// DriverState: the driver's one state record.
//
// Every entry and every internal operation is a procedure on this record. It holds the shared
// drawing state with the initial values the driver has from the moment it is loaded, the state
// that single subsystems own (cursor, saved screen area, sized-text flag), the working storage of
// single calls, and the binding to the platform. A freshly constructed DriverState is the state of
// a freshly loaded image; construct it with the Platform it runs on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "pc98gfx/platform.h"

namespace pc98 {

// The screen: 640 x 400 pixels, each plane row 80 bytes of eight pixels.
inline constexpr uint16_t ScreenWidth = 640;
inline constexpr uint16_t ScreenHeight = 400;
inline constexpr int16_t ScreenMaxX = ScreenWidth - 1;
inline constexpr int16_t ScreenMaxY = ScreenHeight - 1;
inline constexpr uint16_t kPlaneRowBytes = ScreenWidth / 8;
inline constexpr uint16_t ColorCount = 16;
inline constexpr uint16_t kWorkBufferParagraphs = 0x400; // 16384 bytes
inline constexpr uint16_t kWorkBufferBytes = 16384;
inline constexpr uint16_t kWorkBufferUpperOffset = 8192;

struct Point16 {
    int16_t x = 0;
    int16_t y = 0;
    friend constexpr bool operator==(Point16, Point16) = default;
};

// Inclusive bounds, stored as given: no order between minimum and maximum is enforced.
struct Window16 {
    int16_t xmin = 0, ymin = 0, xmax = 0, ymax = 0;
    friend constexpr bool operator==(Window16, Window16) = default;
};

enum class WriteModeId : uint8_t { Or, Xor };

struct DrawStateSnapshot {
    uint8_t colour = 15;
    uint16_t zoom = 1;
    Point16 position;
    Window16 window;
    Point16 origin;
};

// The bytes under the arrow cursor and the shifted shape rows used while drawing it.
struct ArrowSaveUnder {
    uint16_t address = 0;      // plane byte offset of the top-left covered byte
    uint8_t bytes_per_row = 0; // 1 on a byte boundary, else 2
    uint8_t rows = 0;          // 1 to 15
    uint8_t saved[128] = {};   // green plane rows, then red, then blue
    uint16_t and_rows[16] = {};
    uint16_t or_rows[16] = {};
};

struct ScreenAreaSave {
    uint16_t address = 0;
    uint16_t bytes_per_row = 0;
    uint16_t rows = 0;
    uint8_t saved = 0; // 0xFF while a saved area waits to be restored
};

struct Writers; // the mode-following writers; see raster/writers.h

#if !defined(PC98_SMALL_CODE)
// The native build's one-dot calls (plot_points of one point, raster/pixel.cpp): the host points
// whose dot lands, as one rectangle in host coordinates, with what maps them to their pixels.
// They follow from the ClipWindow, the Origin, ZoomFactor 1 and the segment of the points, and
// are kept with the key they were worked out from: a call uses them only when its state and
// segment give the same key, so a window, Origin or zoom written by any means (an entry, a
// restored snapshot, a direct write) is never drawn with stale limits.
struct DotLimits {
    // [xmin ymin xmax ymax Origin.x Origin.y ZoomFactor segment], as the call assembles them.
    alignas(16) uint16_t key[8] = {};
    // The rectangle: a point (x, y) lands when x - lo[0] <= extent[0] and y - lo[1] <= extent[1]
    // (16-bit differences, unsigned). Word 2 is the check of the points' offset: the four bytes
    // lie in one run of their segment when offset - lo[2] <= extent[2].
    alignas(16) int16_t lo[8] = {};
    alignas(16) uint16_t extent[8] = {};
    // Added to a landing point's x and y (16-bit sums): its pixel's column and row.
    uint16_t to_pixel[2] = {};
    // The machine's memory the limits were last used with (a call whose platform has other memory
    // binds them again), and in it the segment's first byte and plane 0's. A call reaches the
    // point and the planes through these, one load from the state, in place of the chain from
    // the state through the platform record.
    const uint8_t* memory = nullptr;
    uint8_t* points = nullptr;
    uint8_t* planes = nullptr;
};

// The host coordinates of one axis whose dot lands (from wmin to wmax, mapped by o to a pixel
// below `pixels`): from lo to lo + extent, the first one's pixel `pixel`; `one_run` is false when
// they are none, or two runs (a window so wide that its mapped offsets wrap past 65535 onto the
// screen again).
struct DotAxis {
    bool one_run = false;
    int16_t lo = 0;
    uint16_t extent = 0, pixel = 0;
};
constexpr DotAxis dot_axis(int16_t wmin, int16_t wmax, int16_t o, uint16_t pixels) {
    if (wmin > wmax) return {}; // an inverted window admits no point
    // The offsets u = x - wmin of the window run from 0 to width; u's pixel is u + o in 16 bits,
    // which is below `pixels` for u from a = -o on, through a + pixels - 1 (taken past 65535,
    // the run wraps to 0).
    const uint32_t width = uint32_t(int32_t(wmax) - wmin), a = uint16_t(0u - uint16_t(o));
    uint32_t first = a, last = a + pixels - 1;
    if (last > 0xFFFFu) {
        if (width >= a) return {}; // both the run's end and its start lie in the window
        first = 0, last -= 0x10000u;
    }
    if (first > width) return {};
    if (last > width) last = width;
    return {true, int16_t(wmin + int32_t(first)), uint16_t(last - first),
            uint16_t(first + uint16_t(o))};
}

// The limits of a one-dot call for the window w, the Origin o and the points' segment at zoom
// factor 1; false (and `to` untouched) when they are not one rectangle or the segment lies where
// a run may wrap the megabyte (F000 and up).
constexpr bool make_dot_limits(DotLimits& to, Window16 w, Point16 o, uint16_t segment) {
    const DotAxis x = dot_axis(w.xmin, w.xmax, o.x, ScreenWidth);
    const DotAxis y = dot_axis(w.ymin, w.ymax, o.y, ScreenHeight);
    if (!x.one_run || !y.one_run || segment >= 0xF000u) return false;
    to = DotLimits{{uint16_t(w.xmin), uint16_t(w.ymin), uint16_t(w.xmax), uint16_t(w.ymax),
                    uint16_t(o.x), uint16_t(o.y), 1, segment},
                   {x.lo, y.lo, 0, 0, 0, 0, 0, 0},
                   {x.extent, y.extent, 0xFFFC, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF},
                   {uint16_t(x.pixel - uint16_t(x.lo)), uint16_t(y.pixel - uint16_t(y.lo))}};
    return true;
}
#endif

// The writer tables of the two write modes (state/write_mode.cpp).
extern const Writers kOrWriters;
extern const Writers kXorWriters;

struct DriverState {
    // Shared drawing state, in storage order.
    uint8_t CurrentColor = 15;
    uint16_t ZoomFactor = 1;
    uint16_t ScaleTableZoom = 0xFFFF;
    Point16 CurrentPosition;
    Window16 ClipWindow;
    Point16 Origin;
    DrawStateSnapshot Snapshot;
    uint16_t ScaleTable = 0;          // segment of the ScaleTable block, 0 while there is none
    uint16_t scale_table_entries = 0; // entries of the ScaleTable block, 0 while there is none
    uint8_t DisplayOpen = 0;          // 0xFF while the graphics display is open
    FarPtr WorkBuffer{0, 0};
    FarPtr WorkBufferUpper{kWorkBufferUpperOffset, 0};
    uint8_t PlaneSelect = 0xFF;

    uint8_t ColorMap[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    WriteModeId WriteMode = WriteModeId::Or;

    // Cursor.
    int16_t cursor_x = 0;
    int16_t cursor_y = 0;
    uint8_t cursor_visible = 0;
    uint8_t cursor_style = 0;
    int16_t cursor_size = 10;
    ArrowSaveUnder ArrowSave;

    // Saved screen area.
    ScreenAreaSave ScreenSave;

    // Sized text: the one-shot alternate-symbol flag.
    uint8_t alt_symbol_pending = 0;

    // Working storage of single calls: the converted C string (length byte + 255 characters).
    uint8_t TextBuffer[256] = {};

    // Binding to the machine and to the loaded image, behind all the data: pointers differ in size
    // between the native build and the 16-bit image, everything before them is laid out alike.
    // The writers that follow WriteMode: the mode entries swap this table; no writer tests the
    // mode.
    const Writers* writers = &kOrWriters;
    Platform* platform = nullptr;
    uint16_t code_segment = 0; // where the image was loaded
    uint16_t data_segment = 0; // the driver's own data segment within the image
#if !defined(PC98_SMALL_CODE)
    // Worked out for the state as constructed and segment 0 (the one-dot calls keep it).
    DotLimits dot_limits = initial_dot_limits(ClipWindow, Origin);
#endif

    explicit constexpr DriverState(Platform* p = nullptr) : platform(p) {}

  private:
#if !defined(PC98_SMALL_CODE)
    static constexpr DotLimits initial_dot_limits(Window16 w, Point16 o) {
        DotLimits d;
        make_dot_limits(d, w, o, 0);
        return d;
    }
#endif
};

// Sets WriteMode and the writers that follow it, together (state/write_mode.cpp).
void select_writers(DriverState& st, WriteModeId mode);

// The data of the DriverState: every byte before the binding. Both builds compile these
// assertions, so the record lies alike in the native build and in the 16-bit image, and an
// engine that runs the image copies its state out as one block.
inline constexpr size_t kStateDataBytes = 0x220;
static_assert(offsetof(DriverState, writers) == kStateDataBytes);
static_assert(
    offsetof(DriverState, CurrentColor) == 0 && offsetof(DriverState, ZoomFactor) == 0x2 &&
        offsetof(DriverState, ScaleTableZoom) == 0x4 &&
        offsetof(DriverState, CurrentPosition) == 0x6 && offsetof(DriverState, ClipWindow) == 0xA &&
        offsetof(DriverState, Origin) == 0x12 && offsetof(DriverState, Snapshot) == 0x16 &&
        offsetof(DriverState, ScaleTable) == 0x2A &&
        offsetof(DriverState, scale_table_entries) == 0x2C &&
        offsetof(DriverState, DisplayOpen) == 0x2E && offsetof(DriverState, WorkBuffer) == 0x30 &&
        offsetof(DriverState, WorkBufferUpper) == 0x34 &&
        offsetof(DriverState, PlaneSelect) == 0x38 && offsetof(DriverState, ColorMap) == 0x39 &&
        offsetof(DriverState, WriteMode) == 0x49 && offsetof(DriverState, cursor_x) == 0x4A &&
        offsetof(DriverState, cursor_y) == 0x4C && offsetof(DriverState, cursor_visible) == 0x4E &&
        offsetof(DriverState, cursor_style) == 0x4F && offsetof(DriverState, cursor_size) == 0x50 &&
        offsetof(DriverState, ArrowSave) == 0x52 && offsetof(DriverState, ScreenSave) == 0x116 &&
        offsetof(DriverState, alt_symbol_pending) == 0x11E &&
        offsetof(DriverState, TextBuffer) == 0x11F,
    "the DriverState data lies alike in both builds");

// Every field of a state record, once: visit_fields(record, v) calls v(name, field) for each
// field, in the order of the state file the host tool writes (the fields it leaves out among
// them). A field that is itself a record is handed over whole; the visitor goes into it with
// visit_fields again. The JSON of the state file, the tests' state text and the engines' checks
// are all derived from these lists.
template <class R> using FieldsOf = std::remove_const_t<R>;

template <class R, class V>
requires std::is_same_v<FieldsOf<R>, Point16>
constexpr void visit_fields(R& p, V&& v) {
    v("x", p.x);
    v("y", p.y);
}

template <class R, class V>
requires std::is_same_v<FieldsOf<R>, Window16>
constexpr void visit_fields(R& w, V&& v) {
    v("xmin", w.xmin);
    v("ymin", w.ymin);
    v("xmax", w.xmax);
    v("ymax", w.ymax);
}

template <class R, class V>
requires std::is_same_v<FieldsOf<R>, FarPtr>
constexpr void visit_fields(R& p, V&& v) {
    v("off", p.off);
    v("seg", p.seg);
}

template <class R, class V>
requires std::is_same_v<FieldsOf<R>, DrawStateSnapshot>
constexpr void visit_fields(R& s, V&& v) {
    v("colour", s.colour);
    v("zoom", s.zoom);
    v("position", s.position);
    v("window", s.window);
    v("origin", s.origin);
}

template <class R, class V>
requires std::is_same_v<FieldsOf<R>, ArrowSaveUnder>
constexpr void visit_fields(R& a, V&& v) {
    v("address", a.address);
    v("bytes_per_row", a.bytes_per_row);
    v("rows", a.rows);
    v("saved", a.saved);
    v("and_rows", a.and_rows);
    v("or_rows", a.or_rows);
}

template <class R, class V>
requires std::is_same_v<FieldsOf<R>, ScreenAreaSave>
constexpr void visit_fields(R& a, V&& v) {
    v("address", a.address);
    v("bytes_per_row", a.bytes_per_row);
    v("rows", a.rows);
    v("saved", a.saved);
}

// The data of the DriverState; the binding fields behind it are not state.
template <class R, class V>
requires std::is_same_v<FieldsOf<R>, DriverState>
constexpr void visit_fields(R& st, V&& v) {
    v("CurrentColor", st.CurrentColor);
    v("ZoomFactor", st.ZoomFactor);
    v("ScaleTableZoom", st.ScaleTableZoom);
    v("ScaleTable", st.ScaleTable);
    v("scale_table_entries", st.scale_table_entries);
    v("CurrentPosition", st.CurrentPosition);
    v("ClipWindow", st.ClipWindow);
    v("Origin", st.Origin);
    v("PlaneSelect", st.PlaneSelect);
    v("WriteMode", st.WriteMode);
    v("ColorMap", st.ColorMap);
    v("DisplayOpen", st.DisplayOpen);
    v("WorkBuffer", st.WorkBuffer);
    v("WorkBufferUpper", st.WorkBufferUpper);
    v("DrawStateSnapshot", st.Snapshot);
    v("cursor_x", st.cursor_x);
    v("cursor_y", st.cursor_y);
    v("cursor_visible", st.cursor_visible);
    v("cursor_style", st.cursor_style);
    v("cursor_size", st.cursor_size);
    v("ArrowSave", st.ArrowSave);
    v("alt_symbol_pending", st.alt_symbol_pending);
    v("ScreenAreaSave", st.ScreenSave);
    v("TextBuffer", st.TextBuffer);
}

// Whether visit_fields goes into a value of type T (a record) rather than handing it over whole.
template <class T> inline constexpr bool kHasFields = requires(T& t) {
    visit_fields(t, [](const char*, auto&) {});
};

} // namespace pc98
