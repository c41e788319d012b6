// The tool's views of a script: the entry reference against the parser and the runner, decompile
// against compile, the trace's plane counts against whole runs, the PNGs and the GIF by their
// decoded pixels.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#ifdef PC98_HAVE_GIF
#include <gif_lib.h>
#endif
#include <gtest/gtest.h>

#include "host/compile.h"
#include "host/decompile.h"
#include "host/outputs.h"
#include "host/reference.h"
#include "host/runner.h"
#include "host/script.h"
#include "host/trace.h"
#include "pc98gfx/entries.h"

namespace pc98::host {
namespace {

// Pixels are numbered row by row throughout this file: (x, y) lies at y * kW + x, and a whole
// picture holds 640 * 400 = 256000 colours.
constexpr unsigned kW = 640, kH = 400;

// Reads in binary mode so that the bytes come back unchanged. A file that cannot be opened gives
// an empty string and no error, so a caller that depends on the content has to check for that.
std::string slurp(const std::string& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// The check is EXPECT_TRUE because ASSERT_TRUE can only be used in a function that returns void.
// After a refused script the test therefore goes on with whatever the parser left in s.
Script parsed(const std::string& text) {
    Script s;
    ParseError err;
    EXPECT_TRUE(parse_script(text, s, err)) << format_error("script", err) << text;
    return s;
}

// Turns the packed planes into one byte per pixel, the same form that decode_png and play_gif
// give, so that pictures from all three can be compared directly.
std::vector<uint8_t> screen_of(const std::vector<uint8_t>& planes) {
    std::vector<uint8_t> c(kW * kH);
    for (unsigned y = 0; y < kH; ++y)
        for (unsigned x = 0; x < kW; ++x)
            c[y * kW + x] = uint8_t(pixel_colour(planes.data(), x, y));
    return c;
}

// A scene that draws in several colours and leaves some calls without any change.
constexpr const char* kScene = "open_display @ 2 @\n"
                               "set_clip_window 0 0 639 399\n"
                               "set_color 2\n"
                               "fill_rect 10 10 100 60\n"
                               "get_color\n"
                               "set_color 5\n"
                               "line_abs 0 399 639 0\n"
                               "text_cstr_abs 20 \"GIF\" 300 200\n"
                               "move_abs 1 1\n"
                               "set_color 7\n"
                               "oval_abs 500 300 40 30 1\n";

// Every line of the reference is a call the parser takes when its arguments are written as the
// kinds say, and the entry prints a result line exactly when the reference names a result or an
// `@` argument.
TEST(EntryReference, EveryEntryAsListedParsesAndPrintsAsListed) {
    // A row holds the number, the name, the result and then one NAME:kind word for each argument.
    // Lines that do not begin with a number, a name and a third word are passed over as headings
    // or blank lines.
    const std::string listing = entries_listing();
    std::istringstream in(listing);
    std::string line;
    int seen = 0;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        int number = -1;
        std::string name, result, arg;
        if (!(words >> number >> name >> result)) continue;
        // Requires the numbers to run from 0 without a gap, which also makes it valid to use the
        // number as an index into kEntryInfo below. The check against kEntryCount after the loop
        // catches rows missing at the end.
        ASSERT_EQ(number, seen) << line;
        ASSERT_EQ(name, kEntryInfo[number].name);
        std::string call = name;
        bool out = false;
        while (words >> arg) {
            if (arg == "(none)") break;
            // For "[COUNT:uint]" this leaves "uint]", which matches neither special kind and is
            // written as 1, so optional arguments are passed as well. Without a colon, npos + 1 is
            // 0 and the whole word is taken; the assertion that follows then stops the test.
            const std::string kind = arg.substr(arg.find(':') + 1);
            ASSERT_NE(arg.find(':'), std::string::npos) << line;
            call += kind == "data" ? " {00}" : kind == "@" ? " @" : " 1";
            out = out || kind == "@";
        }
        // The entry is the second call, after an open_display that prints the first result line.
        // The "\n" in the search below skips that first line, so when the entry under test is
        // open_display itself, only its own second line counts.
        Script s = parsed("open_display @ 1 @\n" + call + "\n");
        RunOutput r = run_calls(s, "ref");
        const bool prints = r.results.find("\n" + name + " -> ") != std::string::npos;
        // Checked in both directions: an entry listed with "-" and without an `@` argument must
        // print no line of its own.
        EXPECT_EQ(prints, result != "-" || out) << line << "\n" << r.results;
        ++seen;
    }
    EXPECT_EQ(seen, kEntryCount);
    EXPECT_NE(listing.find("init_driver           word    TAG:uint [COUNT:uint]"),
              std::string::npos);

    // With a list of names, the listing succeeds only if the names are known; otherwise the name
    // that was not found is handed back in the last argument.
    std::string some, unknown;
    EXPECT_TRUE(entries_listing({"line_abs", "init_driver"}, some, unknown));
    EXPECT_NE(some.find("28  line_abs"), std::string::npos);
    EXPECT_FALSE(entries_listing({"line_abs", "set_colr"}, some, unknown));
    EXPECT_EQ(unknown, "set_colr");
}

// compile, decompile, compile gives the bytes of the first compile.
void expect_round_trip(const std::string& text, const std::string& what) {
    // The bytes are compared and not the texts, because one value can be written in several ways:
    // 0x10 comes back as 16. A failed ASSERT_TRUE leaves only this helper, so the caller goes on
    // with its next case.
    const std::vector<uint8_t> bin = compile_calls(parsed(text));
    std::string back, err;
    ASSERT_TRUE(decompile_calls(bin, back, err)) << what << ": " << err;
    EXPECT_EQ(compile_calls(parsed(back)), bin) << what << "\n" << back;
}

TEST(Decompile, GivesTheScriptBackInOneFormPerLiteral) {
    const std::string text = "init_driver 0xA55B 7\n"
                             "open_display @ 2 @\n"
                             "text_cstr_abs -1 \"a\\\\b\\\"c\\n\\r\\t\\0\\x7F#\" -5 0x10\n"
                             "text_pstr_abs p\"len\" 1 2\n"
                             "plot_points 2 [-1 2 0x7FFF -32768]\n"
                             "put_bitmap {ff 0 0x81} 1 1 0 0 7 0 0\n"
                             "put_bitmap {} 1 1 0 0 7 0 0\n"
                             "text_cstr_abs 3 p\"x\" 0 0\n"
                             "set_zoom 65535\n";
    std::string back, err;
    ASSERT_TRUE(decompile_calls(compile_calls(parsed(text)), back, err)) << err;
    // Numbers come back in decimal apart from the tag, and bytes as two capital hex digits. The
    // p"x" given to text_cstr_abs comes back as {01 78}, its length byte and its letter, because
    // it does not end in the zero byte that a plain quoted text stands for.
    EXPECT_EQ(back, "init_driver 0xA55B 7\n"
                    "open_display @ 2 @\n"
                    "text_cstr_abs -1 \"a\\\\b\\\"c\\n\\r\\t\\0\\x7F#\" -5 16\n"
                    "text_pstr_abs p\"len\" 1 2\n"
                    "plot_points 2 [-1 2 32767 -32768]\n"
                    "put_bitmap {FF 00 81} 1 1 0 0 7 0 0\n"
                    "put_bitmap {} 1 1 0 0 7 0 0\n"
                    "text_cstr_abs 3 {01 78} 0 0\n"
                    "set_zoom 65535\n");
}

TEST(Decompile, RoundTripsThroughCompile) {
    // A script that does not call init_driver gets a silent one with tag 0xA55A, as the trace test
    // shows. The cases that write this tag out check that such a call still leads back to the same
    // bytes.
    struct Case {
        const char* name;
        std::string text;
    } cases[] = {
        {"no handshake", "get_color\n"},
        {"empty", ""},
        {"silent tag written out", "init_driver 0xA55A\nget_color\n"},
        {"silent tag then another", "init_driver 0xA55A\ninit_driver 5 3\n"},
        {"a text without its NUL", "text_cstr_abs 3 {41 42} 0 0\n"},
        {"odd points", "plot_points 1 {01 02 03}\n"},
        {"scene", kScene},
        {"demo", slurp(PC98_SOURCE_DIR "/examples/demo.calls")},
    };
    for (const Case& c : cases)
        expect_round_trip(c.text, c.name);
    // Literals of random bytes in the entries whose literals come back in each form; half of
    // the length-prefixed ones count their bytes, and come back as p"...".
    std::mt19937 rng(17);
    // The text on either side of the literal, which makes a complete call of it. Each form is
    // tried with 20 literals.
    struct Form {
        const char* head;
        const char* tail;
    } forms[] = {{"text_cstr_abs 4 ", " 0 0"},
                 {"text_pstr_abs ", " 0 0"},
                 {"plot_points 3 ", ""},
                 {"put_bitmap ", " 1 1 0 0 7 0 0"}};
    for (const Form& f : forms) {
        for (int n = 0; n < 20; ++n) {
            // The length runs from 0 to 39, so empty literals can occur too.
            std::vector<unsigned> bytes(rng() % 40);
            for (unsigned& b : bytes)
                b = rng() % 256;
            // Makes the first byte the count of those behind it: with 5 bytes it becomes 4. The
            // empty literal is left out because it has no first byte, and the largest count, 38,
            // fits in a byte.
            if (n % 2 && !bytes.empty()) bytes[0] = unsigned(bytes.size() - 1);
            // Adds a closing zero for n = 0, 3, 6 and so on, so that some literals end as a C
            // string does.
            if (n % 3 == 0) bytes.push_back(0);
            std::string lit = "{";
            // Holds exactly a space, two digits and the terminating zero. The values stay below
            // 256, so "%02X" cannot need more room.
            char hex[4];
            for (unsigned b : bytes) {
                std::snprintf(hex, sizeof hex, " %02X", b);
                lit += hex;
            }
            const std::string line = f.head + lit + "}" + f.tail + "\n";
            expect_round_trip(line, line);
        }
    }
}

TEST(Decompile, RefusesWhatIsNoCallList) {
    // This one-line script compiles to 2 calls, the silent init_driver and set_color. The cases
    // below rely on the layout: byte 0 belongs to the magic, byte 4 to the count, and bytes 13, 14
    // and 15 are the entry number, argument count and argument kind of set_color. A change of the
    // format moves these offsets.
    const std::vector<uint8_t> good = compile_calls(parsed("set_color 3\n"));
    // Changes one byte in a copy, so every case starts from the same valid list.
    auto with = [&](size_t at, uint8_t v) {
        std::vector<uint8_t> b = good;
        b[at] = v;
        return b;
    };
    // The last byte of the list belongs to the argument of set_color, so dropping it cuts that
    // word in two, while one more byte lies behind a list that is already complete.
    std::vector<uint8_t> longer = good, shorter = good;
    longer.push_back(0);
    shorter.pop_back();
    struct Case {
        const char* name;
        std::vector<uint8_t> bin;
        const char* says;
    } cases[] = {
        {"empty", {}, "not a call list"},
        {"magic", with(0, 'X'), "not a call list"},
        {"count", with(4, 3), "ends inside a call"},
        {"entry", with(13, 60), "no entry 60"},
        {"arguments", with(14, 2), "set_color takes 1 arguments, the list gives 2"},
        {"kind", with(15, 1), "wrong kind: expected byte"},
        {"truncated", shorter, "ends inside a word"},
        {"trailing", longer, "bytes after the last of the 2 calls"},
    };
    for (const Case& c : cases) {
        std::string text, err;
        EXPECT_FALSE(decompile_calls(c.bin, text, err)) << c.name;
        EXPECT_NE(err.find(c.says), std::string::npos) << c.name << ": " << err;
        // Each refusal has to begin with the position in the list; rfind with start 0 can only
        // match at the beginning of the string.
        EXPECT_EQ(err.rfind("byte ", 0), 0u) << err;
    }
}

// The bytes a call changed, as the trace counts them, are the bytes in which the planes of the
// script up to that call differ from those of the script before it.
TEST(Trace, CountsThePlaneBytesEachCallChanged) {
    const Script script = parsed(kScene);
    // The trace collects its lines while run_calls reports each call to it, so its text is read
    // only after the run.
    Trace trace(script, "scene.calls");
    RunOutput whole = run_calls(script, "scene.calls", {}, &trace);
    std::istringstream in(trace.text());
    std::string line;
    std::vector<std::string> lines;
    while (std::getline(in, line))
        lines.push_back(line);
    // The extra line is the silent handshake. As kScene has one call on each line and no blank
    // lines, lines[i] is the call on script line i. This check also has to come before the
    // indexing below.
    ASSERT_EQ(lines.size(), script.calls.size() + 1) << trace.text();
    EXPECT_EQ(lines[0], "scene.calls: init_driver TAG=0xA55A (the silent handshake) -> - "
                        "(0 plane bytes changed)");
    // The result as the result line shows it: "open_display -> 0 work_segment=N status=0".
    const std::string result = whole.results.substr(0, whole.results.find('\n'));
    // The 4 skips the characters of " -> ", leaving the values as the result line prints them.
    EXPECT_EQ(lines[1], "scene.calls:1: open_display work_segment=@ max_zoom=2 status=@ -> " +
                            result.substr(result.find(" -> ") + 4) + " (0 plane bytes changed)");
    EXPECT_EQ(lines[5], "scene.calls:5: get_color -> 2 (0 plane bytes changed)");
    EXPECT_EQ(
        lines[8].rfind("scene.calls:8: text_cstr_abs limit=20 text=\"GIF\" x=300 y=200 -> - (", 0),
        0u)
        << lines[8];

    // The planes before the first call come from a run of the empty script, which does no more
    // than the handshake.
    std::vector<uint8_t> before = run_script("", "empty").planes;
    std::string prefix;
    std::istringstream calls(kScene);
    for (size_t i = 1; std::getline(calls, line); ++i) {
        prefix += line + "\n";
        // Runs the script again from a fresh driver, one line longer each time, so the expected
        // count does not depend on the trace or on any observer.
        std::vector<uint8_t> after = run_script(prefix, "prefix").planes;
        size_t changed = 0;
        for (size_t b = 0; b < after.size(); ++b)
            changed += after[b] != before[b];
        // The opening parenthesis is part of the compared ending; without it an expected 0 would
        // also match a trace line that says 10.
        const std::string count = "(" + std::to_string(changed) +
                                  (changed == 1 ? " plane byte changed)" : " plane bytes changed)");
        EXPECT_EQ(lines[i].substr(lines[i].size() - count.size()), count) << lines[i];
        // Moves the baseline on by one call. Otherwise the counts would add up the changes of all
        // calls so far.
        before = after;
    }
}

TEST(Trace, ShowsLongLiteralsByTheirSize) {
    std::string lit;
    // Makes a literal of 100 bytes, which the trace must replace by its size instead of writing it
    // out.
    for (int i = 0; i < 100; ++i)
        lit += " AA";
    const Script script = parsed("put_bitmap {" + lit + "} 1 1 0 0 7 0 0\n");
    Trace trace(script, "b");
    run_calls(script, "b", {}, &trace);
    EXPECT_NE(trace.text().find("b:1: put_bitmap bitmap=<100 bytes> rows=1"), std::string::npos)
        << trace.text();
}

TEST(Png, IsIndexedAndKeepsEveryPixelAtEveryScale) {
    std::vector<uint8_t> planes(kPlaneFileBytes);
    // Random planes make shifted rows, swapped planes or reversed bits show up as wrong pixels,
    // and the fixed seed gives the same picture in every run.
    std::mt19937 rng(5);
    for (uint8_t& b : planes)
        b = uint8_t(rng());
    const std::vector<uint8_t> want = screen_of(planes);
    for (unsigned scale : {1u, 2u, 3u}) {
        std::vector<uint8_t> png, colours;
        std::string err;
        ASSERT_TRUE(encode_png(planes.data(), png, err, scale)) << err;
        // IHDR: width, height, bit depth 4, colour type 3 (palette).
        const auto be32 = [&](size_t at) {
            return unsigned(png[at] << 24 | png[at + 1] << 16 | png[at + 2] << 8 | png[at + 3]);
        };
        // A PNG begins with an 8-byte signature and the 4-byte length and 4-byte type of its first
        // chunk, so the IHDR data starts at byte 16. Its numbers are stored with the high byte
        // first.
        EXPECT_EQ(be32(16), kW * scale);
        EXPECT_EQ(be32(20), kH * scale);
        EXPECT_EQ(png[24], 4);
        EXPECT_EQ(png[25], 3);
        ASSERT_TRUE(decode_png(png, colours, err)) << err;
        ASSERT_EQ(colours.size(), size_t(kW) * kH * scale * scale);
        // Wrong pixels are counted and checked once; at scale 3 there are 1920 * 1200 = 2304000 of
        // them. Dividing by the scale finds the source: columns 3 to 5 all come from x = 1.
        size_t wrong = 0;
        for (unsigned y = 0; y < kH * scale; ++y)
            for (unsigned x = 0; x < kW * scale; ++x)
                wrong += colours[size_t(y) * kW * scale + x] != want[(y / scale) * kW + x / scale];
        EXPECT_EQ(wrong, 0u) << "scale " << scale;
    }
    std::vector<uint8_t> png;
    std::string err;
    // Scales from 1 to kMaxScale are accepted; the values just outside that range must be refused.
    EXPECT_FALSE(encode_png(planes.data(), png, err, 0));
    EXPECT_FALSE(encode_png(planes.data(), png, err, kMaxScale + 1));
}

#ifdef PC98_HAVE_GIF // the GIF encoder is in the tool only when giflib is installed
// The GIF's frames, laid over each other as a viewer shows them, end in the final screen; there
// is one frame for the start and one for each call that changed the screen.
struct GifFrames {
    int width = 0, height = 0;
    std::vector<std::vector<uint8_t>> screens; // the picture after each frame
    // One entry for each frame, in hundredths of a second, the unit GIF uses.
    std::vector<int> delays;
};

// Decodes the GIF from memory with giflib and paints its frames one after another on a single
// screen. If the data cannot be opened, the result has size 0 and no screens, which the callers'
// checks then report.
GifFrames play_gif(const std::vector<uint8_t>& gif) {
    // The read position, which giflib hands back to the callback through UserData. It refers to
    // the caller's vector, which has to live until the file is closed.
    struct Cursor {
        const std::vector<uint8_t>* in;
        size_t at;
    } cur{&gif, 0};
    auto take = [](GifFileType* g, GifByteType* out, int n) {
        auto* c = static_cast<Cursor*>(g->UserData);
        // Limits the read to the bytes that are left. At the end giflib gets a smaller count than
        // it asked for, and nothing is read past the vector.
        const size_t k = std::min(size_t(n), c->in->size() - c->at);
        std::memcpy(out, c->in->data() + c->at, k);
        c->at += k;
        return int(k);
    };
    GifFrames f;
    int err = 0;
    GifFileType* g = DGifOpen(&cur, take, &err);
    EXPECT_NE(g, nullptr);
    if (!g) return f;
    EXPECT_EQ(DGifSlurp(g), GIF_OK);
    f.width = g->SWidth;
    f.height = g->SHeight;
    // 0xFF is none of the colours 0 to 7, so a pixel that no frame has painted differs from every
    // expected picture.
    std::vector<uint8_t> screen(size_t(f.width) * f.height, 0xFF);
    const GifColorType* map = g->SColorMap->Colors;
    for (int i = 0; i < g->ImageCount; ++i) {
        const SavedImage& im = g->SavedImages[i];
        const GifImageDesc& d = im.ImageDesc;
        for (int y = 0; y < d.Height; ++y)
            for (int x = 0; x < d.Width; ++x) {
                const GifColorType c = map[im.RasterBits[y * d.Width + x]];
                // Rebuilds the colour number from the palette entry: blue is bit 0, red bit 1 and
                // green bit 2, so yellow, which is red and green, gives 6. The frame may cover
                // only part of the screen, hence the Left and Top offsets.
                screen[size_t(d.Top + y) * f.width + d.Left + x] =
                    uint8_t((c.Blue ? 1 : 0) | (c.Red ? 2 : 0) | (c.Green ? 4 : 0));
            }
        GraphicsControlBlock gcb;
        DGifSavedExtensionToGCB(g, i, &gcb);
        // Painting over the kept screen matches what a viewer shows only if each frame stays in
        // place when the next one arrives, which is what this mode asks for.
        EXPECT_EQ(gcb.DisposalMode, DISPOSE_DO_NOT);
        f.delays.push_back(gcb.DelayTime);
        f.screens.push_back(screen);
    }
    DGifCloseFile(g, &err);
    return f;
}

// Counts the calls after which the screen differs from before.
struct ChangeCounter final : CallObserver {
    std::vector<uint8_t> last;
    std::vector<std::vector<uint8_t>> screens;
    // Stores the starting picture, so the list is never empty when after_call looks at its last
    // element.
    void begin(const uint8_t* const planes[3]) override {
        gather_planes(planes, last);
        screens.push_back(screen_of(last));
    }
    void after_call(const CallRecord& r) override {
        std::vector<uint8_t> now;
        gather_planes(r.planes, now);
        std::vector<uint8_t> s = screen_of(now);
        // Compares with the last stored picture, so calls such as set_color or get_color add
        // nothing, and the list gets one entry for each visible change.
        if (s != screens.back()) screens.push_back(s);
    }
};

TEST(Animation, GifFramesAddUpToEachChangedScreen) {
    const Script script = parsed(kScene);
    // The two delays differ so that the test can tell an ordinary frame from the last one, which
    // is held longer.
    Animation anim({.scale = 1, .delay_cs = 7, .hold_cs = 123, .gif = true, .frames = true});
    ChangeCounter counter;
    // Passes one run on to both observers, so the animation and the expected screens come from the
    // same calls.
    Observers both;
    both.add(&anim);
    both.add(&counter);
    run_calls(script, "scene", {}, &both);
    std::vector<uint8_t> gif;
    std::string err;
    ASSERT_TRUE(anim.finish_gif(gif, err)) << err;
    GifFrames f = play_gif(gif);
    EXPECT_EQ(f.width, int(kW));
    EXPECT_EQ(f.height, int(kH));
    ASSERT_EQ(f.screens.size(), counter.screens.size());
    for (size_t i = 0; i < f.screens.size(); ++i) {
        EXPECT_TRUE(f.screens[i] == counter.screens[i]) << "frame " << i;
        // Only the last frame gets hold_cs; the frames before it get delay_cs.
        EXPECT_EQ(f.delays[i], i + 1 == f.screens.size() ? 123 : 7);
    }
    // The frames folder holds the same pictures, named by the line that made them.
    ASSERT_EQ(anim.frames().size(), counter.screens.size());
    const char* names[] = {"line-00000.png", "line-00004.png", "line-00007.png", "line-00008.png",
                           "line-00011.png"};
    ASSERT_EQ(std::size(names), anim.frames().size());
    for (size_t i = 0; i < anim.frames().size(); ++i) {
        EXPECT_EQ(anim.frames()[i].name, names[i]);
        std::vector<uint8_t> colours;
        ASSERT_TRUE(decode_png(anim.frames()[i].png, colours, err)) << err;
        EXPECT_TRUE(colours == counter.screens[i]) << names[i];
    }
}

TEST(Animation, ScaledGifKeepsThePixels) {
    const Script script = parsed(kScene);
    Animation anim({.scale = 2, .gif = true});
    RunOutput r = run_calls(script, "scene", {}, &anim);
    std::vector<uint8_t> gif;
    std::string err;
    ASSERT_TRUE(anim.finish_gif(gif, err)) << err;
    GifFrames f = play_gif(gif);
    ASSERT_EQ(f.width, int(2 * kW));
    ASSERT_FALSE(f.screens.empty());
    // The planes at the end of the run must equal the last frame, with each pixel drawn as a block
    // of 2 by 2.
    const std::vector<uint8_t> want = screen_of(r.planes);
    size_t wrong = 0;
    for (unsigned y = 0; y < 2 * kH; ++y)
        for (unsigned x = 0; x < 2 * kW; ++x)
            wrong += f.screens.back()[size_t(y) * 2 * kW + x] != want[(y / 2) * kW + x / 2];
    EXPECT_EQ(wrong, 0u);
}
#endif

// Every script in docs/call-scripts.md (a code block that starts with an entry name or a comment)
// parses as written.
TEST(CallScriptsDoc, ExamplesParseAsShown) {
    const std::string doc = slurp(PC98_SOURCE_DIR "/docs/call-scripts.md");
    ASSERT_FALSE(doc.empty());
    int scripts = 0;
    for (size_t at = doc.find("```\n"); at != std::string::npos;) {
        const size_t end = doc.find("```\n", at + 4);
        ASSERT_NE(end, std::string::npos);
        const std::string block = doc.substr(at + 4, end - at - 4);
        // Goes on behind the closing fence, whose four characters would otherwise be found again
        // as the start of a block.
        at = doc.find("```\n", end + 4);
        // The first word ends at a space or a line end, so a call without arguments is recognised
        // as well.
        const std::string first = block.substr(0, block.find_first_of(" \n"));
        if (first != "#" && entry_by_name(first) < kInitDriver) continue;
        ++scripts;
        Script s;
        ParseError err;
        EXPECT_TRUE(parse_script(block, s, err)) << format_error("doc", err) << block;
    }
    // Keeps the test from passing without having parsed anything, for example if the blocks were
    // no longer recognised.
    EXPECT_GE(scripts, 2);
}

TEST(HeaderListing, ReadsAnImageFileAsItLies) {
    std::vector<uint8_t> image(0x200);
    // Gives neighbouring bytes different values, so a dump that starts or steps wrongly shows; the
    // first three are 00, 07 and 0E.
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = uint8_t(i * 7);
    // The EntryTable starts at 0x73 with two bytes for each entry, low byte first. Entry 28,
    // line_abs, therefore lies at 0x73 + 56 = 0xAB, and 34 12 must be listed as 0x1234.
    image[0x73 + 2 * 28] = 0x34;
    image[0x73 + 2 * 28 + 1] = 0x12;
    const std::string l = header_listing(image, "DriverHeader of x.drv");
    EXPECT_EQ(l.rfind("DriverHeader of x.drv (offsets 0x00 to 0xDA)\n0000  00 07 0E", 0), 0u) << l;
    EXPECT_NE(l.find("28  line_abs              0x1234   8  x1 y1 x2 y2\n"), std::string::npos);
    EXPECT_NE(l.find("\n 1  close_display         0x"), std::string::npos);
    const std::string cut = header_listing(
        std::vector<uint8_t>(image.begin(), image.begin() + 0x80), "DriverHeader of short.drv");
    // The cut at 0x80 falls inside the table. The row 0070 is still complete and must be shown,
    // the row 0080 must not appear, and a note takes the place of the missing part.
    EXPECT_NE(cut.find("0070  "), std::string::npos);
    EXPECT_NE(cut.find("The image ends before its EntryTable."), std::string::npos);
    EXPECT_EQ(cut.find("0080 "), std::string::npos);
}

} // namespace
} // namespace pc98::host
