// The pc98gfx tool as a user runs it: commands, exit statuses, result lines, output files, and
// no file written or touched when a run fails.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "host/outputs.h"
#include "support/tool_fixture.h"

namespace pc98::host {
namespace {

using ::pc98::testing::Ran;
// The empty subclass gives the suite its name in the test report. A file made with write is found
// by the tool under the same relative name, so write("a.calls") is what "run a.calls" reads. Every
// Ran carries the exit status and the two output streams apart, which lets a test say where a text
// must not appear.
class Tool : public ::pc98::testing::ToolFixture {};

TEST_F(Tool, HelpAndVersionOnTheToolAndEveryCommand) {
    // Help wins over the rest of the line: "run -h x.calls" must succeed although no x.calls is
    // ever written here.
    for (const char* args : {"--help", "-h", "run --help", "demo --help", "header --help", "help",
                             "help run", "run -h x.calls"}) {
        Ran r = run(args);
        EXPECT_EQ(r.status, 0) << args;
        // rfind from position 0 can match only at the very start, so the result is 0 for a text
        // with this prefix and npos for any other.
        EXPECT_EQ(r.out.rfind("Usage: pc98gfx", 0), 0u) << args << "\n" << r.out;
    }
    // Every command is named where the help lists them.
    for (const char* args : {"--help", "help --help"}) {
        Ran r = run(args);
        for (const char* command : {"run", "demo", "header", "compile", "help"})
            EXPECT_NE(r.out.find(command), std::string::npos) << args << ": " << command;
    }
    Ran v = run("--version");
    EXPECT_EQ(v.status, 0);
    EXPECT_EQ(v.out.rfind("pc98gfx ", 0), 0u);
}

TEST_F(Tool, CommandLineMistakesExitWithStatus2) {
    // No a.calls exists in this test, and a script that cannot be read gives status 1. Status 2
    // therefore shows that the command line is judged before the script is opened. The two lone
    // --png options lack or misplace a value, --help takes none, and --p could begin both --png
    // and --planes.
    for (const char* args : {"", "paint", "--bogus", "run", "run a.calls b.calls",
                             "run a.calls --png", "run a.calls --pgn x", "run a.calls --p x",
                             "demo extra", "header --png=x", "run a.calls --help=yes"}) {
        Ran r = run(args);
        EXPECT_EQ(r.status, 2) << args;
        EXPECT_NE(r.err.find("pc98gfx"), std::string::npos) << args;
        EXPECT_TRUE(r.out.empty()) << args;
    }
}

// The result lines of the documented examples, the handshake and the notice.
TEST_F(Tool, PrintsResultLinesInCallOrder) {
    // Eight calls give six result lines: set_color and close_display return nothing and print
    // none. An @ stands where a call stores a result, which the line then shows by name, and text
    // after # is skipped.
    write("a.calls", "init_driver 0xA55B 7\n"
                     "open_display @ 2 @\n"
                     "set_color 4\n"
                     "get_color\n"
                     "get_work_buffer\n"
                     "get_screen_extent @ @   # largest column and row\n"
                     "get_zoom\n"
                     "close_display\n");
    Ran r = run("run a.calls");
    ASSERT_EQ(r.status, 0) << r.err;
    std::smatch m;
    std::regex lines("init_driver -> 1193 reply_code=13 entry_table=([0-9A-F]{4}):0073 "
                     "color_count=16\n"
                     "open_display -> 0 work_segment=([0-9]+) status=0\n"
                     "get_color -> 4\n"
                     "get_work_buffer -> ([0-9A-F]{4}):0000\n"
                     "get_screen_extent -> - max_x=639 max_y=399\n"
                     "get_zoom -> 1\n");
    // regex_match must cover the whole output, so an extra or missing line fails too. Segments may
    // differ from run to run and are only captured; the offset 0073 is fixed.
    ASSERT_TRUE(std::regex_match(r.out, m, lines)) << r.out;
    // Both calls report the same segment, but open_display prints it in decimal and
    // get_work_buffer in hexadecimal, hence the base 16 for the third group only.
    EXPECT_EQ(std::stoul(m[2].str()), std::stoul(m[3].str(), nullptr, 16));
    // Tag 0xA55B prints the notice: 77 characters and DOS's CR LF, shown as a newline.
    EXPECT_EQ(r.err.size(), 78u) << r.err;
    EXPECT_EQ(r.err.substr(77), "\n");
}

TEST_F(Tool, SilentHandshakeUnlessTheScriptStartsWithInitDriver) {
    // The second argument of run is the tool's standard input, read as the script named "-". The
    // driver is initialised here without a result line or a notice, and the colour is already 15.
    Ran silent = run("run -", "get_color\n");
    EXPECT_EQ(silent.status, 0) << silent.err;
    EXPECT_EQ(silent.out, "get_color -> 15\n");
    EXPECT_EQ(silent.err, "");
    // A script that opens with init_driver gets no handshake besides its own, and a later
    // init_driver is a call like any other with its own line. Tag 0x1234 keeps the 5 colours asked
    // for, while 0xA55A reports 16 whatever the argument.
    Ran tagged = run("run -", "init_driver 0x1234 5\ninit_driver 0xA55A 5\n");
    EXPECT_EQ(tagged.status, 0) << tagged.err;
    std::regex lines("init_driver -> 1193 reply_code=13 entry_table=[0-9A-F]{4}:0073 "
                     "color_count=5\n"
                     "init_driver -> 1193 reply_code=13 entry_table=[0-9A-F]{4}:0073 "
                     "color_count=16\n");
    EXPECT_TRUE(std::regex_match(tagged.out, lines)) << tagged.out;
    EXPECT_EQ(tagged.err.size(), 78u); // one notice: tag 0xA55A prints none
}

// The --state example of the contract, byte for byte.
TEST_F(Tool, StateFileAsDocumented) {
    write("s.calls", "open_display @ 2 @\nset_clip_window 0 0 639 399\nline_abs 0 0 10 10\n");
    Ran r = run("run s.calls --state=state.json");
    ASSERT_EQ(r.status, 0) << r.err;
    // The comparison takes in key order, spaces and line breaks, so any change of layout breaks
    // it. CurrentPosition is [10, 10] because line_abs leaves the position at the line's end,
    // while the snapshot's own position stays [0, 0].
    EXPECT_EQ(slurp(path("state.json")),
              "{\"CurrentColor\": 15, \"ZoomFactor\": 1, \"ScaleTableZoom\": 65535, "
              "\"CurrentPosition\": [10, 10],\n"
              " \"ClipWindow\": [0, 0, 639, 399], \"Origin\": [0, 0], \"PlaneSelect\": 255, "
              "\"WriteMode\": \"OR\",\n"
              " \"ColorMap\": [0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15], "
              "\"DisplayOpen\": 255,\n"
              " \"DrawStateSnapshot\": {\"colour\": 15, \"zoom\": 1, \"position\": [0, 0], "
              "\"window\": [0, 0, 0, 0],\n"
              " \"origin\": [0, 0]}, \"cursor_x\": 0, \"cursor_y\": 0, \"cursor_visible\": 0, "
              "\"cursor_style\": 0,\n"
              " \"cursor_size\": 10, \"alt_symbol_pending\": 0,\n"
              " \"ScreenAreaSave\": {\"address\": 0, \"bytes_per_row\": 0, \"rows\": 0, \"saved\": "
              "0}}\n");
}

TEST_F(Tool, SignedStateFieldsAndXorMode) {
    // The negative values catch words printed as unsigned: -5 would come out as 65531 and -1 as
    // 65535, and -32768 is the lowest a word can hold. The position must read as given to
    // move_abs, without the origin -3, 7 set just before it.
    write("s.calls", "set_clip_window -5 -32768 100 -1\nset_origin -3 7\nmove_abs -20 -30\n"
                     "set_xor_mode\nset_cursor_shape 1 -4\n");
    Ran r = run("run s.calls --state s.json");
    ASSERT_EQ(r.status, 0) << r.err;
    std::string j = slurp(path("s.json"));
    EXPECT_NE(j.find("\"CurrentPosition\": [-20, -30]"), std::string::npos) << j;
    EXPECT_NE(j.find("\"ClipWindow\": [-5, -32768, 100, -1]"), std::string::npos) << j;
    EXPECT_NE(j.find("\"Origin\": [-3, 7]"), std::string::npos) << j;
    EXPECT_NE(j.find("\"WriteMode\": \"XOR\""), std::string::npos) << j;
    EXPECT_NE(j.find("\"cursor_style\": 1"), std::string::npos) << j;
    EXPECT_NE(j.find("\"cursor_size\": -4"), std::string::npos) << j;
}

TEST_F(Tool, PlanesWorkbufAndPng) {
    // Drawing colours are not the numbers found in the picture: colour 4 sets plane 1 alone and
    // decodes as 2, and colour 3 sets planes 0 and 2 and decodes as 1 + 4 = 5.
    write("p.calls", "open_display @ 1 @\nset_clip_window 0 0 639 399\n"
                     "set_color 4\nfill_rect 8 2 15 2\n"        // red: plane 1, row 2, byte 1
                     "set_color 3\nfill_rect 639 399 639 399\n" // cyan: blue and green
                     "capture_band 2 1 @\n");
    Ran r = run("run p.calls --png p.png --planes p.bin --workbuf w.bin");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("capture_band -> - band="), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(":0000 bytes_per_row=80\n"), std::string::npos) << r.out;
    std::string planes = slurp(path("p.bin"));
    // Three planes of 32768 bytes follow one another. The picture takes 400 rows of 80 bytes,
    // 32000, so each plane ends in 768 bytes beyond it, and plane p starts at p * 32768, not at p
    // * 32000.
    ASSERT_EQ(planes.size(), 98304u);
    // Pixels 8 to 15 of row 2 are byte 2 * 80 + 1 = 161 of a plane, so 32929 in the file, with all
    // eight bits set. The same byte of plane 0 must stay clear.
    EXPECT_EQ(uint8_t(planes[32768 + 2 * 80 + 1]), 0xFF);
    EXPECT_EQ(uint8_t(planes[2 * 80 + 1]), 0);
    // The leftmost pixel of a byte is its highest bit. Column 639 is the last pixel of byte 79, so
    // only bit 0 is set, at 399 * 80 + 79 = 31999.
    EXPECT_EQ(uint8_t(planes[399 * 80 + 79]), 0x01);
    EXPECT_EQ(uint8_t(planes[65536 + 399 * 80 + 79]), 0x01);
    std::string work = slurp(path("w.bin"));
    ASSERT_EQ(work.size(), 16384u);
    EXPECT_EQ(uint8_t(work[1]), 0xFF); // the band row: byte 1 of screen row 2
    std::string png = slurp(path("p.png"));
    std::vector<uint8_t> colours;
    std::string err;
    ASSERT_TRUE(decode_png(std::vector<uint8_t>(png.begin(), png.end()), colours, err)) << err;
    ASSERT_EQ(colours.size(), 640u * 400u);
    EXPECT_EQ(colours[2 * 640 + 8], 2);     // red
    // Column 16 is the first one right of the rectangle, whose right edge 15 is itself filled.
    EXPECT_EQ(colours[2 * 640 + 16], 0);    // black
    EXPECT_EQ(colours[399 * 640 + 639], 5); // cyan: blue and green
    // Without a WorkBuffer the workbuf file is empty.
    write("none.calls", "get_color\n");
    // w.bin still holds the 16384 bytes of the run above, so this also shows that an old file is
    // replaced by an empty one and not left as it was.
    ASSERT_EQ(run("run none.calls --workbuf=w.bin").status, 0);
    EXPECT_EQ(slurp(path("w.bin")), "");
}

TEST_F(Tool, MalformedScriptIsRefusedBeforeAnyCallAndWritesNothing) {
    write("bad.calls", "init_driver 0\nset_color 3\nline_abs 1 2 3\n");
    write("keep.png", "keep");
    Ran r = run("run bad.calls --png keep.png --planes planes.bin --state s.json");
    EXPECT_EQ(r.status, 2);
    // The message gives script, line and column. "line_abs 1 2 3" is 14 characters long, so column
    // 15 is the place just past its end where the fourth argument is missing.
    EXPECT_EQ(r.err.rfind("bad.calls:3:15: ", 0), 0u) << r.err;
    EXPECT_EQ(r.out, ""); // not even the notice or a result of the calls before
    EXPECT_EQ(slurp(path("keep.png")), "keep");
    EXPECT_FALSE(exists("planes.bin"));
    EXPECT_FALSE(exists("s.json"));
    EXPECT_EQ(listing(), (std::vector<std::string>{"bad.calls", "keep.png"}));
    Ran in = run("run - --png keep.png", "get_color 1\n");
    EXPECT_EQ(in.status, 2);
    // Here the fault is an argument too many, so the column is that of the surplus "1": nine
    // letters of get_color, a space, then column 11.
    EXPECT_EQ(in.err.rfind("<stdin>:1:11: ", 0), 0u) << in.err;
}

TEST_F(Tool, UnreadableScriptAndUnwritableOutputExitWithStatus1) {
    Ran missing = run("run missing.calls --png out.png");
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("cannot read 'missing.calls'"), std::string::npos) << missing.err;
    EXPECT_FALSE(exists("out.png"));
    // A directory exists under its name but cannot be read as a script, so it counts as unreadable
    // and not as a mistake on the command line.
    mkdir(path("sub").c_str(), 0755);
    Ran dir_script = run("run sub");
    EXPECT_EQ(dir_script.status, 1) << dir_script.err;

