// Draws a line through the library's two interfaces, the far call of a host and the typed entry,
// and checks the plane bytes it set. Exits 0 when both drew what they should.
#include <cstdio>

#include "harness/session.h"
#include "pc98gfx/entries.h"

using pc98::FarPtr;

namespace {

// Whether screen pixel (x, y) is set in any of the three planes: 80 bytes a row, the leftmost
// pixel in the top bit.
bool pixel_set(pc98::sim::Session& s, int x, int y) {
    bool set = false;
    for (uint16_t segment : pc98::kPlaneSegment)
        set |= (s.read8(FarPtr{uint16_t(y * 80 + x / 8), segment}) & (0x80 >> (x % 8))) != 0;
    return set;
}

} // namespace

int main() {
    pc98::sim::Session s;
    s.init_driver(0xA55B);
    const FarPtr work = s.host_alloc(2), status = s.host_alloc(1);
    const auto open = s.call(pc98::sim::Session::entry_number("open_display"), {work, 1, status});
    if (!open.ok) {
        std::fprintf(stderr, "open_display: %s\n", open.error().c_str());
        return 1;
    }

    // The whole screen as the clip window, shown unmoved: logical units are screen pixels.
    s.call(pc98::sim::Session::entry_number("set_clip_window"), {0, 0, 639, 399});
    s.call(pc98::sim::Session::entry_number("set_origin"), {0, 0});
    // Colour 2 with a far call, as a host makes it; a horizontal line from (10, 20).
    s.call(pc98::sim::Session::entry_number("set_color"), {2});
    s.call(pc98::sim::Session::entry_number("line_abs"), {10, 20, 30, 20});
    // Colour 4 through the typed entries on the same state; a vertical line.
    pc98::set_color(s.state(), 4);
    pc98::line_abs(s.state(), 50, 60, 50, 90);

    int faults = 0;
    const struct {
        int x, y;
        bool set;
    } checks[] = {
        {10, 20, true}, {30, 20, true}, {9, 20, false},  {31, 20, false}, {20, 21, false},
        {50, 60, true}, {50, 90, true}, {50, 59, false}, {50, 91, false}, {51, 75, false},
    };
    for (const auto& c : checks) {
        if (pixel_set(s, c.x, c.y) != c.set) {
            std::fprintf(stderr, "pixel (%d, %d) is %s\n", c.x, c.y, c.set ? "clear" : "set");
            ++faults;
        }
    }
    std::printf("consumer: %s\n", faults == 0 ? "both lines drawn" : "wrong pixels");
    return faults == 0 ? 0 : 1;
}
