// The tight-loop contender: plain C++ loops, written for this benchmark, that do the same work as
// the driver on the same inputs and write the same pixels into three planes laid out as the
// driver's (80 bytes a row, the leftmost pixel in bit 7, 32 KiB from plane to plane). They know
// nothing of clip windows, origins or zoom factors beyond what the workloads use (the whole screen,
// zoom 1), which is the work the driver cannot skip.
//
// W1: Bresenham lines, one bit per pixel into each plane the colour selects; W4: the midpoint
//     stepper of the driver's filled circles, each span clipped to the screen and
//     written as masked 64-bit words; W5: the 8 x 8 glyphs, one or two bytes per row; W6 and W7:
//     one bit per dot. main.cpp checks before timing that the planes come out as the driver's do.
//
// The call contenders (W7 alone) make the loop's dot a procedure of its own, called once per dot
// with the point's address: "loop_call" calls it directly, "loop_writer" through a table of the
// mode's writers read on every call, as the driver reaches its writers. They show what a call
// per dot costs that does nothing but the loop's work, beside the driver's one-dot calls, which
// must also read the host's window, Origin and zoom.
#include <cstring>
#include <utility>

#include "text/bitmap_font.h"
#include "workloads.h"

namespace pc98::bench {

namespace {

constexpr int kStride = kWidth / 8;

struct Or {
    static void apply(uint8_t& b, uint8_t m) { b = uint8_t(b | m); }
    static void apply64(uint64_t& v, uint64_t m) { v |= m; }
};
struct Xor {
    static void apply(uint8_t& b, uint8_t m) { b = uint8_t(b ^ m); }
    static void apply64(uint64_t& v, uint64_t m) { v ^= m; }
};

// How the loop reaches W7's dots: inline, by a call of its own, or through the mode's writers.
enum class DotCalls { Inline, Direct, Writer };

class LoopEngine : public Engine {
  public:
    LoopEngine(const Workloads& w, Engine& driver, DotCalls calls = DotCalls::Inline)
        : w_(w), mem_(driver.plane_memory(0)), calls_(calls) {
        for (unsigned k = 0; k < 3; ++k)
            planes_[k] = mem_.plane(k);
    }
    std::string name() const override {
        return calls_ == DotCalls::Inline   ? "loop"
               : calls_ == DotCalls::Direct ? "loop_call"
                                            : "loop_writer";
    }
    bool supports(Work w) const override {
        if (calls_ != DotCalls::Inline) return w == Work::OneDots;
        return w == Work::Lines || w == Work::Circles || w == Work::Glyphs || w == Work::Dots ||
               w == Work::OneDots;
    }
    void set_mode(Mode m) override {
        mode_ = m;
        writers_ = m == Mode::Or ? &kOrDotWriters : &kXorDotWriters;
    }
    void run(Work work) override {
        if (mode_ == Mode::Or)
            run_t<Or>(work);
        else
            run_t<Xor>(work);
    }
    uint8_t* plane_memory(unsigned k) override { return planes_[k]; }
    std::vector<uint8_t> planes() const override { return mem_.visible(); }

  private:
    template <class Op> void run_t(Work work) {
        switch (work) {
        case Work::Lines:
            for (const Segment& s : w_.lines)
                line<Op>(s);
            break;
        case Work::Circles:
            for (const Circle& c : w_.circles)
                circle<Op>(c);
            break;
        case Work::Glyphs:
            for (const TextRun& t : w_.texts)
                text<Op>(t);
            break;
        case Work::Dots:
            for (const DotList& d : w_.dots)
                dots<Op>(planes_[0], planes_of(d.colour), d.xy.data(), kDotsPerList);
            break;
        case Work::OneDots:
            if (calls_ != DotCalls::Inline) return one_dot_calls<Op>();
            for (size_t i = 0; i < w_.one_dot_lists; ++i) {
                const DotList& d = w_.dots[i];
                const uint8_t planes = planes_of(d.colour);
                uint8_t* const base = planes_[0];
                for (int k = 0; k < kDotsPerList; ++k)
                    dots<Op>(base, planes, d.xy.data() + 2 * k, 1);
            }
            break;
        default:
            break;
        }
    }