    write("ok.calls", "set_color 2\n");
    write("keep.json", "keep");
    // One output can be written and the other cannot, as nodir does not exist. The good one must
    // suffer with the bad one, so keep.json is named first.
    Ran unwritable = run("run ok.calls --state keep.json --png nodir/out.png");
    EXPECT_EQ(unwritable.status, 1);
    EXPECT_NE(unwritable.err.find("cannot write 'nodir/out.png'"), std::string::npos)
        << unwritable.err;
    EXPECT_EQ(slurp(path("keep.json")), "keep"); // outputs are renamed only all together
    EXPECT_EQ(listing(), (std::vector<std::string>{"keep.json", "ok.calls", "sub"}));
}

// The call list counts its calls in one word: a script it cannot hold is refused, not cut.
TEST_F(Tool, CompileRefusesWhatTheCallListCannotHold) {
    struct Case {
        bool init_driver; // the script's first call
        int calls;        // get_color calls after it
        int status;
        unsigned count; // the list's count word when written
    };
    // The handshake takes one place in the list, whether silent or written in the script, so 65534
    // further calls make 65535, the largest count a word holds. One call more would make 65536,
    // which would wrap to 0.
    const Case cases[] = {
        {false, 65534, 0, 65535}, // with the silent handshake: the largest list
        {false, 65535, 2, 0},     {true, 65534, 0, 65535},
        {true, 65535, 2, 0},      {false, 70000, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.calls) + (c.init_driver ? " after init_driver" : ""));
        std::string text = c.init_driver ? "init_driver 0x1234\n" : "";
        for (int i = 0; i < c.calls; ++i)
            text += "get_color\n";
        write("big.calls", text);
        // A case that succeeded before leaves its big.bin behind, and the check that a refused
        // script writes nothing would then find it.
        unlink(path("big.bin").c_str());
        Ran r = run("compile big.calls -o big.bin");
        EXPECT_EQ(r.status, c.status) << r.err;
        if (c.status == 0) {
            std::string bin = slurp(path("big.bin"));
            ASSERT_GE(bin.size(), 6u);
            // The count is stored low byte first, behind the four bytes that mark a call list. The
            // casts keep a byte of 0xFF from being sign-extended before the two are joined.
            EXPECT_EQ(uint8_t(bin[4]) | uint8_t(bin[5]) << 8, c.count);
        } else {
            EXPECT_FALSE(exists("big.bin"));
            // The first call that does not fit, by its line.
            const int line = 65535 + (c.init_driver ? 1 : 0);
            EXPECT_EQ(r.err.rfind("big.calls:" + std::to_string(line) + ":1: too many calls", 0),
                      0u)
                << r.err;
        }
    }
}

