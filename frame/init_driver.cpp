// init_driver: the load handshake, reached through the jump at offset 0 of the image.
#include "frame/image.h"
#include "pc98gfx/entries.h"

namespace pc98 {

namespace {
constexpr uint16_t kTagNoResize = 0xA55A; // the host keeps the driver's block as it is
constexpr uint16_t kTagWithResize = 0xA55B;
constexpr uint16_t kReplyCode = 13;
} // namespace

uint16_t init_driver(DriverState& st, FarPtr block) {
    Platform& p = *st.platform;
    const uint16_t tag = far_read16(p, far_add(block, kHostBlockHostTag));
    if (tag == kTagNoResize || tag == kTagWithResize)
        far_write16(p, far_add(block, kHostBlockColorCount), ColorCount);

    const uint16_t size = frame::driver_paragraphs();
    if (tag != kTagNoResize) {
        // Shrink the block the image begins; DOS's answer is not examined.
        Regs resize;
        resize.ax = 0x4A00;
        resize.es = st.code_segment;
        resize.bx = size;
        dos_call(p, resize);
        Regs print;
        print.ax = 0x0900;
        print.ds = st.code_segment;
        print.dx = frame::kNoticeOffset;
        dos_call(p, print);
    }

    far_write16(p, far_add(block, kHostBlockReplyCode), kReplyCode);
    far_write16(p, far_add(block, kHostBlockEntryTable), frame::kEntryTableOffset);
    far_write16(p, far_add(block, kHostBlockEntryTable + 2), st.code_segment);
    return size;
}

} // namespace pc98
