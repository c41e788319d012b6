// The driver's side of the workloads: a host session with the display open, the clip window the
// whole screen and zoom factor 1, drawing through the typed entries or through the binary
// far-call path; and the host tool on a script of line_abs calls.
#include <string>

#include "harness/session.h"
#include "host/runner.h"
#include "host/script.h"
#include "pc98gfx/entries.h"
#include "workloads.h"

namespace pc98::bench {

namespace {

// Room for the 100 point lists (4000 bytes each), the points of the one-dot calls and the texts
// in the host's data area.
sim::SessionOptions roomy() {
    sim::SessionOptions o;
    o.host_data_paragraphs = 0x7A00;
    return o;
}

// A session ready to draw, with the texts and point lists of the workloads in host memory.
struct DriverScreen {
    sim::Session s{roomy()};
    std::vector<FarPtr> texts;  // length-prefixed texts, one per TextRun
    std::vector<FarPtr> dots;   // point lists: the first point, then offsets from it
    std::vector<FarPtr> single; // per W7 list, its points one after another, each absolute

    explicit DriverScreen(const Workloads& w) {
        s.init_driver(0xA55A);
        const FarPtr ws = s.host_alloc(2), status = s.host_alloc(1);
        open_display(s.state(), ws, 1, status);
        set_clip_window(s.state(), 0, 0, kWidth - 1, kHeight - 1);
        for (const TextRun& t : w.texts) {
            std::vector<uint8_t> bytes(1 + kTextLength, uint8_t(kTextLength));
            for (int i = 0; i < kTextLength; ++i)
                bytes[size_t(1 + i)] = t.codes[i];
            texts.push_back(s.host_bytes(bytes));
        }
        for (const DotList& d : w.dots) {
            std::vector<uint8_t> bytes;
            auto word = [&](int v) {
                bytes.push_back(uint8_t(v));
                bytes.push_back(uint8_t(unsigned(v) >> 8));
            };
            word(d.xy[0]), word(d.xy[1]);
            for (size_t k = 2; k < d.xy.size(); k += 2)
                word(d.xy[k] - d.xy[0]), word(d.xy[k + 1] - d.xy[1]);
            dots.push_back(s.host_bytes(bytes));
        }
        for (size_t i = 0; i < w.one_dot_lists; ++i) {
            std::vector<uint8_t> bytes;
            for (int16_t v : w.dots[i].xy) {
                bytes.push_back(uint8_t(v));
                bytes.push_back(uint8_t(uint16_t(v) >> 8));
            }
            single.push_back(s.host_bytes(bytes));
        }
    }
    std::vector<uint8_t> planes() const {
        std::vector<uint8_t> v;
        for (unsigned k = 0; k < 3; ++k)
            v.insert(v.end(), s.plane(k), s.plane(k) + kPlaneVisibleBytes);
        return v;
    }
};

class TypedEngine : public Engine {
  public:
    explicit TypedEngine(const Workloads& w) : w_(w), d_(w) {}
    std::string name() const override { return "driver"; }
    bool supports(Work) const override { return true; }
    void set_mode(Mode m) override {
        if (m == Mode::Or)
            set_or_mode(st());
        else
            set_xor_mode(st());
    }
    void run(Work work) override {
        switch (work) {
        case Work::Lines:
            for (size_t i = 0; i < w_.lines.size(); ++i)
                draw<Work::Lines>(i);
            break;
        case Work::Rects:
            for (size_t i = 0; i < w_.rects.size(); ++i)
                draw<Work::Rects>(i);
            break;
        case Work::FullFills:
            for (size_t i = 0; i < w_.fills.size(); ++i)
                draw<Work::FullFills>(i);
            break;
        case Work::Circles:
            for (size_t i = 0; i < w_.circles.size(); ++i)
                draw<Work::Circles>(i);
            break;
        case Work::Glyphs:
            for (size_t i = 0; i < w_.texts.size(); ++i)
                draw<Work::Glyphs>(i);
            break;
        case Work::Dots:
            for (size_t i = 0; i < w_.dots.size(); ++i)
                draw<Work::Dots>(i);
            break;
        case Work::OneDots:
            for (size_t i = 0; i < w_.one_dot_lists; ++i) {
                set_color(st(), w_.dots[i].colour);
                // The far pointer of each call stepped as a host would step it, in a local
                // (its points lie in one segment: the offset never wraps).
                DriverState& st = this->st();
                FarPtr at = d_.single[i];
                for (uint16_t k = 0; k < kDotsPerList; ++k, at.off = uint16_t(at.off + 4))
                    plot_points(st, 1, at);
            }
            break;
        }
    }
    void run_one(Work work, size_t i) override {
        switch (work) {
        case Work::Lines:
            return draw<Work::Lines>(i);
        case Work::Rects:
            return draw<Work::Rects>(i);
        case Work::FullFills:
            return draw<Work::FullFills>(i);
        case Work::Circles:
            return draw<Work::Circles>(i);
        case Work::Glyphs:
            return draw<Work::Glyphs>(i);
        case Work::Dots:
            return draw<Work::Dots>(i);
        case Work::OneDots:
            set_color(st(), w_.dots[i / kDotsPerList].colour);
            return one_dot(i / kDotsPerList, uint16_t(i % kDotsPerList));
        }
    }
    uint8_t* plane_memory(unsigned k) override { return pc98::plane(d_.s.platform(), k); }
    std::vector<uint8_t> planes() const override { return d_.planes(); }