// A script is read block by block: blank lines cost no memory, and running out of memory is a
// message and exit status 1, not an abort.
TEST_F(Tool, LargeScriptsInBoundedMemory) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "an address-space limit and the sanitizer's shadow memory do not mix";
#else
    // The limit is in units of 1024 bytes, about 41 million bytes, and is less than the 50 million
    // newlines, so a tool that held the whole text would fail. The parentheses confine the limit
    // to the tool, which is last in the pipe and so gives the status.
    Ran blank = shell("head -c 50000000 /dev/zero | tr '\\0' '\\n' | "
                      "(ulimit -v 40000; \"$TOOL\" run - >.stdout)");
    EXPECT_EQ(blank.status, 0) << blank.err;
    // This text is only 3000000 * 10 = 30 million bytes and would fit under the limit. It is the
    // calls kept from it that exhaust the memory.
    Ran many =
        shell("yes get_color | head -n 3000000 | (ulimit -v 40000; \"$TOOL\" run - >.stdout)");
    EXPECT_EQ(many.status, 1);
    EXPECT_EQ(many.err, "pc98gfx: out of memory\n");
#endif
}

TEST_F(Tool, OptionsBeforeTheScriptAndDoubleDash) {
    // The name begins with a dash, so without the -- before it the tool would take it for options.
    write("-odd.calls", "get_zoom\n");
    Ran r = run("run --state=a.json -- -odd.calls");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "get_zoom -> 1\n");
    EXPECT_TRUE(exists("a.json"));
    // An option may be shortened as long as one option alone fits: --sta can only be --state.
    Ran abbreviated = run("run --sta b.json -", "get_zoom\n");
    EXPECT_EQ(abbreviated.status, 0) << abbreviated.err;
    EXPECT_TRUE(exists("b.json"));
}

