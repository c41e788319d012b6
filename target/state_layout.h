// The layout record of the real image, with which an emulator that runs the image finds the
// driver's state in the emulated memory.
//
// The data of the DriverState (everything before its binding fields, kStateDataBytes bytes) lies
// alike in the native build and in the 16-bit image (pc98gfx/driver_state.h asserts it in both),
// so the emulator copies it out as one block. The binding fields behind it (pointers of 4 bytes
// in the image, the segments of the loaded image) are not copied: the reader derives `writers`
// from WriteMode and binds the image itself. The image carries this record at offset
// kStateLayoutOffset of its data (right after the driver data block).
#pragma once

#include <cstdint>

#include "pc98gfx/driver_state.h"

namespace pc98::target {

inline constexpr uint16_t kStateLayoutMagic = 0x5344; // "DS"
// Data offset of the record: behind the driver data block (description, version, BIOS block).
inline constexpr uint16_t kStateLayoutOffset = 0x0070;

struct StateLayout {
    uint16_t magic;
    uint16_t data_bytes; // kStateDataBytes of the build that made the image
    uint16_t state_size;
    uint16_t reserved;
    uint32_t state_offset; // offset of the DriverState from the image's first byte
    uint32_t stack_bottom; // the private stack: its lowest byte and the byte past its top
    uint32_t stack_top;
};

} // namespace pc98::target