  private:
    DriverState& st() { return d_.s.state(); }
    // Primitive i of the workload with its colour (W1 to W6).
    template <Work W> [[gnu::always_inline]] void draw(size_t i) {
        DriverState& st = this->st();
        if constexpr (W == Work::Lines) {
            const Segment& s = w_.lines[i];
            set_color(st, s.colour);
            line_abs(st, s.x1, s.y1, s.x2, s.y2);
        } else if constexpr (W == Work::Rects) {
            const Segment& s = w_.rects[i];
            set_color(st, s.colour);
            fill_rect(st, s.x1, s.y1, s.x2, s.y2);
        } else if constexpr (W == Work::FullFills) {
            set_color(st, w_.fills[i]);
            fill_rect(st, 0, 0, kWidth - 1, kHeight - 1);
        } else if constexpr (W == Work::Circles) {
            const Circle& c = w_.circles[i];
            set_color(st, c.colour);
            oval_abs(st, c.x, c.y, c.r, c.r, 1);
        } else if constexpr (W == Work::Glyphs) {
            set_color(st, w_.texts[i].colour);
            text_pstr_abs(st, d_.texts[i], w_.texts[i].x, w_.texts[i].y);
        } else {
            set_color(st, w_.dots[i].colour);
            plot_points(st, kDotsPerList, d_.dots[i]);
        }
    }
    // Dot k of W7 list i, in the colour already set.
    [[gnu::always_inline]] void one_dot(size_t i, uint16_t k) {
        plot_points(st(), 1, far_add(d_.single[i], uint16_t(4 * k)));
    }
    const Workloads& w_;
    DriverScreen d_;
};

// The same calls as the host makes them: arguments pushed on the host stack, a far call to the
// entry's offset, the driver popping its arguments. set_color goes the same way, so every
// primitive is two far calls.
class FarCallEngine : public Engine {
  public:
    explicit FarCallEngine(const Workloads& w) : w_(w), d_(w) {
        for (int e : {entry_id::set_color, entry_id::line_abs, entry_id::fill_rect,
                      entry_id::set_or_mode, entry_id::set_xor_mode})
            offset_[e] = d_.s.entry_offset(e);
    }
    std::string name() const override { return "far_call"; }
    bool supports(Work w) const override { return w == Work::Lines || w == Work::Rects; }
    void set_mode(Mode m) override {
        call(m == Mode::Or ? entry_id::set_or_mode : entry_id::set_xor_mode);
    }
    void run(Work work) override {
        const auto& list = work == Work::Lines ? w_.lines : w_.rects;
        const int entry = work == Work::Lines ? entry_id::line_abs : entry_id::fill_rect;
        for (const Segment& s : list) {
            d_.s.push(uint16_t(s.colour));
            call(entry_id::set_color);
            d_.s.push(uint16_t(s.x1)), d_.s.push(uint16_t(s.y1));
            d_.s.push(uint16_t(s.x2)), d_.s.push(uint16_t(s.y2));
            call(entry);
        }
    }

  private:
    void call(int entry) { d_.s.far_call(d_.s.code_segment(), offset_[entry]); }
    const Workloads& w_;
    DriverScreen d_;
    uint16_t offset_[kEntryCount] = {};
};

// Short lines (ends at most 16 pixels apart, within the screen), the kind of call whose cost
// shows the tool's own overhead most.
std::vector<Segment> tool_lines(int n) {
    Rng r{kSeed ^ 7};
    std::vector<Segment> v;
    v.reserve(size_t(n));
    auto near = [&](int c, int limit) {
        const int t = c + r.range(-16, 16);
        return int16_t(t < 0 ? 0 : t > limit ? limit : t);
    };
    for (int i = 0; i < n; ++i) {
        Segment s;
        s.x1 = int16_t(r.range(0, kWidth - 1)), s.y1 = int16_t(r.range(0, kHeight - 1));
        s.x2 = near(s.x1, kWidth - 1), s.y2 = near(s.y1, kHeight - 1);
        s.colour = 0;
        v.push_back(s);
    }
    return v;
}

class Tool : public ToolComparison {
  public:
    explicit Tool(int n) : lines_(tool_lines(n)) {
        text_ = "open_display @ 1 @\nset_clip_window 0 0 639 399\n";
        text_.reserve(size_t(n) * 24);
        for (const Segment& s : lines_)
            text_ += "line_abs " + std::to_string(s.x1) + " " + std::to_string(s.y1) + " " +
                     std::to_string(s.x2) + " " + std::to_string(s.y2) + "\n";
    }
    // As `pc98gfx run` does: the script's text parsed, then run.
    void run_tool() override {
        host::RunOutput out = host::run_script(text_, "lines.calls");
        sink_ += out.planes.size();
    }
    void run_typed() override {
        sim::Session s;
        s.init_driver(0xA55A);
        const FarPtr ws = s.host_alloc(2), status = s.host_alloc(1);
        open_display(s.state(), ws, 1, status);
        set_clip_window(s.state(), 0, 0, kWidth - 1, kHeight - 1);
        for (const Segment& l : lines_)
            line_abs(s.state(), l.x1, l.y1, l.x2, l.y2);
        sink_ += s.plane(0)[0];
    }

  private:
    std::vector<Segment> lines_;
    std::string text_;
    size_t sink_ = 0;
};

} // namespace

std::unique_ptr<Engine> make_driver_engine(const Workloads& w) {
    return std::make_unique<TypedEngine>(w);
}
std::unique_ptr<Engine> make_far_call_engine(const Workloads& w) {
    return std::make_unique<FarCallEngine>(w);
}
std::unique_ptr<ToolComparison> make_tool_comparison(int lines) {
    return std::make_unique<Tool>(lines);
}

} // namespace pc98::bench
