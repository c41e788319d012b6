// The bytes of the driver image, built at compile time from the layout of frame/image.h.
#include "frame/image.h"

namespace pc98::frame {

namespace {

constexpr void put16(std::array<uint8_t, kImageBytes>& im, uint32_t at, uint16_t v) {
    im[at] = uint8_t(v);
    im[at + 1] = uint8_t(v >> 8);
}

// A far return that removes `bytes` argument bytes: CB, or CA and the count.
constexpr uint32_t put_far_return(std::array<uint8_t, kImageBytes>& im, uint32_t at,
                                  uint16_t bytes) {
    if (bytes == 0) {
        im[at] = 0xCB;
        return at + 1;
    }
    im[at] = 0xCA;
    put16(im, at + 1, bytes);
    return at + 3;
}

constexpr std::array<uint8_t, kImageBytes> build_image() {
    std::array<uint8_t, kImageBytes> im{};
    constexpr uint32_t data = uint32_t(kCodeParagraphs) * 16;

    // Near jump to init_driver: the displacement counts from the end of the 3-byte instruction.
    im[0] = 0xE9;
    put16(im, 1, uint16_t(kInitDriverOffset - 3));
    // Far pointer to the description text; the segment word is relative to the image.
    put16(im, kDescriptionPointerOffset, kDescriptionOffset);
    put16(im, kDescriptionPointerOffset + 2, kCodeParagraphs);
    for (uint16_t i = 0; i < kNoticeBytes; ++i)
        im[kNoticeOffset + i] = uint8_t(kNoticeText[i]);
    uint32_t at = kReturnStubsOffset;
    for (uint16_t n = 0; n <= 18; n = uint16_t(n + 2))
        at = put_far_return(im, at, n);
    for (int i = 0; i < kEntryCount; ++i)
        put16(im, kEntryTableOffset + 2 * uint32_t(i), kEntryOffsets[i]);

    // The code area: the far return of init_driver and of each entry.
    put_far_return(im, kInitDriverOffset, 4);
#define PC98_IMAGE_RETURN(num, name, bytes, result, kinds, names, contract, params)                \
    put_far_return(im, kEntryOffsets[num], bytes);
    PC98_ENTRY_LIST(PC98_IMAGE_RETURN)
#undef PC98_IMAGE_RETURN

    // The data.
    for (uint32_t i = 0; i < sizeof(kDescriptionText); ++i)
        im[data + kDescriptionOffset + i] = uint8_t(kDescriptionText[i]);
    for (uint32_t i = 0; i < sizeof(kVersionText); ++i)
        im[data + kVersionOffset + i] = uint8_t(kVersionText[i]);
    for (uint32_t i = 0; i < kGraphicsBiosBlock.size(); ++i)
        im[data + kGraphicsBiosBlockOffset + i] = kGraphicsBiosBlock[i];
    return im;
}

} // namespace

constexpr std::array<uint8_t, kImageBytes> kDriverImageBytes = build_image();
static_assert(kDriverImageBytes[0] == 0xE9 &&
              (kDriverImageBytes[1] | kDriverImageBytes[2] << 8) + 3 == kInitDriverOffset);
static_assert(kDriverImageBytes[0x57] == 0xCB && kDriverImageBytes[0x58] == 0xCA &&
              kDriverImageBytes[0x70] == 0xCA && kDriverImageBytes[0x71] == 18);
static_assert(kDriverImageBytes[kNoticeOffset + 77] == '\r' &&
              kDriverImageBytes[kNoticeOffset + 79] == '$');
static_assert(kEntryOffsets[kEntryCount - 1] + 3 <= uint32_t(kCodeParagraphs) * 16);

const std::array<uint8_t, kImageBytes> kDriverImage = kDriverImageBytes;

} // namespace pc98::frame