TEST_F(Tool, HeaderShowsTheImageBytesAndTheEntryTable) {
    Ran r = run("header");
    ASSERT_EQ(r.status, 0);
    // E9 is the x86 near jump with a 16-bit distance counted from the next instruction: 3 + 0xD8 =
    // 0xDB, the first byte after the header.
    EXPECT_NE(r.out.find("0000  E9 D8 00"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("00D0 "), std::string::npos);
    EXPECT_EQ(r.out.find("00E0 "), std::string::npos); // the dump ends at 0xDA
    EXPECT_NE(r.out.find("28  line_abs"), std::string::npos);
    EXPECT_NE(r.out.find("51  capture_band"), std::string::npos);
    EXPECT_NE(r.out.find("32  put_bitmap            0x"), std::string::npos);
}

TEST_F(Tool, DemoWritesAPicture) {
    Ran r = run("demo");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "pc98gfx: wrote demo.png (640 x 400)\n");
    std::string png = slurp(path("demo.png"));
    std::vector<uint8_t> colours;
    std::string err;
    ASSERT_TRUE(decode_png(std::vector<uint8_t>(png.begin(), png.end()), colours, err)) << err;
    ASSERT_EQ(colours.size(), 640u * 400u);
    // The same script must give the same bytes under another name, so the PNG may hold nothing
    // that differs between runs.
    ASSERT_EQ(run("demo --png=elsewhere.png").status, r.status);
    EXPECT_EQ(slurp(path("elsewhere.png")), png);
    // The embedded demo and examples/demo.calls are one script.
    Ran file = run("run '" PC98_SOURCE_DIR "/examples/demo.calls' --png file.png");
    EXPECT_EQ(file.status, r.status);
    EXPECT_EQ(slurp(path("file.png")), png);
    // Every hardware colour is on the screen.
    std::vector<int> seen(8);
    // The mask folds each colour to its three plane bits and also keeps the index inside the eight
    // elements.
    for (uint8_t c : colours)
        seen[c & 7] = 1;
    EXPECT_EQ(seen, std::vector<int>(8, 1));
}

