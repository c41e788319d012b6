// The 52 entries of the EntryTable, and init_driver.
//
// Each entry is a procedure on the DriverState with the arguments of the EntryTable in call order
// (the first one is the first the host pushes). Word arguments are int16_t (signed) or uint16_t
// (unsigned), a byte argument is the low byte of its 16-bit slot (uint8_t), a far pointer is a
// FarPtr into the host's memory. This typed form is the direct API; the binary far-call path
// (frame/far_call.h) unpacks the host's stack into the same functions.
//
// PC98_ENTRY_LIST(X) calls X(number, name, argument bytes, result type, kinds, argument names,
// contract, parameter list) once per entry, in EntryTable order. Kinds has one letter per
// argument:
//   w signed word, u unsigned word, b byte, d far pointer to host data the driver reads,
//   o far pointer to host memory the driver writes.
// The contract says what the entry may touch beyond its own frame, the plane windows, its data
// and the DOS blocks it holds: the bytes of each `o` argument's area it writes, the text memory,
// and the registers it need not keep (see EntryContract).
#pragma once

#include <cstdint>

#include "pc98gfx/driver_state.h"

namespace pc98 {

// What an entry may touch besides its frame, the planes, its own data and its DOS blocks.
struct EntryContract {
    // For each `o` argument in order, the bytes of its area the entry writes: bit i is byte i.
    uint16_t out_masks[2] = {};
    uint8_t flags = 0;
};
inline constexpr uint8_t kTextMemory = 1;    // writes the text characters and attributes
inline constexpr uint8_t kMayChangeBx = 2;   // need not keep BX (nor the upper half of EBX)
inline constexpr uint8_t kMayChangeCxDi = 4; // need not keep CX and DI (nor ECX, EDI)

// The bytes an out-area mask covers, up to its highest byte.
constexpr uint16_t out_area_bytes(uint16_t mask) {
    uint16_t n = 0;
    for (; mask != 0; mask = uint16_t(mask >> 1))
        ++n;
    return n;
}

#define PC98_ENTRY_LIST(X)                                                                         \
    X(0, open_display, 10, uint16_t, "ouo", "work_segment max_zoom status",                        \
      (EntryContract{{0x0003, 0x0001}, kTextMemory}),                                              \
      (DriverState & st, FarPtr work_segment, uint16_t max_zoom, FarPtr status))                   \
    X(1, close_display, 0, void, "", "", (EntryContract{{}, kTextMemory}), (DriverState & st))     \
    X(2, alloc_buffers, 10, uint16_t, "ouo", "work_segment max_zoom status",                       \
      (EntryContract{{0x0003, 0x0001}, 0}),                                                        \
      (DriverState & st, FarPtr work_segment, uint16_t max_zoom, FarPtr status))                   \
    X(3, free_buffers, 0, void, "", "", EntryContract{}, (DriverState & st))                       \
    X(4, get_work_buffer, 0, FarPtr, "", "", EntryContract{}, (DriverState & st))                  \
    X(5, show_driver_id, 0, void, "", "", EntryContract{}, (DriverState & st))                     \
    X(6, get_screen_extent, 8, void, "oo", "max_x max_y", (EntryContract{{0x0003, 0x0003}, 0}),    \
      (DriverState & st, FarPtr max_x, FarPtr max_y))                                              \
    X(7, get_color, 0, uint8_t, "", "", EntryContract{}, (DriverState & st))                       \
    X(8, set_color, 2, void, "b", "colour", EntryContract{}, (DriverState & st, uint8_t colour))   \
    X(9, get_zoom, 0, uint16_t, "", "", EntryContract{}, (DriverState & st))                       \
    X(10, set_zoom, 2, void, "u", "zoom", EntryContract{}, (DriverState & st, uint16_t zoom))      \
    X(11, set_clip_window, 8, void, "wwww", "xmin ymin xmax ymax", EntryContract{},                \
      (DriverState & st, int16_t xmin, int16_t ymin, int16_t xmax, int16_t ymax))                  \
    X(12, set_origin, 4, void, "ww", "x y", EntryContract{},                                       \
      (DriverState & st, int16_t x, int16_t y))                                                    \
    X(13, update_cursor, 6, void, "bww", "show x y", EntryContract{},                              \
      (DriverState & st, uint8_t show, int16_t x, int16_t y))                                      \
    X(14, set_cursor_shape, 4, void, "bw", "style size", EntryContract{},                          \
      (DriverState & st, uint8_t style, int16_t size))                                             \
    X(15, save_draw_state, 0, void, "", "", EntryContract{}, (DriverState & st))                   \
    X(16, restore_draw_state, 0, void, "", "", EntryContract{}, (DriverState & st))                \
    X(17, wide_arc, 16, void, "wwwwwwww", "cx cy x1 y1 x2 y2 radius width", EntryContract{},       \
      (DriverState & st, int16_t cx, int16_t cy, int16_t x1, int16_t y1, int16_t x2, int16_t y2,   \
       int16_t radius, int16_t width))                                                             \
    X(18, no_op_entry, 6, void, "uuu", "a b c", EntryContract{},                                   \
      (DriverState & st, uint16_t a, uint16_t b, uint16_t c))                                      \
    X(19, bold_line_abs, 8, void, "wwww", "x1 y1 x2 y2", EntryContract{},                          \
      (DriverState & st, int16_t x1, int16_t y1, int16_t x2, int16_t y2))                          \
    X(20, bold_line_rel, 4, void, "ww", "dx dy", EntryContract{},                                  \
      (DriverState & st, int16_t dx, int16_t dy))                                                  \
    X(21, oval_abs, 10, void, "wwwwb", "x y rx ry fill", EntryContract{},                          \
      (DriverState & st, int16_t x, int16_t y, int16_t rx, int16_t ry, uint8_t fill))              \
    X(22, oval_rel, 10, void, "wwwwb", "dx dy rx ry fill", EntryContract{},                        \
      (DriverState & st, int16_t dx, int16_t dy, int16_t rx, int16_t ry, uint8_t fill))            \
    X(23, dashed_line_abs, 8, void, "wwww", "x1 y1 x2 y2", EntryContract{},                        \
      (DriverState & st, int16_t x1, int16_t y1, int16_t x2, int16_t y2))                          \
    X(24, dashed_line_rel, 4, void, "ww", "dx dy", EntryContract{},                                \
      (DriverState & st, int16_t dx, int16_t dy))                                                  \
    X(25, draw_grid, 2, void, "u", "step", EntryContract{}, (DriverState & st, uint16_t step))     \
    X(26, draw_grid_offset, 6, void, "uww", "step x_offset y_offset", EntryContract{},             \
      (DriverState & st, uint16_t step, int16_t x_offset, int16_t y_offset))                       \
    X(27, plot_points, 6, void, "ud", "count points", EntryContract{},                             \
      (DriverState & st, uint16_t count, FarPtr points))                                           \
    X(28, line_abs, 8, void, "wwww", "x1 y1 x2 y2", EntryContract{},                               \
      (DriverState & st, int16_t x1, int16_t y1, int16_t x2, int16_t y2))                          \
    X(29, line_rel, 4, void, "ww", "dx dy", EntryContract{},                                       \
      (DriverState & st, int16_t dx, int16_t dy))                                                  \
    X(30, move_abs, 4, void, "ww", "x y", EntryContract{},                                         \
      (DriverState & st, int16_t x, int16_t y))                                                    \
    X(31, move_rel, 4, void, "ww", "dx dy", EntryContract{},                                       \
      (DriverState & st, int16_t dx, int16_t dy))                                                  \
    X(32, put_bitmap, 18, void, "dwwwwwwb",                                                        \
      "bitmap rows bytes_per_row dx dy src_last_x src_last_y orientation", EntryContract{},        \
      (DriverState & st, FarPtr bitmap, int16_t rows, int16_t bytes_per_row, int16_t dx,           \
       int16_t dy, int16_t src_last_x, int16_t src_last_y, uint8_t orientation))                   \
    X(33, text_cstr_abs, 10, void, "wdww", "limit text x y", EntryContract{},                      \
      (DriverState & st, int16_t limit, FarPtr text, int16_t x, int16_t y))                        \
    X(34, text_cstr_rel, 10, void, "wdww", "limit text dx dy", EntryContract{},                    \
      (DriverState & st, int16_t limit, FarPtr text, int16_t dx, int16_t dy))                      \
    X(35, sized_text_cstr_abs, 12, void, "wdwww", "limit text x y size", EntryContract{},          \
      (DriverState & st, int16_t limit, FarPtr text, int16_t x, int16_t y, int16_t size))          \
    X(36, sized_text_cstr_rel, 12, void, "wdwww", "limit text dx dy size", EntryContract{},        \
      (DriverState & st, int16_t limit, FarPtr text, int16_t dx, int16_t dy, int16_t size))        \
    X(37, text_pstr_abs, 8, void, "dww", "text x y", EntryContract{},                              \
      (DriverState & st, FarPtr text, int16_t x, int16_t y))                                       \
    X(38, text_pstr_rel, 8, void, "dww", "text dx dy", EntryContract{},                            \
      (DriverState & st, FarPtr text, int16_t dx, int16_t dy))                                     \
    X(39, sized_text_pstr_abs, 10, void, "dwww", "text x y size", EntryContract{},                 \
      (DriverState & st, FarPtr text, int16_t x, int16_t y, int16_t size))                         \
    X(40, sized_text_pstr_rel, 10, void, "dwww", "text dx dy size", EntryContract{},               \
      (DriverState & st, FarPtr text, int16_t dx, int16_t dy, int16_t size))                       \
    X(41, wide_line_abs, 12, void, "wwwwwb", "x1 y1 x2 y2 width mode", EntryContract{},            \
      (DriverState & st, int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t width,            \
       uint8_t mode))                                                                              \
    X(42, wide_line_rel, 8, void, "wwwb", "dx dy width mode", (EntryContract{{}, kMayChangeBx}),   \
      (DriverState & st, int16_t dx, int16_t dy, int16_t width, uint8_t mode))                     \
    X(43, clear_rect, 8, void, "wwww", "x1 y1 x2 y2", EntryContract{},                             \
      (DriverState & st, int16_t x1, int16_t y1, int16_t x2, int16_t y2))                          \
    X(44, fill_rect, 8, void, "wwww", "x1 y1 x2 y2", EntryContract{},                              \
      (DriverState & st, int16_t x1, int16_t y1, int16_t x2, int16_t y2))                          \
    X(45, invert_rect, 8, void, "wwww", "x1 y1 x2 y2", EntryContract{},                            \
      (DriverState & st, int16_t x1, int16_t y1, int16_t x2, int16_t y2))                          \
    X(46, set_xor_highlight, 0, void, "", "", EntryContract{}, (DriverState & st))                 \
    X(47, set_or_mode, 0, void, "", "", EntryContract{}, (DriverState & st))                       \
    X(48, set_xor_mode, 0, void, "", "", EntryContract{}, (DriverState & st))                      \
    X(49, save_screen_area, 8, void, "wwww", "x1 y1 x2 y2", EntryContract{},                       \
      (DriverState & st, int16_t x1, int16_t y1, int16_t x2, int16_t y2))                          \
    X(50, restore_screen_area, 0, void, "", "", EntryContract{}, (DriverState & st))               \
    X(51, capture_band, 8, void, "wwo", "first_row row_count band", (EntryContract{{0x003F}, 0}),  \
      (DriverState & st, int16_t first_row, int16_t row_count, FarPtr band))

#define PC98_COUNT_ENTRY(...) +1
inline constexpr int kEntryCount = 0 PC98_ENTRY_LIST(PC98_COUNT_ENTRY); // 52
#undef PC98_COUNT_ENTRY

// The entry numbers by name, for code that calls a particular entry by its number:
// entry_id::open_display is 0, entry_id::capture_band is kEntryCount - 1.
namespace entry_id {
#define PC98_ENTRY_ID(num, name, ...) inline constexpr int name = num;
PC98_ENTRY_LIST(PC98_ENTRY_ID)
#undef PC98_ENTRY_ID
} // namespace entry_id

#define PC98_DECLARE_ENTRY(num, name, bytes, result, kinds, names, contract, params)               \
    result name params;
PC98_ENTRY_LIST(PC98_DECLARE_ENTRY)
#undef PC98_DECLARE_ENTRY

// init_driver: reached through the jump at offset 0 of the image, not through the EntryTable.
// block points at the host's 10-byte HostBlock. Returns the driver size in paragraphs.
uint16_t init_driver(DriverState& st, FarPtr block);

// The HostBlock's words, by byte offset: init_driver reads host_tag and writes the others
// (color_count only for the two known tags).
inline constexpr uint16_t kHostBlockReplyCode = 0;
inline constexpr uint16_t kHostBlockEntryTable = 2; // a far pointer: offset, then segment
inline constexpr uint16_t kHostBlockHostTag = 6;
inline constexpr uint16_t kHostBlockColorCount = 8;
inline constexpr uint16_t kHostBlockBytes = 10;
// Its one argument, the HostBlock, of which it writes reply_code, entry_table and color_count; it
// keeps only SI, BP and DS.
inline constexpr EntryContract kInitDriverContract{
    {uint16_t(0x3u << kHostBlockReplyCode | 0xFu << kHostBlockEntryTable |
              0x3u << kHostBlockColorCount)},
    kMayChangeBx | kMayChangeCxDi};
static_assert(kInitDriverContract.out_masks[0] == 0x033F);

// Whether an argument of this kind (a letter of EntryInfo::kinds) is a far pointer: 'd' or 'o'.
constexpr bool is_far_kind(char kind) {
    return kind == 'd' || kind == 'o';
}

// What the host (and the tools) know of each entry.
struct EntryInfo {
    int number;
    const char* name;
    uint8_t arg_bytes;
    const char* kinds;     // one letter per argument, see PC98_ENTRY_LIST
    const char* arg_names; // blank-separated, in call order
    char result;           // 'v' none, 'b' byte, 'w' word, 'p' far pointer
    EntryContract contract;
};

extern const EntryInfo kEntryInfo[kEntryCount];

} // namespace pc98
