// The driver's two DOS blocks: the ScaleTable and the WorkBuffer (alloc_buffers, free_buffers,
// get_work_buffer).
#include "frame/frame.h"
#include "pc98gfx/arith.h"
#include "pc98gfx/entries.h"
#include "state/viewport.h"

namespace pc98 {

namespace frame {

namespace {

constexpr uint16_t kAskLargest = 0xFF00; // more than any DOS has: the refusal tells the largest
constexpr uint8_t kStatusNoMemory = 8;

Regs dos(DriverState& st, uint8_t function, uint16_t bx, uint16_t es = 0) {
    Regs r;
    r.ax = uint16_t(function << 8);
    r.bx = bx;
    r.es = es;
    dos_call(*st.platform, r);
    return r;
}

void dos_free(DriverState& st, uint16_t segment) {
    dos(st, 0x49, 0, segment);
}

} // namespace

Allocation allocate_high(DriverState& st, uint16_t paragraphs) {
    Regs largest = dos(st, 0x48, kAskLargest);
    if (!largest.carry) {
        // No DOS grants this; should one do, give the block back and report no memory.
        dos_free(st, largest.ax);
        return {false, 0, kStatusNoMemory};
    }
    // With L < P + 2 the 16-bit difference wraps to a request DOS refuses.
    const uint16_t filler_size = subu16(largest.bx, addu16(paragraphs, 2));
    Regs filler = dos(st, 0x48, filler_size);
    if (filler.carry) return {false, 0, filler.ax};
    Regs block = dos(st, 0x48, paragraphs);
    dos_free(st, filler.ax);
    if (block.carry) return {false, 0, block.ax};
    return {true, block.ax, 0};
}

void acquire_work_buffer(DriverState& st, FarPtr work_segment, FarPtr status) {
    Platform& p = *st.platform;
    if (st.WorkBuffer.seg == 0) {
        Allocation a = allocate_high(st, kWorkBufferParagraphs);
        if (!a.ok) {
            far_write8(p, status, uint8_t(a.error));
            return;
        }
        st.WorkBuffer = {0, a.segment};
        st.WorkBufferUpper = {kWorkBufferUpperOffset, a.segment};
    }
    far_write16(p, work_segment, st.WorkBuffer.seg);
    far_write8(p, status, 0);
}

void release_work_buffer(DriverState& st) {
    if (st.WorkBuffer.seg == 0) return;
    dos_free(st, st.WorkBuffer.seg);
    st.WorkBuffer.seg = 0;
    st.WorkBufferUpper.seg = 0;
}

} // namespace frame

uint16_t alloc_buffers(DriverState& st, FarPtr work_segment, uint16_t max_zoom, FarPtr status) {
    if (st.ScaleTable == 0) {
        st.ScaleTableZoom = 0xFFFF;
        if (max_zoom != 1) {
            // W entries for the widest build; a zero or oversized product asks for 32768.
            uint32_t w = mulu32(max_zoom, ScreenWidth);
            if (w == 0 || w > 65535) w = 32768;
            const uint16_t paragraphs = uint16_t(w / 8 + 1);
            frame::Allocation a = frame::allocate_high(st, paragraphs);
            if (!a.ok) {
                far_write8(*st.platform, status, frame::kStatusNoMemory);
                return 0;
            }
            st.ScaleTable = a.segment;
            st.scale_table_entries = uint16_t(paragraphs * 8u);
            for (uint16_t i = 0; i < st.scale_table_entries; ++i)
                far_write16(*st.platform, state::scale_table_address(a.segment, i), i);
        }
    }
    frame::acquire_work_buffer(st, work_segment, status);
    set_or_mode(st);
    return 0;
}

void free_buffers(DriverState& st) {
    if (st.ScaleTable != 0) {
        frame::dos_free(st, st.ScaleTable);
        st.ScaleTable = 0;
        st.scale_table_entries = 0;
    }
    st.ScaleTableZoom = 0xFFFF;
    frame::release_work_buffer(st);
}

FarPtr get_work_buffer(DriverState& st) {
    return st.WorkBuffer;
}

} // namespace pc98