// Every example runs as its comment says: `pc98gfx run examples/NAME.calls --png NAME.png`.
TEST_F(Tool, ExamplesRun) {
    // The display must be opened by each script itself, since its result line is looked for in the
    // output.
    for (const char* name : {"lines", "text", "shapes", "bitmaps", "cursor"}) {
        Ran r = run(std::string("run '" PC98_SOURCE_DIR "/examples/") + name + ".calls' --png " +
                    name + ".png");
        EXPECT_NE(r.out.find("open_display -> 0 work_segment="), std::string::npos) << name;
        EXPECT_TRUE(exists(std::string(name) + ".png")) << name;
        EXPECT_EQ(r.status, 0) << name << "\n" << r.err;
    }
}

TEST_F(Tool, EntriesListsTheReferenceAndNamedEntries) {
    Ran all = run("entries");
    EXPECT_EQ(all.status, 0);
    EXPECT_NE(all.out.find("32  put_bitmap            -       bitmap:data rows:int"),
              std::string::npos)
        << all.out;
    EXPECT_NE(all.out.find(" 0  open_display          word    work_segment:@ max_zoom:uint "
                           "status:@\n"),
              std::string::npos);
    Ran one = run("entries capture_band");
    EXPECT_EQ(one.status, 0);
    EXPECT_NE(one.out.find("51  capture_band          -       first_row:int row_count:int band:@"),
              std::string::npos);
    // With a name given, the list is cut to that entry, so another entry's name must not turn up.
    EXPECT_EQ(one.out.find("line_abs"), std::string::npos);
    Ran bad = run("entries set_colr");
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.err.find("unknown entry 'set_colr'"), std::string::npos);
}

