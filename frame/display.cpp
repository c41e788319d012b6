// The graphics display: open_display, close_display, and the screen and BIOS steps they are made
// of.
#include "frame/frame.h"
#include "frame/image.h"
#include "pc98gfx/entries.h"

namespace pc98 {

namespace frame {

namespace {

constexpr uint16_t kTextCells = 2000; // 80 x 25
constexpr uint16_t kBlankChar = 0x0020;
constexpr uint16_t kTextAttribute = 0x0081;
constexpr uint8_t kDisplayAreaAll = 0xC0; // the whole 640 x 400 area, in colour
constexpr uint8_t kMode4AValue = 0x06;

void bios(DriverState& st, uint8_t function, uint8_t ch = 0, bool block = false) {
    Regs r;
    r.ax = uint16_t(function << 8);
    r.cx = uint16_t(ch << 8);
    if (block) {
        r.ds = st.data_segment;
        r.bx = kGraphicsBiosBlockOffset;
    }
    bios_call(*st.platform, r);
}

void fill_words(const Platform& p, uint16_t segment, uint16_t words, uint16_t value) {
    FarPtr at{0, segment};
    for (uint16_t i = 0; i < words; ++i, at = far_add(at, 2))
        far_write16(p, at, value);
}

} // namespace

void clear_screen(DriverState& st) {
    const Platform& p = *st.platform;
    fill_words(p, kTextCharSegment, kTextCells, kBlankChar);
    fill_words(p, kTextAttrSegment, kTextCells, kTextAttribute);
    for (uint16_t seg : kPlaneSegment)
        fill_words(p, seg, kPlaneBytes / 2, 0);
    bios(st, 0x12); // text cursor off
}

void enter_graphics_mode(DriverState& st, FarPtr work_segment, FarPtr status) {
    bios(st, 0x41); // graphics display off
    clear_screen(st);
    bios(st, 0x40, 0, true); // graphics display on
    bios(st, 0x42, kDisplayAreaAll);
    bios(st, 0x43, 0, true); // palette
    bios(st, 0x4A, kMode4AValue);
    acquire_work_buffer(st, work_segment, status);
}

void leave_graphics_mode(DriverState& st) {
    // The graphics display stays on and shows the cleared planes.
    clear_screen(st);
    bios(st, 0x0C); // text display on
    bios(st, 0x11); // text cursor on
    release_work_buffer(st);
}

} // namespace frame

uint16_t open_display(DriverState& st, FarPtr work_segment, uint16_t max_zoom, FarPtr status) {
    alloc_buffers(st, work_segment, max_zoom, status);
    if (st.DisplayOpen == 0xFF) {
        far_write8(*st.platform, status, 0);
    } else {
        st.DisplayOpen = 0xFF;
        frame::enter_graphics_mode(st, work_segment, status);
    }
    st.ZoomFactor = 1;
    set_or_mode(st);
    return 0;
}

void close_display(DriverState& st) {
    if (st.DisplayOpen != 0) {
        st.DisplayOpen = 0;
        frame::leave_graphics_mode(st);
    }
    free_buffers(st);
}

} // namespace pc98