    // A line with both ends on the screen, stepped along its longer axis from the end the driver
    // starts from (the left end of a line wider than tall, else the top end): the other
    // coordinate steps when the error term is above 0, so at an exact midpoint it stays. Each
    // pixel's bit is combined into its byte in every plane the colour selects.
    template <class Op> void line(const Segment& s) {
        const uint8_t planes = planes_of(s.colour);
        uint8_t* base[3];
        int n = 0;
        for (int k = 0; k < 3; ++k)
            if (planes >> k & 1) base[n++] = planes_[k];
        int x1 = s.x1, y1 = s.y1, x2 = s.x2, y2 = s.y2;
        const int dx = x2 > x1 ? x2 - x1 : x1 - x2, dy = y2 > y1 ? y2 - y1 : y1 - y2;
        auto plot = [&](int at, uint8_t bit) {
            for (int k = 0; k < n; ++k)
                Op::apply(base[k][at], bit);
        };
        if (dx >= dy) {
            if (x1 > x2) std::swap(x1, x2), std::swap(y1, y2);
            const int row_step = y2 >= y1 ? kStride : -kStride;
            int at = y1 * kStride + (x1 >> 3), e = 2 * dy - dx;
            uint8_t bit = uint8_t(0x80u >> (x1 & 7));
            for (int i = dx;; --i) {
                plot(at, bit);
                if (i == 0) break;
                bit = uint8_t(bit >> 1);
                if (bit == 0) bit = 0x80, ++at;
                if (e > 0) {
                    at += row_step;
                    e += 2 * dy - 2 * dx;
                } else {
                    e += 2 * dy;
                }
            }
        } else {
            if (y1 > y2) std::swap(x1, x2), std::swap(y1, y2);
            const bool right = x2 >= x1;
            int at = y1 * kStride + (x1 >> 3), e = 2 * dx - dy;
            uint8_t bit = uint8_t(0x80u >> (x1 & 7));
            for (int i = dy;; --i) {
                plot(at, bit);
                if (i == 0) break;
                at += kStride;
                if (e > 0) {
                    if (right) {
                        bit = uint8_t(bit >> 1);
                        if (bit == 0) bit = 0x80, ++at;
                    } else {
                        bit = uint8_t(bit << 1);
                        if (bit == 0) bit = 0x01, --at;
                    }
                    e += 2 * dx - 2 * dy;
                } else {
                    e += 2 * dx;
                }
            }
        }
    }

    // One span of row y from x1 to x2 (x1 <= x2), clipped to the screen, written as the
    // big-endian 64-bit words of the row it covers (a row is ten such words).
    template <class Op> void span(uint8_t planes, int x1, int x2, int y) {
        if (y < 0 || y >= kHeight || x2 < 0 || x1 >= kWidth) return;
        if (x1 < 0) x1 = 0;
        if (x2 >= kWidth) x2 = kWidth - 1;
        for (int c = x1 >> 6; c <= x2 >> 6; ++c) {
            const int lo = x1 > c * 64 ? x1 - c * 64 : 0;
            const int hi = x2 < c * 64 + 63 ? x2 - c * 64 : 63;
            const uint64_t mask =
                __builtin_bswap64((~uint64_t{0} >> lo) & (~uint64_t{0} << (63 - hi)));
            for (int k = 0; k < 3; ++k) {
                if (!(planes >> k & 1)) continue;
                uint8_t* at = planes_[k] + y * kStride + 8 * c;
                uint64_t v;
                std::memcpy(&v, at, 8);
                Op::apply64(v, mask);
                std::memcpy(at, &v, 8);
            }
        }
    }

    // The driver's circle: the midpoint stepper over one octant; each position (a, b) gives the
    // spans of half-width b at rows y +- a, and each diagonal step the spans of half-width a at
    // rows y +- b. Row y is drawn twice, as the driver's two spans per pair draw it.
    template <class Op> void circle(const Circle& c) {
        const uint8_t planes = planes_of(c.colour);
        auto pair = [&](int half, int t) {
            span<Op>(planes, c.x - half, c.x + half, c.y + t);
            span<Op>(planes, c.x - half, c.x + half, c.y - t);
        };
        int a = 0, b = c.r, d = 1 - c.r, east = 1, diagonal = 1 - 2 * c.r;
        pair(b, a);
        for (;;) {
            east += 2;
            if (d < 0) {
                diagonal += 2;
                d += east;
            } else {
                pair(a, b);
                diagonal += 4;
                d += diagonal;
                --b;
            }
            ++a;
            if (a < b) {
                pair(b, a);
            } else {
                if (a == b) pair(b, a);
                return;
            }
        }
    }