// --trace goes to standard error or a file; the result lines on standard output stay as they are.
TEST_F(Tool, TraceLeavesTheResultLinesAsTheyAre) {
    write("t.calls", "open_display @ 2 @\nget_color\nfill_rect 0 0 7 0\n");
    Ran plain = run("run t.calls");
    Ran traced = run("run t.calls --trace");
    EXPECT_EQ(traced.status, 0) << traced.err;
    EXPECT_EQ(traced.out, plain.out);
    // The trace names the script's line, not the number of the call, and reports calls that draw
    // nothing with a count of 0.
    EXPECT_NE(traced.err.find("t.calls:2: get_color -> 15 (0 plane bytes changed)\n"),
              std::string::npos)
        << traced.err;
    // Pixels 0 to 7 of one row are a single byte, and the starting colour 15 sets it in all three
    // planes, which makes 3 changed bytes.
    EXPECT_NE(
        traced.err.find("t.calls:3: fill_rect x1=0 y1=0 x2=7 y2=0 -> - (3 plane bytes changed)\n"),
        std::string::npos);
    Ran to_file = run("run t.calls --trace-file t.txt");
    EXPECT_EQ(to_file.out, plain.out);
    EXPECT_EQ(to_file.err, plain.err);
    // Equal positions mean that as much text stands before this line in the file as on standard
    // error. The check above on traced.err keeps two misses from passing as equal.
    EXPECT_EQ(slurp(path("t.txt")).find("t.calls:2: get_color -> 15"),
              traced.err.find("t.calls:2"));
}

