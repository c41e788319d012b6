// The driver image as the host loads it: the DriverHeader, the EntryTable, the code area and the
// driver's data, with their layout constants.
//
// Layout (offsets from the first byte of the image, which is offset 0 of the code segment):
//   0x0000  DriverHeader: jump to init_driver, far pointer to the description text, the notice,
//           the ten return stubs, the EntryTable at 0x73
//   0x00DB  init_driver, then the entries at kEntryOffsets
//   863 paragraphs on: the data segment, whose last byte is at data offset 0x1480
// kDriverImage holds the bytes as they lie in the file: the segment word of the description
// pointer (offset 5, the one relocation) is relative to the image and becomes absolute when the
// loader adds the load segment.
//
// On the simulated machine the C++ procedures run in place of machine code: a far call to an
// entry offset runs the entry (frame/far_call.h). The bytes at each entry offset are the far
// return with which that entry ends, so the code area still reads as what the entries do with the
// stack.
#pragma once

#include <array>
#include <cstdint>

#include "pc98gfx/entries.h"

namespace pc98::frame {

inline constexpr uint16_t kNoticeOffset = 0x0007;
inline constexpr uint16_t kNoticeBytes = 80;
inline constexpr uint16_t kReturnStubsOffset = 0x0057;
inline constexpr uint16_t kEntryTableOffset = 0x0073;
// init_driver's code follows the EntryTable's word per entry: 0xDB with 52 entries. The linker
// script of the real image and the DOS host program take it from here (target/gen_layout.cpp).
inline constexpr uint16_t kInitDriverOffset = uint16_t(kEntryTableOffset + 2 * kEntryCount);
inline constexpr uint16_t kDescriptionPointerOffset = 0x0003;
inline constexpr uint16_t kRelocations[] = {0x0005}; // segment word of the description pointer

// Paragraphs from the start of the code to the start of the data.
inline constexpr uint16_t kCodeParagraphs = 863;
// Data offset of the last byte of the data segment.
inline constexpr uint16_t kDataLastOffset = 0x1480;
inline constexpr uint32_t kImageBytes = uint32_t(kCodeParagraphs) * 16 + kDataLastOffset + 1;
// The size init_driver reports: code paragraphs, plus the last data offset in whole paragraphs,
// plus 2.
inline constexpr uint16_t kDriverParagraphs = kCodeParagraphs + kDataLastOffset / 16 + 2;
static_assert(kImageBytes == 19057 && kDriverParagraphs == 1193);
static_assert(uint32_t(kDriverParagraphs) * 16 >= kImageBytes);

// The layout numbers the code uses. The real 16-bit image (target/) has a layout of its own; its
// link supplies the two numbers as absolute symbols.
#if defined(PC98_REAL_MODE)
extern "C" char pc98_code_paragraphs[], pc98_driver_paragraphs[];
inline uint16_t code_paragraphs() {
    return uint16_t(reinterpret_cast<uintptr_t>(pc98_code_paragraphs));
}
inline uint16_t driver_paragraphs() {
    return uint16_t(reinterpret_cast<uintptr_t>(pc98_driver_paragraphs));
}
#else
inline constexpr uint16_t code_paragraphs() {
    return kCodeParagraphs;
}
inline constexpr uint16_t driver_paragraphs() {
    return kDriverParagraphs;
}
#endif

// Offsets of the entries within the code segment, one per EntryTable word.
inline constexpr std::array<uint16_t, kEntryCount> kEntryOffsets = [] {
    std::array<uint16_t, kEntryCount> t{};
    for (int i = 0; i < kEntryCount; ++i)
        t[i] = uint16_t(0x0100 + 0x10 * i);
    return t;
}();

// The driver's constant data, at these offsets of its data segment.
inline constexpr char kDescriptionText[] = "NEC 9801 Graphics  640x400  16 Color";
inline constexpr char kVersionText[] = "   V4.02   12-FEB-91\r\n";
inline constexpr std::array<uint8_t, 8> kGraphicsBiosBlock = {0x01, 0x00, 0x03, 0x00,
                                                              0x67, 0x45, 0x23, 0x01};
inline constexpr uint16_t kDescriptionOffset = 0x0010;
inline constexpr uint16_t kVersionOffset = 0x0040;
inline constexpr uint16_t kGraphicsBiosBlockOffset = 0x0060;
static_assert(sizeof(kDescriptionText) == 37 && sizeof(kVersionText) == 23);
static_assert(kDescriptionOffset + sizeof(kDescriptionText) <= kVersionOffset);
static_assert(kVersionOffset + sizeof(kVersionText) <= kGraphicsBiosBlockOffset);

// The notice init_driver prints: 77 printable characters, CR, LF, '$'.
inline constexpr char kNoticeText[] =
    "pc98gfx display driver for the PC-9801 graphics screen: 640 x 400, 16 colours\r\n$";
static_assert(sizeof(kNoticeText) - 1 == kNoticeBytes);

extern const std::array<uint8_t, kImageBytes> kDriverImage;

// Binds `st` to an image loaded at `code_segment`: the code and data segments the entries use.
inline void bind_image(DriverState& st, uint16_t code_segment) {
    st.code_segment = code_segment;
    st.data_segment = uint16_t(code_segment + code_paragraphs());
}

// A far pointer to `offset` of the driver's data segment.
inline FarPtr data_address(const DriverState& st, uint16_t offset) {
    return {offset, st.data_segment};
}

} // namespace pc98::frame
