// The screen as a PNG through libpng, in memory: encode_png and decode_png of host/outputs.h.
// Kept apart from the state JSON so that a build without libpng (the browser playground) can
// still use the rest of the outputs.
#include "host/outputs.h"

#include <csetjmp>
#include <cstring>

#include <png.h>

namespace pc98::host {

namespace {

// Turns the eight-colour screen planes into an indexed PNG and turns a PNG back into one colour
// number per pixel. libpng does the coding and calls back into the small functions here, which
// append to or read from vectors, so no file is opened. An error inside libpng goes through
// png_fail, which fills the caller's message buffer and jumps to the setjmp branch of encode_png
// or decode_png; that branch frees the libpng structs and returns false.
void png_append(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}
void png_no_flush(png_structp) {}

// Borrows the caller's vector. pos stays at or below in->size(), which keeps the subtraction in
// png_take from wrapping.
struct PngReadCursor {
    const std::vector<uint8_t>* in;
    size_t pos;
};
void png_take(png_structp png, png_bytep data, png_size_t length) {
    auto* c = static_cast<PngReadCursor*>(png_get_io_ptr(png));
    // png_error does not return, so the copy below runs only when enough bytes are left.
    if (c->in->size() - c->pos < length) png_error(png, "truncated PNG data");
    std::memcpy(data, c->in->data() + c->pos, length);
    c->pos += length;
}

// libpng reports errors by longjmp; its message is kept here for the caller.
void png_fail(png_structp png, png_const_charp message) {
    // The buffer must hold 200 bytes, as `message` does in both callers. strncpy leaves a long
    // text unterminated, hence the explicit zero at index 199.
    auto* msg = static_cast<char*>(png_get_error_ptr(png));
    std::strncpy(msg, message, 199);
    msg[199] = 0;
    png_longjmp(png, 1);
}
// Warnings are dropped on purpose: with a null handler libpng would print them to standard error.
void png_warn(png_structp, png_const_charp) {}

} // namespace

bool encode_png(const uint8_t* planes, std::vector<uint8_t>& out, std::string& error,
                unsigned scale) {
    // Checked before anything else: x / scale below would divide by zero for 0. A refusal here
    // leaves `out` untouched.
    if (scale < 1 || scale > kMaxScale) {
        error = "scale " + std::to_string(scale) + " outside 1.." + std::to_string(kMaxScale);
        return false;
    }
    // Four bits per pixel into the palette of the eight hardware colours, two pixels a byte.
    const unsigned W = ScreenWidth * scale, H = (ScreenMaxY + 1) * scale, row_bytes = (W + 1) / 2;
    // The zero fill matters, since each pixel is ORed into its half of the byte. At scale 2 the
    // 640 x 400 screen gives 800 rows of 640 bytes.
    std::vector<uint8_t> rows(size_t(row_bytes) * H);
    for (unsigned y = 0; y < H; ++y) {
        uint8_t* row = &rows[size_t(y) * row_bytes];
        for (unsigned x = 0; x < W; ++x) {
            const unsigned c = pixel_colour(planes, x / scale, y / scale);
            // PNG puts the left pixel in the high four bits: colours 5 and 3 side by side become
            // 0x53.
            row[x / 2] = uint8_t(row[x / 2] | (x % 2 ? c : c << 4));
        }
    }
    // libpng takes the picture as row pointers into `rows`, so both vectors must outlive
    // png_write_png.
    std::vector<png_bytep> row_ptrs(H);
    for (unsigned y = 0; y < H; ++y)
        row_ptrs[y] = &rows[size_t(y) * row_bytes];
    png_color palette[kHardwareColours];
    for (unsigned c = 0; c < kHardwareColours; ++c) {
        const Rgb rgb = hardware_rgb(c);
        palette[c] = {rgb.r, rgb.g, rgb.b};
    }
    // From here on `out` may hold part of a PNG after a failure; its bytes count only when true is
    // returned.
    out.clear();

    char message[200] = "";
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, message, png_fail, png_warn);
    if (!png) {
        error = "cannot start the PNG encoder";
        return false;
    }
    png_infop info = png_create_info_struct(png);
    // A later libpng error comes back to this test with a nonzero value. The vectors were built
    // before it, so the jump skips no destructor and the return frees them.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        error = std::string("PNG encoding failed: ") + message;
        return false;
    }
    // &out is what png_append gets back from png_get_io_ptr.
    png_set_write_fn(png, &out, png_append, png_no_flush);
    png_set_IHDR(png, info, W, H, 4, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, palette, int(kHardwareColours));
    png_set_rows(png, info, row_ptrs.data());
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool decode_png(const std::vector<uint8_t>& in, std::vector<uint8_t>& colours, std::string& error) {
    char message[200] = "";
    PngReadCursor cursor{&in, 0};
    colours.clear();
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, message, png_fail, png_warn);
    if (!png) {
        error = "cannot start the PNG decoder";
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        error = std::string("PNG decoding failed: ") + message;
        return false;
    }
    png_set_read_fn(png, &cursor, png_take);
    // The transforms bring palette pictures to three 8-bit channels without alpha. Greyscale stays
    // at one channel and is refused below.
    png_read_png(png, info,
                 PNG_TRANSFORM_STRIP_16 | PNG_TRANSFORM_EXPAND | PNG_TRANSFORM_STRIP_ALPHA,
                 nullptr);
    png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
    int channels = png_get_channels(png, info);
    png_bytepp row_ptrs = png_get_rows(png, info);
    bool ok = channels == 3;
    if (ok) {
        colours.resize(size_t(w) * h);
        for (png_uint_32 y = 0; y < h; ++y)
            for (png_uint_32 x = 0; x < w; ++x) {
                const png_byte* p = row_ptrs[y] + size_t(x) * 3;
                // Any nonzero channel counts as full intensity: red 255, green 0, blue 255 gives 2
                // | 1 = 3.
                colours[size_t(y) * w + x] =
                    uint8_t((p[2] ? 1 : 0) | (p[0] ? 2 : 0) | (p[1] ? 4 : 0));
            }
    }
    // The rows belong to `info` and go with it, so the pixels must have been copied by now.
    png_destroy_read_struct(&png, &info, nullptr);
    if (!ok) error = "PNG is not RGB";
    return ok;
}

} // namespace pc98::host
