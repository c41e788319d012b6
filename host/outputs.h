// The files the host tool writes: the screen as a PNG, the raw planes, and the driver state as
// JSON. All of them are built in memory, so that the caller decides where the bytes go.
//
//   std::vector<uint8_t> png;
//   std::string err;
//   if (!pc98::host::encode_png(planes.data(), png, err)) ...
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pc98gfx/driver_state.h"

namespace pc98::host {

inline constexpr uint32_t kPlaneFileBytes = 3u * kPlaneBytes; // blue, red, green

// The RGB value of a hardware colour 0..7: bit 0 blue, bit 1 red, bit 2 green, full intensity.
struct Rgb {
    uint8_t r, g, b;
};
constexpr Rgb hardware_rgb(unsigned colour) {
    return {uint8_t(colour & 2 ? 255 : 0), uint8_t(colour & 4 ? 255 : 0),
            uint8_t(colour & 1 ? 255 : 0)};
}

// The hardware colour of screen pixel (x, y) in a plane dump of kPlaneFileBytes bytes.
inline unsigned pixel_colour(const uint8_t* planes, unsigned x, unsigned y) {
    unsigned byte = y * kPlaneRowBytes + x / 8, bit = 7 - x % 8;
    return (planes[byte] >> bit & 1) | (planes[kPlaneBytes + byte] >> bit & 1) << 1 |
           (planes[2 * kPlaneBytes + byte] >> bit & 1) << 2;
}

inline constexpr unsigned kHardwareColours = 8;
// The largest --scale: each screen pixel drawn as a square of up to this many pixels a side.
inline constexpr unsigned kMaxScale = 8;

// Encodes the 640 x 400 screen of a plane dump into `out` as a PNG indexed into the eight
// hardware colours (four bits a pixel), each screen pixel a `scale` x `scale` square.
bool encode_png(const uint8_t* planes, std::vector<uint8_t>& out, std::string& error,
                unsigned scale = 1);

// Decodes a PNG written by encode_png (or any PNG in the hardware colours) back into hardware
// colours, one byte per pixel, row-major. For tests and tools that compare pictures by pixels.
bool decode_png(const std::vector<uint8_t>& png, std::vector<uint8_t>& colours, std::string& error);

// The driver state as the JSON object of the --state file, ending in a newline.
std::string state_json(const DriverState& st);

} // namespace pc98::host
