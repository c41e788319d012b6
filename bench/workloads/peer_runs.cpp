// The peers' side of the workloads: cairo on three CAIRO_FORMAT_A1 surfaces with
// CAIRO_ANTIALIAS_NONE (OVER for OR, XOR for XOR), pixman_image_fill_rectangles on three a1
// images.
//
// Coordinates are the driver's screen pixels. cairo draws a pixel whose centre lies inside the
// shape, so lines go from centre to centre with square caps, rectangles cover their corner pixels
// whole, and a circle of radius r has radius r + 0.5 around its centre pixel's centre. Glyphs are
// the driver's own 8 x 8 font, one A1 mask surface per glyph.
#include <cairo.h>
#include <pixman.h>

#include <cmath>
#include <cstring>

#include "text/bitmap_font.h"
#include "workloads.h"

namespace pc98::bench {

namespace {

// Draws each primitive once for every plane its colour selects, on that plane's own surface. The
// constructor sets the drawing state that stays fixed and builds the glyph masks, set_mode picks
// the operator, and run replays one workload through each_plane. Cairo empties the path after each
// stroke or fill, so no primitive carries over into the next. Nothing clears the surfaces between
// runs, so drawing adds up on them.
class CairoEngine : public Engine {
  public:
    explicit CairoEngine(const Workloads& w) : w_(w) {
        for (int k = 0; k < 3; ++k) {
            surface_[k] = cairo_image_surface_create(CAIRO_FORMAT_A1, kWidth, kHeight);
            cr_[k] = cairo_create(surface_[k]);
            // These settings live in the context and are made only here; run relies on them and
            // changes none of them.
            cairo_set_antialias(cr_[k], CAIRO_ANTIALIAS_NONE);
            // An A1 surface stores alpha alone, so only the final 1 counts: the source is fully
            // opaque.
            cairo_set_source_rgba(cr_[k], 0, 0, 0, 1);
            cairo_set_line_width(cr_[k], 1);
            cairo_set_line_cap(cr_[k], CAIRO_LINE_CAP_SQUARE);
        }
        // A1 pixels are packed in 32-bit words, the first pixel in the least significant bit on
        // a little-endian machine: each font byte (leftmost pixel in bit 7) is reversed.
        for (unsigned g = 0; g < text::kBitmapGlyphCount; ++g) {
            cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_A1, 8, 8);
            // Cairo wants a flush before its pixels are touched directly and a mark_dirty
            // afterwards, so both calls must stay around the writes below.
            cairo_surface_flush(s);
            uint8_t* data = cairo_image_surface_get_data(s);
            const int stride = cairo_image_surface_get_stride(s);
            const uint8_t* glyph = text::bitmap_glyph(g + text::kFirstBitmapGlyph);
            for (int k = 0; k < 8; ++k) {
                uint8_t b = glyph[k], rev = 0;
                // Bit i moves to bit 7 - i: 0x80, the leftmost pixel alone, becomes 0x01, and 0x06
                // becomes 0x60.
                for (int i = 0; i < 8; ++i)
                    rev = uint8_t(rev | (((b >> i) & 1) << (7 - i)));
                // A row is padded to the stride cairo chose, wider than the one byte used, so the
                // whole row is cleared before its first byte is set.
                std::memset(data + (7 - k) * stride, 0, size_t(stride));
                data[(7 - k) * stride] = rev; // glyph byte 0 is the bottom row
            }
            cairo_surface_mark_dirty(s);
            glyph_[g] = s;
        }
    }
    ~CairoEngine() override {
        for (cairo_surface_t* s : glyph_)
            cairo_surface_destroy(s);
        for (int k = 0; k < 3; ++k) {
            cairo_destroy(cr_[k]);
            cairo_surface_destroy(surface_[k]);
        }
    }
    std::string name() const override { return "cairo"; }
    bool supports(Work) const override { return true; }
    void set_mode(Mode m) override {
        // With an opaque source, OVER leaves a covered pixel set whatever it was, and XOR flips
        // it. The operator stays in force for later runs until the next call.
        for (cairo_t* cr : cr_)
            cairo_set_operator(cr, m == Mode::Or ? CAIRO_OPERATOR_OVER : CAIRO_OPERATOR_XOR);
    }
    void run(Work work) override {
        switch (work) {
        case Work::Lines:
            for (const Segment& s : w_.lines)
                each_plane(s.colour, [&](cairo_t* cr) {
                    cairo_move_to(cr, s.x1 + 0.5, s.y1 + 0.5);
                    cairo_line_to(cr, s.x2 + 0.5, s.y2 + 0.5);
                    cairo_stroke(cr);
                });
            break;
        case Work::Rects:
            for (const Segment& s : w_.rects)
                each_plane(s.colour, [&](cairo_t* cr) {
                    // Both corners belong to the rectangle, hence the + 1: x1 = 10 and x2 = 12
                    // give a width of 3. The corners must come ordered, as make_workloads leaves
                    // them.
                    cairo_rectangle(cr, s.x1, s.y1, s.x2 - s.x1 + 1, s.y2 - s.y1 + 1);
                    cairo_fill(cr);
                });
            break;
        case Work::FullFills:
            for (uint8_t c : w_.fills)
                each_plane(c, [&](cairo_t* cr) {
                    cairo_rectangle(cr, 0, 0, kWidth, kHeight);
                    cairo_fill(cr);
                });
            break;
        case Work::Circles:
            for (const Circle& c : w_.circles)
                each_plane(c.colour, [&](cairo_t* cr) {
                    // cairo_arc would join a line from any current point to the start of the arc;
                    // the fill that ended the previous primitive left none.
                    cairo_arc(cr, c.x + 0.5, c.y + 0.5, c.r + 0.5, 0, 2 * M_PI);
                    cairo_fill(cr);
                });
            break;
        case Work::Glyphs:
            for (const TextRun& t : w_.texts)
                each_plane(t.colour, [&](cairo_t* cr) {
                    // The masks are indexed from the first glyph of the font, as the constructor
                    // stored them. The cell's top row is 7 above the baseline, so y = 7 puts it on
                    // screen row 0.
                    for (int i = 0; i < kTextLength; ++i)
                        cairo_mask_surface(cr, glyph_[t.codes[i] - text::kFirstBitmapGlyph],
                                           t.x + 8 * i, t.y - 7);
                });
            break;
        case Work::Dots:
            for (const DotList& d : w_.dots)
                each_plane(d.colour, [&](cairo_t* cr) {
                    // The whole list gathers in one path, and the single fill after the loop draws
                    // it.
                    for (size_t k = 0; k < d.xy.size(); k += 2)
                        cairo_rectangle(cr, d.xy[k], d.xy[k + 1], 1, 1);
                    cairo_fill(cr);
                });
            break;
        case Work::OneDots:
            for (size_t i = 0; i < w_.one_dot_lists; ++i)
                each_plane(w_.dots[i].colour, [&](cairo_t* cr) {
                    const std::vector<int16_t>& xy = w_.dots[i].xy;
                    // Unlike Dots, each point gets a fill of its own, so the cost of a call is
                    // paid per dot.
                    for (size_t k = 0; k < xy.size(); k += 2) {
                        cairo_rectangle(cr, xy[k], xy[k + 1], 1, 1);
                        cairo_fill(cr);
                    }
                });
            break;
        }
        // Finishes any drawing still pending, so that it belongs to this run and not to a later
        // one.
        for (cairo_surface_t* s : surface_)
            cairo_surface_flush(s);
    }

