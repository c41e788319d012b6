// The animation of a run: its GIF through giflib and its frames as PNGs. See trace.h. A build
// without giflib (PC98_HAVE_GIF unset) keeps the frames and refuses the GIF with a message.
#include <algorithm>
#include <cstdio>
#include <cstring>

#ifdef PC98_HAVE_GIF
#include <gif_lib.h>
#endif

#include "host/trace.h"

namespace pc98::host {

namespace {

// ScreenMaxY is the last row, not a count, so one is added. Loops run y < kScreenHeight, and an
// inclusive rectangle ends at kScreenHeight - 1.
constexpr unsigned kScreenHeight = ScreenMaxY + 1;

// Decodes the dump to one colour byte per pixel, with pixel (x, y) at y * ScreenWidth + x.
// after_call and put_pending index colours_ by the same formula.
void screen_colours(const std::vector<uint8_t>& dump, std::vector<uint8_t>& colours) {
    colours.resize(size_t(ScreenWidth) * kScreenHeight);
    for (unsigned y = 0; y < kScreenHeight; ++y)
        for (unsigned x = 0; x < ScreenWidth; ++x)
            colours[size_t(y) * ScreenWidth + x] = uint8_t(pixel_colour(dump.data(), x, y));
}

#ifdef PC98_HAVE_GIF
// giflib's write callback. UserData is the vector handed to EGifOpen in begin, so the encoded file
// grows in memory; returning length tells giflib that the whole block was taken.
int gif_append(GifFileType* gif, const GifByteType* data, int length) {
    auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
    out->insert(out->end(), data, data + length);
    return length;
}
#endif

} // namespace

#ifdef PC98_HAVE_GIF
// Closes an encoder that finish_gif did not; finish_gif clears encoder_ so that it is not closed
// twice. The close may still write to gif_, which outlives this body. giflib holds the address of
// gif_, so the object must stay in place while the encoder is open.
Animation::~Animation() {
    if (encoder_) EGifCloseFile(static_cast<GifFileType*>(encoder_), nullptr);
}
#else
Animation::~Animation() = default;
#endif

// Takes the starting screen as the base that after_call compares with, so it must run before the
// first after_call.
void Animation::begin(const uint8_t* const planes[3]) {
    gather_planes(planes, dump_);
    screen_colours(dump_, colours_);
#ifndef PC98_HAVE_GIF
    // The message makes finish_gif fail later; picture checks frames_error_ separately, so the PNG
    // frames go on.
    if (o_.gif) gif_error_ = "this build of the tool has no GIF encoder (giflib was not found)";
#else
    if (o_.gif) {
        int err = 0;
        GifFileType* g = EGifOpen(&gif_, gif_append, &err);
        if (!g) {
            gif_error_ = GifErrorString(err);
        } else {
            encoder_ = g;
            EGifSetGifVersion(g, true);
            // The bytes of colours_ go into the GIF as palette indices unchanged, so entry c has
            // to be hardware colour c.
            GifColorType colours[kHardwareColours];
            for (unsigned c = 0; c < kHardwareColours; ++c) {
                const Rgb rgb = hardware_rgb(c);
                colours[c] = {rgb.r, rgb.g, rgb.b};
            }
            // EGifPutScreenDesc copies the map, so it can be freed straight after.
            ColorMapObject* map = GifMakeMapObject(int(kHardwareColours), colours);
            static const GifByteType kLoop[] = {1, 0, 0}; // loop for ever
            bool ok = map && EGifPutScreenDesc(g, int(ScreenWidth * o_.scale),
                                               int(kScreenHeight * o_.scale), 3, 0, map) == GIF_OK;
            GifFreeMapObject(map);
            ok = ok && EGifPutExtensionLeader(g, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
                 EGifPutExtensionBlock(g, 11, "NETSCAPE2.0") == GIF_OK &&
                 EGifPutExtensionBlock(g, 3, kLoop) == GIF_OK &&
                 EGifPutExtensionTrailer(g) == GIF_OK;
            if (!ok) gif_error_ = GifErrorString(g->Error);
        }
    }
#endif
    picture(0, {0, 0, ScreenWidth - 1, kScreenHeight - 1});
}

void Animation::after_call(const CallRecord& rec) {
    // Only the rows whose plane bytes moved are looked at again: most calls change few rows, and
    // many none at all.
    constexpr unsigned kRowBytes = ScreenWidth / 8;
    changed_rows_.clear();
    next_.clear();
    // Starts inverted, so the first changed row replaces all four bounds. Rows come in rising
    // order, which is why y1 is simply the latest y.
    Rect r{ScreenWidth, kScreenHeight, 0, 0};
    for (unsigned y = 0; y < kScreenHeight; ++y) {
        const size_t at = size_t(y) * kRowBytes;
        bool same = true;
        for (unsigned k = 0; k < 3 && same; ++k)
            same = std::memcmp(dump_.data() + k * kPlaneBytes + at, rec.planes[k] + at,
                               kRowBytes) == 0;
        if (same) continue;
        for (unsigned k = 0; k < 3; ++k)
            std::memcpy(dump_.data() + k * kPlaneBytes + at, rec.planes[k] + at, kRowBytes);
        const size_t base = next_.size();
        // The resize may move the buffer, so b is taken after it. Changed rows lie packed in
        // next_, in the order of changed_rows_.
        next_.resize(base + ScreenWidth);
        uint8_t* b = &next_[base];
        for (unsigned x = 0; x < ScreenWidth; ++x)
            b[x] = uint8_t(pixel_colour(dump_.data(), x, y));
        const uint8_t* a = &colours_[size_t(y) * ScreenWidth];
        unsigned x0 = 0, x1 = ScreenWidth - 1;
        // These scans have no bound: they count on a changed plane byte changing at least one
        // pixel's colour. If only pixels 10 to 20 differ, x0 stops at 10 and x1 at 20.
        while (a[x0] == b[x0])
            ++x0;
        while (a[x1] == b[x1])
            --x1;
        r = {std::min(r.x0, x0), std::min(r.y0, y), std::max(r.x1, x1), y};
        changed_rows_.push_back(y);
    }
    if (changed_rows_.empty()) return;
    // The frame before this one is written while colours_ still holds its pixels.
    if (pending_ && gif_error_.empty()) put_pending(o_.delay_cs);
    for (size_t i = 0; i < changed_rows_.size(); ++i)
        std::memcpy(&colours_[size_t(changed_rows_[i]) * ScreenWidth], &next_[i * ScreenWidth],
                    ScreenWidth);
    picture(rec.call ? rec.call->line : 0, r);
}

// A frame: the PNG of the whole screen for the frames folder, and for the GIF the rectangle
// that changed, written when the next frame comes (or at the end, to stay longer).
void Animation::picture(uint32_t line, const Rect& r) {
    // A failed PNG leaves its message in frames_error_, which ends the frames but not the GIF. The
    // line number is padded to five digits so that names sort in script order.
    if (o_.frames && frames_error_.empty()) {
        Frame f;
        char name[32];
        std::snprintf(name, sizeof name, "line-%05u.png", unsigned(line));
        f.name = name;
        if (encode_png(dump_.data(), f.png, frames_error_, o_.scale))
            frames_.push_back(std::move(f));
    }
    // Only the rectangle is kept here; its pixels are read from colours_ when put_pending runs.
    if (!encoder_ || !gif_error_.empty()) return;
    pending_ = true;
    pending_rect_ = r;
}

#ifdef PC98_HAVE_GIF
bool Animation::put_pending(unsigned delay_cs) {
    auto* g = static_cast<GifFileType*>(encoder_);
    const Rect& r = pending_rect_;
    const unsigned s = o_.scale;
    GraphicsControlBlock gcb{};
    // The picture stays on screen after its delay, because the next frame covers only the
    // rectangle that changed.
    gcb.DisposalMode = DISPOSE_DO_NOT;
    gcb.DelayTime = int(delay_cs);
    gcb.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType ext[4];
    EGifGCBToExtension(&gcb, ext);
    // Both ends of the rectangle are included: x0 = 10 and x1 = 20 at scale 2 give a width of 22.
    const unsigned w = (r.x1 - r.x0 + 1) * s, h = (r.y1 - r.y0 + 1) * s;
    bool ok =
        EGifPutExtension(g, GRAPHICS_EXT_FUNC_CODE, 4, ext) == GIF_OK &&
        EGifPutImageDesc(g, int(r.x0 * s), int(r.y0 * s), int(w), int(h), false, nullptr) == GIF_OK;
    // The pending frame's pixels are colours_ until the next frame replaces them.
    std::vector<GifPixelType> row(w);
    for (unsigned y = 0; ok && y < h; ++y) {
        // Dividing by the scale repeats source pixels: at scale 2, output rows 0 and 1 both read
        // screen row r.y0.
        const uint8_t* src = &colours_[size_t(r.y0 + y / s) * ScreenWidth];
        for (unsigned x = 0; x < w; ++x)
            row[x] = src[r.x0 + x / s];
        ok = EGifPutLine(g, row.data(), int(w)) == GIF_OK;
    }
    if (!ok) gif_error_ = GifErrorString(g->Error);
    pending_ = false;
    return ok;
}

bool Animation::finish_gif(std::vector<uint8_t>& out, std::string& error) {
    auto* g = static_cast<GifFileType*>(encoder_);
    // The last frame has no successor to trigger its writing, so it goes out here, with hold_cs as
    // its delay.
    if (g && gif_error_.empty() && pending_) put_pending(o_.hold_cs);
    if (g) {
        int err = 0;
        // Cleared before the close so that the destructor leaves the handle alone. The close
        // writes the GIF's end, so gif_ is complete only after it; an earlier error is kept over
        // one from the close.
        encoder_ = nullptr;
        if (EGifCloseFile(g, &err) != GIF_OK && gif_error_.empty())
            gif_error_ = GifErrorString(err);
    }
    if (!gif_error_.empty()) {
        error = "GIF encoding failed: " + gif_error_;
        return false;
    }
    out = std::move(gif_);
    return true;
}
#else
bool Animation::put_pending(unsigned) {
    pending_ = false;
    return false;
}

bool Animation::finish_gif(std::vector<uint8_t>&, std::string& error) {
    error = "GIF encoding failed: " + gif_error_;
    return false;
}
#endif

} // namespace pc98::host
