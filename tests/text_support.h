// Helpers for the text and bitmap tests: host data in simulated memory, a plane image drawn by a
// plain pixel-by-pixel reference, and comparisons that print the first difference as ASCII art.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cursor_support.h"
#include "pc98gfx/entries.h"
#include "text/bitmap_font.h"

namespace pc98::testing {

// A picture of the three visible planes, one byte per pixel per plane (0 or 1).
struct Picture {
    std::vector<uint8_t> px = std::vector<uint8_t>(3 * 640 * 400);
    uint8_t& at(unsigned k, int x, int y) {
        return px[(k * 400 + unsigned(y)) * 640 + unsigned(x)];
    }
    uint8_t at(unsigned k, int x, int y) const {
        return px[(k * 400 + unsigned(y)) * 640 + unsigned(x)];
    }
    // Toggles (xor) or sets (or) pixel (x, y) in the planes of `planes`.
    void put(uint8_t planes, int x, int y, bool xor_mode = false) {
        for (unsigned k = 0; k < 3; ++k)
            if (planes & (1u << k)) {
                uint8_t& p = at(k, x, y);
                p = xor_mode ? uint8_t(p ^ 1) : uint8_t(1);
            }
    }
};

class TextFixture : public ScreenFixture {
  protected:
    static constexpr FarPtr kHost{0x0100, 0x2000}; // where the tests put host data

    // Writes bytes to host memory at `at` (the offset wrapping within the segment).
    FarPtr host(const std::vector<uint8_t>& bytes, FarPtr at = kHost) {
        for (size_t i = 0; i < bytes.size(); ++i)
            memory[linear(far_add(at, uint16_t(i)))] = bytes[i];
        return at;
    }
    // A length-prefixed text in host memory.
    FarPtr pstr(const std::string& s, FarPtr at = kHost) {
        std::vector<uint8_t> b{uint8_t(s.size())};
        b.insert(b.end(), s.begin(), s.end());
        return host(b, at);
    }
    // A C string (with its NUL) in host memory.
    FarPtr cstr(const std::string& s, FarPtr at = kHost) {
        std::vector<uint8_t> b(s.begin(), s.end());
        b.push_back(0);
        return host(b, at);
    }

    // Sets the zoom factor through set_zoom, with a ScaleTable block of 32767 entries at 6000:0.
    void zoom_to(uint16_t z) {
        st.ScaleTable = 0x6000;
        st.scale_table_entries = 32767;
        st.ScaleTableZoom = 0xFFFF;
        set_zoom(st, z);
    }

    Picture screen() {
        Picture p;
        for (unsigned k = 0; k < 3; ++k)
            for (int y = 0; y < 400; ++y)
                for (int x = 0; x < 640; ++x)
                    p.at(k, x, y) = uint8_t(pixel(k, x, y));
        return p;
    }
    std::vector<uint8_t> planes_copy() {
        std::vector<uint8_t> v;
        for (unsigned k = 0; k < 3; ++k)
            v.insert(v.end(), plane_bytes(k), plane_bytes(k) + 32000);
        return v;
    }
    void clear_planes() {
        for (unsigned k = 0; k < 3; ++k)
            for (unsigned i = 0; i < 32768; ++i)
                plane_bytes(k)[i] = 0;
    }
    int count_set() {
        int n = 0;
        for (unsigned k = 0; k < 3; ++k)
            n += int(set_pixels(k).size());
        return n;
    }

    // The reference cell: glyph bits one pixel at a time, overline on row sy - 9.
    static void reference_cell(Picture& p, uint8_t planes, uint8_t code, int sx, int sy,
                               bool xor_mode = false) {
        const unsigned g = code & 0x7F;
        if (g < 0x20) return;
        for (int k = 0; k < 8; ++k)
            for (int b = 0; b < 8; ++b)
                if (text::BitmapFont8x8[(g - 0x20) * 8 + k] & (0x80 >> b))
                    p.put(planes, sx + b, sy - k, xor_mode);
        if ((code & 0x80) && sy >= 9) // an overline above screen row 0 is dropped
            for (int b = 0; b < 8; ++b)
                p.put(planes, sx + b, sy - 9, xor_mode);
    }
    static void reference_text(Picture& p, uint8_t planes, const std::string& s, int sx, int sy) {
        for (size_t i = 0; i < s.size(); ++i)
            reference_cell(p, planes, uint8_t(s[i]), sx + 8 * int(i), sy);
    }
};

// Empty when the two pictures agree; otherwise the first difference with the region around it as
// ASCII art (expected on the left, actual on the right; '#' set, '.' clear).
inline std::string picture_diff(const Picture& expected, const Picture& actual) {
    for (unsigned k = 0; k < 3; ++k)
        for (int y = 0; y < 400; ++y)
            for (int x = 0; x < 640; ++x) {
                if (expected.at(k, x, y) == actual.at(k, x, y)) continue;
                std::string s = "plane " + std::to_string(k) + " differs first at (" +
                                std::to_string(x) + ", " + std::to_string(y) + ")\n";
                const int x0 = x < 12 ? 0 : x - 12, y0 = y < 6 ? 0 : y - 6;
                for (int yy = y0; yy < y0 + 14 && yy < 400; ++yy) {
                    for (int xx = x0; xx < x0 + 28 && xx < 640; ++xx)
                        s += expected.at(k, xx, yy) ? '#' : '.';
                    s += "   ";
                    for (int xx = x0; xx < x0 + 28 && xx < 640; ++xx)
                        s += actual.at(k, xx, yy) ? '#' : '.';
                    s += '\n';
                }
                return s;
            }
    return {};
}

} // namespace pc98::testing