  private:
    // Calls f with the context of each plane whose bit is set: a mask of 5 (binary 101) draws on
    // planes 0 and 2 and skips plane 1.
    template <class F> void each_plane(uint8_t colour, F&& f) {
        const uint8_t planes = planes_of(colour);
        for (int k = 0; k < 3; ++k)
            if (planes >> k & 1) f(cr_[k]);
    }
    // Held by reference: the workloads must outlive the engine.
    const Workloads& w_;
    cairo_surface_t* surface_[3];
    cairo_t* cr_[3];
    cairo_surface_t* glyph_[text::kBitmapGlyphCount];
};

// Fills rectangles straight into three one-bit images, one per plane. It takes part only in the
// two workloads made of rectangles, and shares the plane selection of planes_of with the cairo
// engine.
class PixmanEngine : public Engine {
  public:
    explicit PixmanEngine(const Workloads& w) : w_(w) {
        // Given no buffer, pixman allocates and clears the bits itself and frees them with the
        // image. The stride is in bytes and must be a multiple of 4; 640 / 8 = 80 is.
        for (pixman_image_t*& i : image_)
            i = pixman_image_create_bits(PIXMAN_a1, kWidth, kHeight, nullptr, kWidth / 8);
    }
    ~PixmanEngine() override {
        for (pixman_image_t* i : image_)
            pixman_image_unref(i);
    }
    std::string name() const override { return "pixman"; }
    bool supports(Work w) const override { return w == Work::Rects || w == Work::FullFills; }
    void set_mode(Mode m) override { op_ = m == Mode::Or ? PIXMAN_OP_OVER : PIXMAN_OP_XOR; }
    // Whatever is not Rects is drawn as full fills, so callers must ask supports first.
    void run(Work work) override {
        if (work == Work::Rects) {
            for (const Segment& s : w_.rects)
                fill(s.colour, {s.x1, s.y1, uint16_t(s.x2 - s.x1 + 1), uint16_t(s.y2 - s.y1 + 1)});
        } else {
            for (uint8_t c : w_.fills)
                fill(c, {0, 0, kWidth, kHeight});
        }
    }

  private:
    // The opaque colour makes OVER set the covered pixels and XOR flip them; only its alpha
    // reaches an a1 image.
    void fill(uint8_t colour, pixman_rectangle16_t r) {
        static const pixman_color_t kOpaque = {0, 0, 0, 0xFFFF};
        const uint8_t planes = planes_of(colour);
        for (int k = 0; k < 3; ++k)
            if (planes >> k & 1) pixman_image_fill_rectangles(op_, image_[k], &kOpaque, 1, &r);
    }
    const Workloads& w_;
    pixman_image_t* image_[3];
    pixman_op_t op_ = PIXMAN_OP_OVER;
};

} // namespace

std::unique_ptr<Engine> make_cairo_engine(const Workloads& w) {
    return std::make_unique<CairoEngine>(w);
}
std::unique_ptr<Engine> make_pixman_engine(const Workloads& w) {
    return std::make_unique<PixmanEngine>(w);
}

} // namespace pc98::bench