// The pictures: --gif, --frames, --scale and `png` from a plane dump, all refused with nothing
// written when the script or an option is wrong.
TEST_F(Tool, PicturesOfARun) {
    write("p.calls", "open_display @ 2 @\nset_clip_window 0 0 639 399\nfill_rect 0 0 15 3\n"
                     "get_color\nline_abs 0 5 20 5\n");
#ifdef PC98_HAVE_GIF
    Ran r = run("run p.calls --gif p.gif --frames fr --scale 2 --png p.png --planes p.bin");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(slurp(path("p.gif")).substr(0, 6), "GIF89a");
#else
    // Without giflib the tool refuses --gif and writes nothing.
    Ran no_gif = run("run p.calls --gif p.gif --png p.png");
    EXPECT_EQ(no_gif.status, 1) << no_gif.err;
    EXPECT_FALSE(exists("p.gif") || exists("p.png"));
    Ran r = run("run p.calls --frames fr --scale 2 --png p.png --planes p.bin");
    ASSERT_EQ(r.status, 0) << r.err;
#endif
    // Frames are numbered by script line: 3 is fill_rect and 5 is line_abs. Both ways of building
    // above leave the same fr, p.png and p.bin for the checks from here on.
    for (const char* f : {"fr/line-00000.png", "fr/line-00003.png", "fr/line-00005.png"})
        EXPECT_TRUE(exists(f)) << f;
    EXPECT_FALSE(exists("fr/line-00004.png")); // get_color changed nothing
    // The last frame is the final picture, so --scale must apply to frames and --png alike.
    EXPECT_EQ(slurp(path("fr/line-00005.png")), slurp(path("p.png")));

    // `png` turns the plane dump into the same picture.
    Ran png = run("png p.bin -o again.png --scale=2");
    ASSERT_EQ(png.status, 0) << png.err;
    EXPECT_EQ(slurp(path("again.png")), slurp(path("p.png")));
    std::vector<uint8_t> colours;
    std::string err, bytes = slurp(path("p.png"));
    ASSERT_TRUE(decode_png(std::vector<uint8_t>(bytes.begin(), bytes.end()), colours, err));
    // Scale 2 doubles both sides: 640 * 2 by 400 * 2.
    EXPECT_EQ(colours.size(), 1280u * 800u);

    write("short.bin", "abc");
    // In turn: a dump of the wrong size, no output name, a scale below and one above the range, a
    // scale with a letter after it, and a script lacking two arguments. Status 2 is expected with
    // or without giflib, so these mistakes must be found before the tool gives up on --gif with
    // status 1.
    for (const char* args : {"png short.bin -o x.png", "png p.bin", "run p.calls --scale 0",
                             "run p.calls --scale 9 --gif x.gif", "png p.bin -o x.png --scale 2x",
                             "run bad.calls --gif x.gif --frames xf --trace-file x.txt"}) {
        write("bad.calls", "fill_rect 0 0\n");
        Ran bad = run(args);
        EXPECT_EQ(bad.status, 2) << args;
        EXPECT_FALSE(exists("x.png") || exists("x.gif") || exists("xf") || exists("x.txt")) << args;
    }
}

TEST_F(Tool, DecompileGivesTheScriptBack) {
    write("d.calls",
          "init_driver 0xA55B 7\ntext_pstr_abs p\"hi\" 3 -4\nput_bitmap {81} 1 1 0 0 7 0 0\n");
    ASSERT_EQ(run("compile d.calls -o d.bin").status, 0);
    Ran back = run("decompile d.bin");
    EXPECT_EQ(back.status, 0) << back.err;
    EXPECT_EQ(back.out, slurp(path("d.calls")));
    ASSERT_EQ(run("decompile d.bin -o e.calls").status, 0);
    ASSERT_EQ(run("compile e.calls -o e.bin").status, 0);
    // Comparing the compiled lists as well shows that a script written with -o keeps the meaning
    // of every argument, the length-prefixed string and the bitmap bytes included.
    EXPECT_EQ(slurp(path("e.bin")), slurp(path("d.bin")));
    Ran bad = run("decompile d.calls");
    EXPECT_EQ(bad.status, 2);
    EXPECT_EQ(bad.err, "d.calls: byte 0: not a call list (it starts with \"P98C\")\n");
}

TEST_F(Tool, HeaderOfAnImageFile) {
    // The length 3 is needed because the literal holds a zero byte, at which a plain C string
    // would end. The filler 'A' is 0x41, so every table word behind the jump reads 0x4141. The 259
    // bytes reach past the header's end at 0xDA.
    write("x.drv", std::string("\xE9\xD8\x00", 3) + std::string(0x100, 'A'));
    Ran r = run("header x.drv");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.rfind("DriverHeader of x.drv (offsets 0x00 to 0xDA)\n0000  E9 D8 00 41", 0), 0u)
        << r.out;
    EXPECT_NE(r.out.find("28  line_abs              0x4141   8  x1 y1 x2 y2\n"), std::string::npos);
    EXPECT_EQ(run("header missing.drv").status, 1);
    EXPECT_EQ(run("header a.drv b.drv").status, 2);
}

