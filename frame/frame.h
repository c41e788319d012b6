// Internal operations of the driver frame: the two DOS blocks and the graphics mode.
//
// The frame's entries (declared in pc98gfx/entries.h): init_driver (init_driver.cpp, reached
// through the jump at image offset 0), open_display and close_display (display.cpp),
// alloc_buffers, free_buffers and get_work_buffer (buffers.cpp), no_op_entry (no_op_entry.cpp).
// The image layout is in frame/image.h, the binary entry path in frame/far_call.h.
//
// allocate_high takes a block from the top of the largest free DOS block. The others are the
// steps the buffer and display entries (open_display, alloc_buffers, close_display, free_buffers)
// are made of; work_segment and status are the host's out-pointers of the current call.
#pragma once

#include <cstdint>

#include "pc98gfx/driver_state.h"

namespace pc98::frame {

struct Allocation {
    bool ok = false;
    uint16_t segment = 0; // when ok
    uint16_t error = 0;   // DOS's error code otherwise
};

// A DOS block of `paragraphs`, placed high: a filler holds the bottom of the largest free block
// while the block itself is requested, and is freed again.
Allocation allocate_high(DriverState& st, uint16_t paragraphs);

void acquire_work_buffer(DriverState& st, FarPtr work_segment, FarPtr status);
void release_work_buffer(DriverState& st);

// Blank text screen with attribute 81h, all three plane windows zero, text cursor off.
void clear_screen(DriverState& st);
void enter_graphics_mode(DriverState& st, FarPtr work_segment, FarPtr status);
void leave_graphics_mode(DriverState& st);

} // namespace pc98::frame