    // 20 glyphs side by side, the first cell's left edge at t.x, its bottom row (glyph byte 0)
    // at row t.y and its top row at t.y - 7.
    template <class Op> void text(const TextRun& t) {
        const uint8_t planes = planes_of(t.colour);
        const unsigned s = unsigned(t.x) & 7u;
        for (int k = 0; k < 3; ++k) {
            if (!(planes >> k & 1)) continue;
            uint8_t* base = planes_[k] + t.y * kStride + (t.x >> 3);
            for (int i = 0; i < kTextLength; ++i, ++base) {
                const uint8_t* glyph = text::bitmap_glyph(t.codes[i]);
                for (int r = 0; r < 8; ++r) {
                    uint8_t* p = base - r * kStride;
                    if (s == 0) {
                        Op::apply(p[0], glyph[r]);
                    } else {
                        Op::apply(p[0], uint8_t(glyph[r] >> s));
                        Op::apply(p[1], uint8_t(glyph[r] << (8 - s)));
                    }
                }
            }
        }
    }

    // n dots at absolute screen points, each tested against the screen; plane k at base +
    // k * kPlaneStride (a local, which the plane stores cannot change).
    template <class Op>
    static void dots(uint8_t* const base, uint8_t planes, const int16_t* xy, int n) {
        for (int i = 0; i < n; ++i) {
            const unsigned x = unsigned(xy[2 * i]), y = unsigned(xy[2 * i + 1]);
            if (x >= unsigned(kWidth) || y >= unsigned(kHeight)) continue;
            const unsigned at = y * kStride + (x >> 3);
            const uint8_t bit = uint8_t(0x80u >> (x & 7));
            for (int k = 0; k < 3; ++k)
                if (planes >> k & 1) Op::apply(base[k * kPlaneStride + at], bit);
        }
    }

    // W7 by the call contenders, in a procedure of its own, so that the loop's code above is
    // compiled as it is without them.
    template <class Op> [[gnu::noinline]] void one_dot_calls() {
        for (size_t i = 0; i < w_.one_dot_lists; ++i) {
            const DotList& d = w_.dots[i];
            const uint8_t planes = planes_of(d.colour);
            uint8_t* const base = planes_[0];
            if (calls_ == DotCalls::Direct)
                for (int k = 0; k < kDotsPerList; ++k)
                    one_dot<Op>(base, planes, d.xy.data() + 2 * k);
            else
                for (int k = 0; k < kDotsPerList; ++k)
                    writers_->dot(base, planes, d.xy.data() + 2 * k);
        }
    }

    // The dot at xy, a call of its own (the call contenders).
    template <class Op>
    [[gnu::noinline]] static void one_dot(uint8_t* const base, uint8_t planes, const int16_t* xy) {
        dots<Op>(base, planes, xy, 1);
    }

    // The writers of one mode, as the driver's table holds its own.
    struct DotWriters {
        void (*dot)(uint8_t* base, uint8_t planes, const int16_t* xy);
    };
    static constexpr DotWriters kOrDotWriters{&one_dot<Or>}, kXorDotWriters{&one_dot<Xor>};

    const Workloads& w_;
    PlaneMemory mem_;
    DotCalls calls_;
    const DotWriters* writers_ = &kOrDotWriters;
    uint8_t* planes_[3];
    Mode mode_ = Mode::Or;
};

} // namespace

std::unique_ptr<Engine> make_loop_engine(const Workloads& w, Engine& driver) {
    return std::make_unique<LoopEngine>(w, driver);
}

std::unique_ptr<Engine> make_call_engine(const Workloads& w, Engine& driver) {
    return std::make_unique<LoopEngine>(w, driver, DotCalls::Direct);
}

std::unique_ptr<Engine> make_writer_call_engine(const Workloads& w, Engine& driver) {
    return std::make_unique<LoopEngine>(w, driver, DotCalls::Writer);
}

} // namespace pc98::bench