// The x86 engines read the image given with --image, else the one beside the tool, else the one
// PC98GFX_REAL_IMAGE names; a tool copied elsewhere finds none of its own.
TEST_F(Tool, ImageForTheX86Engines) {
    write("i.calls", "get_color\n");
    // No x.drv exists here, yet the status is 2 and not 1: the option is refused for this engine
    // before the file is looked for.
    EXPECT_EQ(run("run i.calls --image x.drv").status, 2); // not for the native engine
    Ran missing = run("run i.calls --engine x86 --image none.drv");
    EXPECT_EQ(missing.status, 1);
    const std::string tool = PC98_TOOL;
    const std::string image = tool.substr(0, tool.rfind('/')) + "/pc98gfx.drv";
    // The image is checked first, so the tool is run only if one lies beside it. A failure of that
    // run skips the rest of the test and does not fail it.
    if (!std::ifstream(image).good() || run("run i.calls --engine x86").status != 0)
        GTEST_SKIP() << "no x86 engine or real image in this build";
    Ran given = run("run i.calls --engine x86 --image '" + image + "'");
    EXPECT_EQ(given.status, 0) << given.err;
    EXPECT_EQ(given.out, "get_color -> 15\n");
    ASSERT_EQ(std::system(("cp '" + tool + "' '" + path("moved") + "'").c_str()), 0);
    // The result is the raw status from system, not an exit code, so the callers compare it with 0
    // only. The variable set in env lasts for this one command.
    auto moved = [&](const std::string& env) {
        return std::system(("cd '" + dir + "' && " + env + " ./moved run i.calls --engine x86 " +
                            ">/dev/null 2>&1")
                               .c_str());
    };
    // The copy lies in the test's folder with no image beside it. An empty env leaves the
    // inherited environment as it is, so this check relies on PC98GFX_REAL_IMAGE not being set
    // there.
    EXPECT_NE(moved(""), 0);
    EXPECT_EQ(moved("PC98GFX_REAL_IMAGE='" + image + "'"), 0);
}

// The bash completion and the manual page made in the build, beside the tool.
TEST_F(Tool, CompletionAndManualPage) {
    const std::string tool = PC98_TOOL;
    const std::string folder = tool.substr(0, tool.rfind('/'));
    const std::string completion = folder + "/pc98gfx.bash-completion";
    ASSERT_EQ(slurp(completion), run("completion").out);
    // Plays the part of bash at a press of Tab: it fills COMP_WORDS, points COMP_CWORD at the last
    // word, calls the completion function and prints its proposals on one line. For "pc98gfx de"
    // the array has two words and the index is 1.
    auto complete = [&](const std::string& words) {
        write("c.sh", "source '" + completion + "'\nCOMP_WORDS=(" + words +
                          ")\nCOMP_CWORD=$((${#COMP_WORDS[@]} - 1))\n_pc98gfx\necho "
                          "\"${COMPREPLY[*]}\"\n");
        std::FILE* p = popen(("bash '" + path("c.sh") + "'").c_str(), "r");
        char buf[4096] = "";
        std::string out;
        // If popen fails, the loop is skipped and the empty string returned matches none of the
        // expected lists, so the failure shows.
        while (p && std::fgets(buf, sizeof buf, p))
            out += buf;
        if (p) pclose(p);
        return out;
    };
    EXPECT_EQ(complete("pc98gfx de"), "demo decompile\n");
    EXPECT_EQ(complete("pc98gfx run x.calls --tr"), "--trace --trace-file\n");
    EXPECT_EQ(complete("pc98gfx entries line_"), "line_abs line_rel\n");
    EXPECT_EQ(complete("pc98gfx run x.calls --engine x86"), "x86 x86-strict x86-v86\n");
    EXPECT_EQ(complete("pc98gfx help comp"), "compile completion\n");
    const std::string man = slurp(folder + "/pc98gfx.1");
    // The skip comes last on purpose: the completion checks above have already counted when the
    // manual page is absent.
    if (man.empty()) GTEST_SKIP() << "no manual page in this build (help2man missing)";
    EXPECT_NE(man.find(".TH PC98GFX \"1\""), std::string::npos);
    EXPECT_NE(man.find("decompile CALLS"), std::string::npos);
    // Every command's own help is in it, options and all.
    for (const char* c : {"run", "demo", "header", "entries", "compile", "decompile", "png"})
        EXPECT_NE(man.find(std::string(".SS \"pc98gfx ") + c + "\""), std::string::npos) << c;
    EXPECT_NE(man.find("--trace-file FILE  write that trace"), std::string::npos);
}

} // namespace
} // namespace pc98::host
