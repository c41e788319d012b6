// DriverState: the driver's one state record.
//
// Every entry and every internal operation is a procedure on this record. It holds the shared
// drawing state with the initial values the driver has from the moment it is loaded, the state
// that single subsystems own (cursor, saved screen area, sized-text flag), the working storage of
// single calls, and the binding to the platform. A freshly constructed DriverState is the state of
// a freshly loaded image; construct it with the Platform it runs on.
#pragma once

#include <cstdint>

#include "pc98gfx/platform.h"

namespace pc98 {

inline constexpr int16_t ScreenMaxX = 639;
inline constexpr int16_t ScreenMaxY = 399;
inline constexpr uint16_t ScreenWidth = 640;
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
    // The writers that follow WriteMode. The mode entries swap this table; no writer tests the
    // mode.
    const Writers* writers = &kOrWriters;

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

    // Binding to the machine and to the loaded image.
    Platform* platform = nullptr;
    uint16_t code_segment = 0; // where the image was loaded
    uint16_t data_segment = 0; // the driver's own data segment within the image

    explicit constexpr DriverState(Platform* p = nullptr) : platform(p) {}
};

} // namespace pc98
