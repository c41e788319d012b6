// Cost per landed pixel: primitives that lie mostly off the screen (a clip window far larger
// than the screen, or a radius far larger than it) beside the same primitive on the screen.
// Each case is one call in OR mode, colour 1 (plane 0); what lands is counted once on a clear
// screen. A primitive whose work is bounded by what it draws costs about as much per landed
// pixel off the screen as on it.
#include "landed.h"

#include <bit>

#include "harness/session.h"
#include "pc98gfx/entries.h"

namespace pc98::bench {

namespace {

// The screen is the window (0, 0)-(639, 399); the wide window reaches 16,000 units past the
// screen on every side and maps logical (0, 0) to screen (0, 0).
struct View {
    int16_t xmin, ymin, xmax, ymax, ox, oy;
    uint16_t zoom = 1; // with a ScaleTable as large as a max_zoom of it gives
};
constexpr View kScreen = {0, 0, 639, 399, 0, 0};
constexpr View kWide = {-16000, -16000, 16639, 16399, -16000, -16000};
// At zoom 2: the screen, and a window reaching 16,000 units past it on every side.
constexpr View kZoom2 = {0, 0, 1279, 799, 0, 0, 2};
constexpr View kWideZoom2 = {-16000, -16000, 17279, 16799, -8000, -8000, 2};

struct Case {
    const char* primitive;
    View on_view, off_view;
    void (*on)(DriverState&);
    void (*off)(DriverState&);
};

const Case kCases[] = {
    {"filled circle, top rows of radius 8000", kScreen, kScreen,
     [](DriverState& st) { oval_abs(st, 320, 200, 60, 60, 1); },
     [](DriverState& st) { oval_abs(st, 320, 8394, 8000, 8000, 1); }},
    {"outline circle, arc of radius 2000", kScreen, kScreen,
     [](DriverState& st) { oval_abs(st, 320, 200, 190, 190, 0); },
     [](DriverState& st) { oval_abs(st, 320, 2190, 2000, 2000, 0); }},
    {"outline circle of radius 2000 around the screen", kScreen, kScreen,
     [](DriverState& st) { oval_abs(st, 320, 200, 190, 190, 0); },
     [](DriverState& st) { oval_abs(st, 320, 200, 2000, 2000, 0); }},
    {"horizontal line of 32,000 pixels", kScreen, kWide,
     [](DriverState& st) { line_abs(st, 0, 200, 639, 200); },
     [](DriverState& st) { line_abs(st, -15000, 200, 15999, 200); }},
    {"steep line of 32,000 rows", kScreen, kWide,
     [](DriverState& st) { line_abs(st, 300, 0, 340, 399); },
     [](DriverState& st) { line_abs(st, 20, -15000, 620, 15999); }},
    {"line 5,000 rows below the screen", kScreen, kWide,
     [](DriverState& st) { line_abs(st, 0, 200, 639, 200); },
     [](DriverState& st) { line_abs(st, 0, 5400, 639, 5400); }},
    {"wide line (width 9) of 32,000 pixels", kScreen, kWide,
     [](DriverState& st) { wide_line_abs(st, 0, 100, 639, 300, 9, 1); },
     [](DriverState& st) { wide_line_abs(st, -15000, -4800, 15639, 5200, 9, 1); }},
    {"wide arc (quarter, width 9) of radius 2000", kScreen, kScreen,
     [](DriverState& st) { wide_arc(st, 320, 200, 320, 100, 420, 200, 150, 9); },
     [](DriverState& st) { wide_arc(st, 320, 2190, 320, 2090, 420, 2190, 2000, 9); }},
    {"grid of step 8 over the wide window", kScreen, kWide,
     [](DriverState& st) { draw_grid(st, 8); }, [](DriverState& st) { draw_grid(st, 8); }},
    {"wide line (width 9), slope 1/1000 across 50 screens", kScreen, kWide,
     [](DriverState& st) { wide_line_abs(st, 0, 190, 639, 210, 9, 1); },
     [](DriverState& st) { wide_line_abs(st, -16000, 184, 16000, 216, 9, 1); }},
    {"wide line outline, slope 1/1000 across 50 screens", kScreen, kWide,
     [](DriverState& st) { wide_line_abs(st, 0, 190, 639, 210, 9, 0); },
     [](DriverState& st) { wide_line_abs(st, -16000, 184, 16000, 216, 9, 0); }},
    {"bold line, slope 1/1000 across 50 screens", kScreen, kWide,
     [](DriverState& st) { bold_line_abs(st, 0, 190, 639, 210); },
     [](DriverState& st) { bold_line_abs(st, -16000, 184, 16000, 216); }},
    {"wide arc (quarter), band 30,001 wide", kScreen, kScreen,
     [](DriverState& st) { wide_arc(st, 320, 200, 321, 0, 640, 201, 10, 181); },
     [](DriverState& st) { wide_arc(st, 320, 200, 321, -1000, 1320, 201, 10, 30001); }},
    {"outline circle at zoom 2, arc of radius 4000", kZoom2, kWideZoom2,
     [](DriverState& st) { oval_abs(st, 640, 400, 380, 380, 0); },
     [](DriverState& st) { oval_abs(st, 640, 4380, 4000, 4000, 0); }},
    {"filled 45-degree wide line, width 181 / 30,001", kScreen, kWide,
     [](DriverState& st) { wide_line_abs(st, 100, 0, 500, 400, 181, 1); },
     [](DriverState& st) { wide_line_abs(st, -15000, -15000, 15000, 15000, 30001, 1); }},
    {"filled 45-degree wide line at zoom 2, width 361 / 30,001", kZoom2, kWideZoom2,
     [](DriverState& st) { wide_line_abs(st, 200, 0, 1000, 800, 361, 1); },
     [](DriverState& st) { wide_line_abs(st, -15000, -15000, 15000, 15000, 30001, 1); }},
    {"filled circle at zoom 2, top rows of radius 8000", kZoom2, kWideZoom2,
     [](DriverState& st) { oval_abs(st, 640, 400, 60, 60, 1); },
     [](DriverState& st) { oval_abs(st, 640, 16790, 8000, 8000, 1); }},
};

class Screen : public LandedScreen {
  public:
    Screen(const Case& c, bool off) : c_(c), off_(off) {
        s_.init_driver(0xA55A);
        const FarPtr ws = s_.host_alloc(2), status = s_.host_alloc(1);
        const View& v = off ? c.off_view : c.on_view;
        open_display(s_.state(), ws, v.zoom, status);
        set_zoom(s_.state(), v.zoom);
        set_clip_window(s_.state(), v.xmin, v.ymin, v.xmax, v.ymax);
        set_origin(s_.state(), v.ox, v.oy);
        set_color(s_.state(), 1);
        set_or_mode(s_.state());
    }
    void draw() override { (off_ ? c_.off : c_.on)(s_.state()); }
    int64_t landed() const override {
        int64_t n = 0;
        for (int i = 0; i < kPlaneVisibleBytes; ++i)
            n += std::popcount(unsigned(s_.plane(0)[i]));
        return n;
    }

  private:
    sim::Session s_;
    const Case& c_;
    bool off_;
};

} // namespace

int landed_case_count() {
    return int(std::size(kCases));
}
const char* landed_case_name(int i) {
    return kCases[i].primitive;
}
std::unique_ptr<LandedScreen> make_landed_screen(int i, bool off) {
    return std::make_unique<Screen>(kCases[i], off);
}

} // namespace pc98::bench
