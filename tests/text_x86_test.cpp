// The real image's own forms of bitmap text and put_bitmap against the plain form: the same
// calls on the native engine with the fast paths off (the oracle) and on each x86 engine must
// leave the same planes, WorkBuffer, state and results. The inputs put glyph cells and bitmaps
// at every bit offset, cut them at every screen edge, draw them in both write modes into one,
// two and three planes, and take every orientation of put_bitmap.
// Skipped when the build has no real image or no emulated CPU.
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "harness/x86_engine.h"
#include "support/first_difference.h"
#include "support/plain_paths.h"
#include "support/state_text.h"

namespace pc98::sim {
namespace {

// Calls an entry by name and logs what it returned.
struct Caller {
    Session& s;
    std::ostringstream log;
    void operator()(std::string_view name, const std::vector<Arg>& args) {
        const CallResult r = s.call(Session::entry_number(name), args);
        log << name << ": " << (r.ok ? "ok" : r.error()) << " ax=" << r.ax << " dx=" << r.dx
            << "\n";
    }
};

std::string outputs(Session& s, const std::string& log) {
    std::ostringstream o;
    o << log << testing::state_text(s.state());
    const std::vector<uint8_t> wb = s.read(s.state().WorkBuffer, kWorkBufferBytes);
    o.write(reinterpret_cast<const char*>(wb.data()), std::streamsize(wb.size()));
    for (unsigned k = 0; k < 3; ++k)
        o.write(reinterpret_cast<const char*>(s.plane(k)), kPlaneBytes);
    return o.str();
}

// Colours 1, 3 and 7 select one, two and three planes.
constexpr int kColours[] = {1, 3, 7};
constexpr const char* kModes[] = {"set_or_mode", "set_xor_mode"};

using Play = std::function<void(Session&, Caller&)>;

struct Case {
    const char* name;
    Play play;
};

// A length-prefixed text of n codes spread over 0x00 to 0xFF (codes below 0x20 draw nothing,
// bit 7 adds the overline).
std::vector<uint8_t> text_of(uint8_t first, uint8_t n) {
    std::vector<uint8_t> t{n};
    for (uint8_t i = 0; i < n; ++i)
        t.push_back(uint8_t(first + 37 * i));
    return t;
}

const Case kCases[] = {
    {"texts at every bit offset",
     [](Session& s, Caller& call) {
         // Each text twice, the second 3 pixels to the right over the first.
         for (int x = 0; x < 8; ++x)
             for (int line = 0; line < 3; ++line)
                 for (int again : {0, 3})
                     call("text_pstr_abs", {s.host_bytes(text_of(uint8_t(x * 91 + line), 20)),
                                            8 * line + x + again, 20 + 50 * x + 13 * line});
     }},
    {"texts cut at the window's and the screen's edges",
     [](Session& s, Caller& call) {
         const std::vector<uint8_t> t = text_of(0x41, 30);
         for (int x : {-21, -8, -3, 397, 470, 475})
             call("text_pstr_abs", {s.host_bytes(t), x, 30 + x / 4 + 100});
         for (int y : {0, 6, 7, 8, 9, 10, 399})
             call("text_pstr_abs", {s.host_bytes(t), 3 + y, y});
         // A window larger than the screen: cells that leave the screen at every edge reach
         // the writer, which drops them whole.
         call("set_clip_window", {-100, -100, 900, 600});
         call("set_origin", {-100, -100});
         for (int x : {-30, -7, -1, 600, 629, 633, 637})
             for (int y : {-3, 5, 200, 402, 407})
                 call("text_cstr_abs",
                      {40, s.host_bytes({'g', 0xC1, 'W', 0x80, '_', 0xFF, 0}), x, y});
     }},
    {"bitmaps at every bit offset in every orientation",
     [](Session& s, Caller& call) {
         std::vector<uint8_t> bits(3 * 21);
         for (size_t i = 0; i < bits.size(); ++i)
             bits[i] = uint8_t(i * 73 + 19);
         const FarPtr b = s.host_bytes(bits);
         // 21 rows of 3 bytes: W = 19, H = 20 (orientations 1, 3, 5, 7 draw 20 rows of 3).
         for (int o = 0; o < 8; ++o) {
             const bool turned = (o & 4) ? ((o ^ 2) & 1) : (o & 1);
             const int rows = turned ? 20 : 21;
             for (int x = 0; x < 8; ++x) {
                 call("move_abs", {70 * o + x, 30 + 45 * x});
                 call("put_bitmap", {b, rows, 3, 0, 0, 19, 20, o});
             }
         }
     }},
    {"bitmaps cut at the window's and the screen's edges",
     [](Session& s, Caller& call) {
         std::vector<uint8_t> bits(5 * 12);
         for (size_t i = 0; i < bits.size(); ++i)
             bits[i] = uint8_t(0xA5 ^ (i * 29));
         const FarPtr b = s.host_bytes(bits);
         for (int x : {-37, -8, -3, 600, 603, 630})
             for (int y : {-5, 100, 393})
                 call("move_abs", {x, y}), call("put_bitmap", {b, 12, 5, 0, 0, 39, 11, 0});
         call("set_clip_window", {-64, -64, 703, 463});
         call("set_origin", {-64, -64});
         for (int x : {-37, -3, 605, 620})
             for (int y : {-7, 395})
                 call("move_abs", {x, y}), call("put_bitmap", {b, 12, 5, 0, 0, 39, 11, 0});
     }},
};

class TextOnTheImage : public ::testing::TestWithParam<const char*> {};

TEST_P(TextOnTheImage, DrawsAsThePlainForm) {
    X86Options o;
    ASSERT_TRUE(x86_options_for(GetParam(), o));
    std::string why;
    auto x86 = make_x86_engine(o, &why);
    if (!x86) GTEST_SKIP() << why;
    for (const Case& c : kCases)
        for (const char* mode : kModes)
            for (int colour : kColours) {
                SessionOptions opts;
                opts.engine = x86;
                Session native, real(opts);
                native.init_driver(0xA55A);
                ASSERT_TRUE(real.init_driver(0xA55A).call.ok);
                auto play = [&](Session& s) {
                    Caller call{s, {}};
                    call("open_display", {s.host_alloc(2), 1, s.host_alloc(1)});
                    call("set_clip_window", {0, 0, 639, 399});
                    call("set_color", {colour});
                    call(mode, {});
                    c.play(s, call);
                    return outputs(s, call.log.str());
                };
                std::string a;
                {
                    PlainPaths plain;
                    a = play(native);
                }
                const std::string b = play(real);
                EXPECT_TRUE(a == b) << c.name << ", " << mode << ", colour " << colour << ": "
                                    << testing::first_difference(a, b, "plain", GetParam());
            }
}

std::string engine_name(const ::testing::TestParamInfo<const char*>& p) {
    std::string n = p.param;
    for (char& c : n)
        if (c == '-') c = '_';
    return n;
}

INSTANTIATE_TEST_SUITE_P(X86Engine, TextOnTheImage, ::testing::ValuesIn(kX86EngineNames),
                         engine_name);

} // namespace
} // namespace pc98::sim
