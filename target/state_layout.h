// The layout record of the real image's DriverState, with which an emulator that runs the image
// reads the driver's state out of the emulated memory.
//
// The real image is built for a 32-bit data model (pointers of 4 bytes), so its DriverState does
// not lie as the native one does. It carries, at offset kStateLayoutOffset of its data (right
// after the driver data block), a StateLayout: where the DriverState lies and, for every field
// of PC98_STATE_FIELDS, its offset and size there. The emulator copies each field into a native
// DriverState; fields of the same size have the same representation in both builds (integers
// and records of integers, little-endian). Pointer fields (writers, platform) and the binding to
// the loaded image (code_segment, data_segment) are not listed: the reader derives `writers` from
// WriteMode and binds the image itself.
//
// A field added to DriverState belongs in this list as well, or the emulated engine's state
// will not show it.
#pragma once

#include <cstdint>

#include "pc98gfx/driver_state.h"

#define PC98_STATE_FIELDS(X)                                                                       \
    X(CurrentColor)                                                                                \
    X(ZoomFactor)                                                                                  \
    X(ScaleTableZoom)                                                                              \
    X(CurrentPosition)                                                                             \
    X(ClipWindow)                                                                                  \
    X(Origin)                                                                                      \
    X(Snapshot)                                                                                    \
    X(ScaleTable)                                                                                  \
    X(DisplayOpen)                                                                                 \
    X(WorkBuffer)                                                                                  \
    X(WorkBufferUpper)                                                                             \
    X(PlaneSelect)                                                                                 \
    X(ColorMap)                                                                                    \
    X(WriteMode)                                                                                   \
    X(cursor_x)                                                                                    \
    X(cursor_y)                                                                                    \
    X(cursor_visible)                                                                              \
    X(cursor_style)                                                                                \
    X(cursor_size)                                                                                 \
    X(ArrowSave)                                                                                   \
    X(ScreenSave)                                                                                  \
    X(alt_symbol_pending)                                                                          \
    X(TextBuffer)

namespace pc98::target {

#define PC98_COUNT_FIELD(field) +1
inline constexpr int kStateFieldCount = 0 PC98_STATE_FIELDS(PC98_COUNT_FIELD);
#undef PC98_COUNT_FIELD

inline constexpr uint16_t kStateLayoutMagic = 0x5344; // "DS"
// Data offset of the record: behind the driver data block (description, version, BIOS block).
inline constexpr uint16_t kStateLayoutOffset = 0x0070;

struct StateLayout {
    uint16_t magic;
    uint16_t field_count;
    uint16_t state_size;
    uint16_t reserved;
    uint32_t state_offset; // offset of the DriverState from the image's first byte
    uint32_t stack_bottom; // the private stack: its lowest byte and the byte past its top
    uint32_t stack_top;
    uint16_t offsets[kStateFieldCount];
    uint16_t sizes[kStateFieldCount];
};

} // namespace pc98::target
