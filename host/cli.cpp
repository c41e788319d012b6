// The command line: the command table, each command's help and its work. What commands share
// (options, the script, the engine) is in host/tool.h; how outputs are written, in
// host/outfiles.h.
#include "host/cli.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "harness/x86_engine.h"
#include "host/compile.h"
#include "host/decompile.h"
#include "host/outfiles.h"
#include "host/outputs.h"
#include "host/reference.h"
#include "host/runner.h"
#include "host/script.h"
#include "host/tool.h"
#include "host/trace.h"
#include "pc98gfx/entries.h"

#include <sys/stat.h>

#ifndef PC98_VERSION
// Has to be a string literal, also when the build defines it: dispatch joins it to the
// neighbouring literals for --version.
#define PC98_VERSION "unknown"
#endif

namespace pc98::host {

namespace {

// tool_help puts one synopsis line per entry of kCommands between this text and kToolOutro, so
// commands are not listed by hand here.
constexpr const char* kToolIntro =
    "Usage: pc98gfx COMMAND [OPTION]...\n"
    "Plays the calls of a host drawing application against the PC-9801 640 x 400 display\n"
    "driver on a simulated machine, and shows what the driver drew.\n"
    "\n"
    "Commands:\n";

constexpr const char* kToolOutro =
    "\n"
    "Options:\n"
    "  -h, --help        show this help; 'pc98gfx COMMAND --help' shows a command's help\n"
    "      --version     show the version\n"
    "\n"
    "Every FILE option takes '-' for standard output. Outputs are written all together after\n"
    "the last call, or not at all.\n"
    "\n"
    "Exit status: 0 done; 1 a file could not be read or written, or the engine asked for is\n"
    "not in this build; 2 a malformed script or command line; 3 a call failed the machine's\n"
    "checks.\n";

// The options described here are parsed in cmd_run, and the two have to be changed together.
// cmd_completion passes this text, with the command's name, to completion_script, so the help
// texts are also input to the completion and not only something to read.
constexpr const char* kRunHelp =
    "Usage: pc98gfx run SCRIPT [--png FILE] [--planes FILE] [--workbuf FILE] [--state FILE]\n"
    "                          [--gif FILE] [--frames DIR] [--scale N] [--trace]\n"
    "                          [--trace-file FILE] [--engine NAME] [--image FILE] [--count]\n"
    "Loads a fresh driver into a fresh simulated machine and runs the calls of the call script\n"
    "SCRIPT ('-' reads standard input) in order, through the driver's entry table.\n"
    "\n"
    "Prints one line per call that returns a result or writes through an @ pointer:\n"
    "  <entry> -> <result> <name>=<value> ...\n"
    "Text the driver prints through DOS goes to standard error.\n"
    "\n"
    "Options:\n"
    "      --png FILE      write the screen as a 640 x 400 PNG in the hardware colours\n"
    "      --gif FILE      write an animated GIF: the screen after every call that changed it\n"
    "      --frames DIR    write the same frames as PNGs into DIR, named by script line\n"
    "                      (line-00000.png is the screen before the first call)\n"
    "      --scale N       draw each screen pixel as N x N pixels in the pictures (1-8)\n"
    "      --trace         print every call to standard error: its line, entry, arguments,\n"
    "                      result and the number of plane bytes it changed\n"
    "      --trace-file FILE  write that trace to FILE instead\n"
    "      --planes FILE   write raw plane memory: blue, red, green, 32768 bytes each\n"
    "      --workbuf FILE  write the 16384-byte WorkBuffer (an empty file while there is none)\n"
    "      --state FILE    write the driver state after the last call as JSON\n"
    "      --engine NAME   native (default): the driver's C++ procedures run the calls;\n"
    "                      x86: the real 16-bit image runs them on an emulated 386;\n"
    "                      x86-strict: the same, stopping at any stray memory access;\n"
    "                      x86-v86: x86-strict in virtual-8086 mode, as under a memory\n"
    "                      manager (a privileged instruction fails the call)\n"
    "      --image FILE    the real image for the x86 engines (default: pc98gfx.drv beside\n"
    "                      the tool, or the file PC98GFX_REAL_IMAGE names)\n"
    "      --count         with an x86 engine: print the instructions the emulated CPU\n"
    "                      executed for every call, an estimate of the 80386 clock\n"
    "                      cycles they take, and the totals, to standard error\n"
    "  -h, --help          show this help\n"
    "\n"
    "A script is one call per line: an entry name and its arguments; '#' starts a comment.\n"
    "Integers are decimal or 0x-hexadecimal (-32768..65535); data is \"text\", p\"text\",\n"
    "{hex bytes} or [words]; @ is a pointer the driver writes. A malformed script is refused\n"
    "before any call (FILE:LINE:COLUMN: what was expected; exit status 2) and no file is\n"
    "written.\n"
    "\n"
    "A FILE of '-' is standard output; the result lines then go to standard error. The\n"
    "files are written together after the last call, or none of them: a file that is the\n"
    "script, or another output, or has no write permission is refused before any call.\n";

constexpr const char* kDemoHelp =
    "Usage: pc98gfx demo [--png FILE] [--scale N] [--engine NAME] [--image FILE]\n"
    "Runs the embedded demo script (examples/demo.calls), which shows every drawing entry at\n"
    "work on one screen, and writes the screen as a PNG.\n"
    "\n"
    "Options:\n"
    "      --png FILE  where to write the picture (default demo.png)\n"
    "      --scale N   draw each screen pixel as N x N pixels (1-8)\n"
    "      --engine NAME  native, x86, x86-strict or x86-v86, as for 'pc98gfx run'\n"
    "      --image FILE   the real image for the x86 engines\n"
    "  -h, --help      show this help\n";

constexpr const char* kHeaderHelp =
    "Usage: pc98gfx header [IMAGE]\n"
    "Prints the header bytes (offsets 0x00 to 0xDA) of the driver image as a hex dump, then\n"
    "the entry table: entry number, name, code offset, argument bytes and argument names.\n"
    "Without IMAGE, the image the native driver loads, as loaded; with IMAGE, the bytes of\n"
    "that driver file (such as the real image pc98gfx.drv) as they lie in it.\n"
    "\n"
    "Options:\n"
    "  -h, --help  show this help\n";

constexpr const char* kCompileHelp =
    "Usage: pc98gfx compile SCRIPT -o FILE\n"
    "Writes the calls of the call script SCRIPT ('-' reads standard input) as a binary call\n"
    "list for the DOS host program that runs the real driver image (target/dosbox): every\n"
    "call with its arguments, data literals included, in order. A script that does not start\n"
    "with init_driver gets a silent init_driver 0xA55A first, as 'pc98gfx run' does.\n"
    "\n"
    "Options:\n"
    "  -o, --output FILE  where to write the call list\n"
    "  -h, --help         show this help\n";

// The entries' help names their number, written out from the entry list when the tool is built.
constexpr std::string_view kEntriesHelpHead = "Usage: pc98gfx entries [NAME]...\n"
                                              "Lists the driver's ";
constexpr std::string_view kEntriesHelpTail =
    " entries in EntryTable order and init_driver (or only the entries\n"
    "NAME...): number, name, result and the arguments a call-script line gives, each with its\n"
    "name and kind.\n"
    "\n"
    "Options:\n"
    "  -h, --help  show this help\n";
// Counts decimal digits at compile time, to size the array below. It starts at one, so 0 gives 1;
// 75 is divided once and gives 2.
constexpr size_t decimal_digits(unsigned v) {
    size_t n = 1;
    for (; v >= 10; v /= 10)
        ++n;
    return n;
}
constexpr size_t kEntryCountDigits = decimal_digits(unsigned(kEntryCount));
// Joins head, number and tail while compiling. The array has one element more than the text, and
// s{} zeroes it, so the result ends in a NUL and its data() can serve as a C string.
constexpr auto kEntriesHelpText = [] {
    std::array<char, kEntriesHelpHead.size() + kEntryCountDigits + kEntriesHelpTail.size() + 1> s{};
    size_t i = 0;
    for (char c : kEntriesHelpHead)
        s[i++] = c;
    unsigned v = unsigned(kEntryCount);
    // Digits come out lowest first, so they are stored from the right: for 75, d = 1 stores '5'
    // and d = 0 stores '7'.
    for (size_t d = kEntryCountDigits; d-- > 0; v /= 10)
        s[i + d] = char('0' + v % 10);
    i += kEntryCountDigits;
    for (char c : kEntriesHelpTail)
        s[i++] = c;
    return s;
}();
// The array has static storage, so this pointer is a constant expression, which the constexpr
// table kCommands needs.
constexpr const char* kEntriesHelp = kEntriesHelpText.data();

constexpr const char* kDecompileHelp =
    "Usage: pc98gfx decompile CALLS [-o FILE]\n"
    "Writes the binary call list CALLS (as 'pc98gfx compile' writes it; '-' reads standard\n"
    "input) back as a call script, to standard output or FILE. Compiling that script gives the\n"
    "same bytes. Data literals come back as p\"text\" for the length-prefixed text entries,\n"
    "\"text\" for text ending in a NUL, [words] for points and {bytes} otherwise.\n"
    "\n"
    "Options:\n"
    "  -o, --output FILE  where to write the script (default: standard output)\n"
    "  -h, --help         show this help\n";

constexpr const char* kPngHelp =
    "Usage: pc98gfx png PLANES -o FILE [--scale N]\n"
    "Turns a plane dump into a PNG: 98304 bytes, plane 0 (blue), plane 1 (red), plane 2\n"
    "(green), 32768 bytes each, as the planes file of 'pc98gfx run' and HOST.COM's PLANES.BIN\n"
    "hold them.\n"
    "\n"
    "Options:\n"
    "  -o, --output FILE  where to write the PNG\n"
    "      --scale N      draw each screen pixel as N x N pixels (1-8)\n"
    "  -h, --help         show this help\n";

constexpr const char* kCompletionHelp =
    "Usage: pc98gfx completion\n"
    "Prints the bash completion of pc98gfx: its commands, their options and, after 'entries'\n"
    "and 'help', the entry and command names. Load it with: source <(pc98gfx completion)\n"
    "\n"
    "Options:\n"
    "  -h, --help  show this help\n";

constexpr const char* kHelpHelp = "Usage: pc98gfx help [COMMAND]\n"
                                  "Shows the help of the tool, or of COMMAND:\n";

// Encodes the three planes at the given scale and stages the PNG under a path that the caller has
// already declared. The file is left to the caller's commit(). planes comes without a length, so
// the caller answers for its size. An encoding failure is reported here, and callers turn false
// into kExitFile.
bool stage_picture(OutputSet& outs, const std::string& path, const uint8_t* planes,
                   unsigned scale) {
    std::vector<uint8_t> png;
    std::string err;
    if (!encode_png(planes, png, err, scale)) {
        say(stderr, "pc98gfx: cannot write " + quoted(path, std::string::npos) + ": " + err + "\n");
        return false;
    }
    return outs.stage(path, png.data(), png.size());
}

// --scale N: 1 when not given.
bool parse_scale(std::string_view command, const std::string& text, unsigned& scale, int& status) {
    scale = 1;
    // An empty text means the option was not given, since the callers start with an empty string.
    if (text.empty()) return true;
    unsigned v = 0;
    // Two characters at most keep v below 100, so the sum cannot overflow however long the
    // argument is. A leading zero is accepted: 04 means 4.
    bool ok = text.size() <= 2;
    for (char c : text)
        ok = ok && c >= '0' && c <= '9' && (v = v * 10 + unsigned(c - '0'), true);
    if (ok && v >= 1 && v <= kMaxScale) {
        scale = v;
        return true;
    }
    status =
        usage_error(command, "--scale " + quoted(text) + ": expected a whole number from 1 to " +
                                 std::to_string(kMaxScale));
    return false;
}

// The pictures of --gif and --frames, staged with the other outputs. The frames are declared
// here, once the run has named them; a frames folder made here goes again when nothing is
// committed into it.
class FramesFolder {
  public:
    // Runs on the early returns of cmd_run too. rmdir removes only an empty directory, so a folder
    // that already holds files stays, and made_ keeps a folder that existed before the run from
    // being touched.
    ~FramesFolder() {
        if (made_ && !kept_) rmdir(dir_.c_str());
    }
    // Runs after the last call, since only then are the frames and their names known. A frame that
    // could not be encoded is reported before the folder is made. Each frame is then declared and
    // staged in turn, and the first refusal ends the work.
    bool stage(OutputSet& outs, const Animation& anim, const std::string& dir) {
        dir_ = dir;
        if (!anim.frames_error().empty()) {
            say(stderr, "pc98gfx: cannot write into " + quoted(dir, std::string::npos) + ": " +
                            anim.frames_error() + "\n");
            return false;
        }
        // mkdir makes only the last part of the path, so a missing parent is an error. EEXIST is
        // accepted, which lets a run write into a folder from an earlier one; made_ then stays
        // false.
        if (mkdir(dir.c_str(), 0777) == 0) {
            made_ = true;
        } else if (errno != EEXIST) {
            say(stderr, "pc98gfx: cannot make " + quoted(dir, std::string::npos) + ": " +
                            std::strerror(errno) + "\n");
            return false;
        }
        for (const Animation::Frame& f : anim.frames()) {
            const std::string path = dir + "/" + f.name;
            // declare returns an exit status, with 0 for accepted. It is reduced to false here, so
            // cmd_run ends with kExitFile whatever the status was.
            if (outs.declare("--frames", path) != 0) return false;
            if (!outs.stage(path, f.png.data(), f.png.size())) return false;
        }
        return true;
    }
    // To be called only once commit() has succeeded; until then the destructor treats the folder
    // as left over.
    void keep() { kept_ = true; }

  private:
    std::string dir_;
    bool made_ = false, kept_ = false;
};

// Ends the animation: finish_gif writes the frame still waiting and closes the encoder, so no call
// may be observed after this. An encoding error that arose during the run, or the lack of giflib,
// is reported at this point too.
bool stage_gif(OutputSet& outs, Animation& anim, const std::string& gif) {
    std::vector<uint8_t> bytes;
    std::string err;
    if (!anim.finish_gif(bytes, err)) {
        say(stderr, "pc98gfx: cannot write " + quoted(gif, std::string::npos) + ": " + err + "\n");
        return false;
    }
    return outs.stage(gif, bytes.data(), bytes.size());
}

// The text the driver printed through DOS, for a terminal: DOS ends its lines in CR LF, shown
// as a newline; any other control byte is shown escaped.
std::string notice_text(std::string_view notice) {
    std::string r;
    r.reserve(notice.size());
    for (size_t i = 0; i < notice.size(); ++i) {
        const char c = notice[i];
        // Only a CR directly before an LF is dropped, so "OK\r\n" becomes "OK\n". A lone CR, or
        // one at the very end, falls through to printable and stays visible.
        if (c == '\r' && i + 1 < notice.size() && notice[i + 1] == '\n') continue;
        if (c == '\n' || c == '\t')
            r += c;
        else
            r += printable(notice.substr(i, 1));
    }
    return r;
}

// --count: what every call cost on the x86 engine, one line per call and a total, with the
// estimated 80386 clocks when the build has the decoder:
//   scene.calls:3: line_abs 1234 instructions, 4321 cycles
//   scene.calls: 2 calls, 1501 instructions, 5210 cycles (80386 estimate)
class CostReport final : public CallObserver {
  public:
    // The engine is borrowed, not owned: cmd_run's session has to outlive this report. With a null
    // engine, after_call records nothing.
    CostReport(std::string_view file, const sim::FarCallEngine* engine)
        : file_(file), engine_(engine) {}
    // Costs belong to calls, so the starting screen is of no interest here.
    void begin(const uint8_t* const*) override {}
    void after_call(const CallRecord& record) override {
        sim::X86CallCost cost;
        // The engine reports only the cost of its latest call, so it has to be asked after each
        // one, before the next runs. A call without a cost gets no line and is left out of the
        // totals.
        if (!engine_ || !sim::x86_last_call_cost(*engine_, cost)) return;
        text_ += file_;
        // A record without a script call is the init_driver that runs ahead of a script that does
        // not start with one; it has no line number to show.
        if (record.call)
            text_ +=
                ":" + std::to_string(record.call->line) + ": " + entry_name(record.call->entry);
        else
            text_ += ": init_driver (before the first call)";
        text_ += " " + std::to_string(cost.instructions) + " instructions";
        if (cost.timed) text_ += ", " + std::to_string(cost.cycles) + " cycles";
        text_ += '\n';
        total_ += cost.instructions;
        cycles_ += cost.cycles;
        // Instructions that the clock table does not know add nothing to the estimate that can be
        // relied on, so they are counted apart and text() names their number beside the cycles.
        untimed_ += cost.untimed;
        timed_ = cost.timed;
        ++calls_;
    }
    // Adds the total line to a copy of the collected lines, so asking for the text changes nothing
    // and can be repeated. The count of instructions outside the table appears only when it is not
    // zero.
    std::string text() const {
        std::string t = text_ + file_ + ": " + std::to_string(calls_) + " calls, " +
                        std::to_string(total_) + " instructions";
        if (timed_) {
            t += ", " + std::to_string(cycles_) + " cycles (80386 estimate";
            if (untimed_) t += "; " + std::to_string(untimed_) + " instructions not in its table";
            t += ')';
        } else {
            t += " (no cycle estimate: built without Capstone)";
        }
        return t + '\n';
    }

  private:
    std::string file_;
    const sim::FarCallEngine* engine_;
    std::string text_;
    uint64_t total_ = 0, calls_ = 0, cycles_ = 0, untimed_ = 0;
    bool timed_ = false;
};

// Everything that can be refused beforehand is checked first: options, scale, engine, script and
// output paths. Then the calls run, the texts are printed, the outputs are staged, and one commit
// writes them. An early return before the commit therefore leaves no output file. The status of
// the run itself is returned last, after the files are written.
int cmd_run(int argc, char** argv) {
    std::string png, planes, workbuf, state, engine, image, gif, frames, scale_text, trace_file;
    bool help = false, trace = false, count = false;
    std::vector<std::string> pos;
    int status = 0;
    // Each option names either a string to fill or a flag to set, and the other pointer is null.
    // Words that are not options collect in pos. When parsing fails, status already holds the exit
    // code.
    if (!parse_options("run", argc, argv,
                       {{"png", &png, nullptr},
                        {"planes", &planes, nullptr},
                        {"workbuf", &workbuf, nullptr},
                        {"state", &state, nullptr},
                        {"gif", &gif, nullptr},
                        {"frames", &frames, nullptr},
                        {"scale", &scale_text, nullptr},
                        {"trace", nullptr, &trace},
                        {"trace-file", &trace_file, nullptr},
                        {"engine", &engine, nullptr},
                        {"image", &image, nullptr},
                        {"count", nullptr, &count},
                        {"help", nullptr, &help}},
                       pos, status))
        return status;
    if (help) {
        say(stdout, kRunHelp);
        return kExitOk;
    }
    if (pos.empty()) return usage_error("run", "missing SCRIPT (a file, or - for standard input)");
    if (pos.size() > 1) return usage_error("run", "unexpected argument " + quoted(pos[1]));
    unsigned scale = 1;
    if (!parse_scale("run", scale_text, scale, status)) return status;
    // Frames are several files, so they cannot share one stream the way a single output can.
    if (frames == "-") return usage_error("run", "--frames needs a folder, not standard output");

    sim::SessionOptions session;
    if (!session_for("run", engine, image, session, status, count)) return status;
    Script script;
    FileId input;
    // load_script gives 0 for success or the exit status to end with. It also fills in the
    // identity of the input, which set_input passes on so that an output naming the script itself
    // is refused rather than overwriting it.
    if (int s = load_script(pos[0], script, input)) return s;
    OutputSet outs;
    outs.set_input(input);
    const std::pair<const char*, const std::string*> files[] = {
        {"--png", &png},     {"--planes", &planes}, {"--workbuf", &workbuf},
        {"--state", &state}, {"--gif", &gif},       {"--trace-file", &trace_file}};
    // Declared before the run, so a bad path costs no calls. Options not given are empty and
    // skipped. --frames is missing from the table because its file names exist only after the run;
    // FramesFolder::stage declares them.
    for (const auto& [option, file] : files)
        if (!file->empty())
            if (int s = outs.declare(option, *file)) return s;

    const std::string name = script_name(pos[0]);
    // What sees every call: the trace, then the animation.
    Trace tracer(script, name);
    // Built even when no pictures are wanted, but it sees calls only if it is added to the
    // observers below. Both kinds of picture use the one scale.
    Animation anim({.scale = scale, .gif = !gif.empty(), .frames = !frames.empty()});
    CostReport costs(name, session.engine.get());
    // The observers hold pointers to the three objects above, which must therefore live until
    // run_calls returns. A null pointer is passed when nobody listens.
    Observers observers;
    if (count) observers.add(&costs);
    // --trace-file alone also needs the tracer, though its text then goes only to the file. With
    // both options the same text goes to both places.
    if (trace || !trace_file.empty()) observers.add(&tracer);
    if (!gif.empty() || !frames.empty()) observers.add(&anim);
    RunOutput run = run_calls(script, name, session, observers.empty() ? nullptr : &observers);
    if (trace) say(stderr, tracer.text());
    if (count) say(stderr, costs.text());
    say(stderr, notice_text(run.notice));
    // A picture on standard output leaves the result lines to standard error.
    say(outs.uses_stdout() ? stderr : stdout, run.results);
    // Flushed before anything is staged: if the result lines cannot be written, the command ends
    // with no output file. It also puts the results out ahead of the diagnostics when both streams
    // share a terminal.
    if (!flush_stdout()) return kExitFile;
    say(stderr, run.diagnostics);

    // run.status is not looked at before the last line, so a run whose call failed still gets its
    // pictures and dumps, showing the state it ended in.
    if (!png.empty() && !stage_picture(outs, png, run.planes.data(), scale)) return kExitFile;
    if (!planes.empty() && !outs.stage(planes, run.planes.data(), run.planes.size()))
        return kExitFile;
    if (!workbuf.empty() && !outs.stage(workbuf, run.workbuf.data(), run.workbuf.size()))
        return kExitFile;
    if (!state.empty() && !outs.stage(state, run.state.data(), run.state.size())) return kExitFile;
    if (!trace_file.empty() && !outs.stage(trace_file, tracer.text().data(), tracer.text().size()))
        return kExitFile;
    if (!gif.empty() && !stage_gif(outs, anim, gif)) return kExitFile;
    // Lives until the function returns, so a failure in staging or in commit() lets its destructor
    // take a newly made folder away again. keep() has to come after the commit for that reason.
    FramesFolder folder;
    if (!frames.empty() && !folder.stage(outs, anim, frames)) return kExitFile;
    if (!outs.commit()) return kExitFile;
    folder.keep();
    return run.status;
}

// The same course as cmd_run with a fixed script and one output. png starts with its default name,
// which --png replaces, so there is always a path to declare, and it is declared before the calls
// run.
int cmd_demo(int argc, char** argv) {
    std::string png = "demo.png", engine, image, scale_text;
    bool help = false;
    std::vector<std::string> pos;
    int status = 0;
    if (!parse_options("demo", argc, argv,
                       {{"png", &png, nullptr},
                        {"scale", &scale_text, nullptr},
                        {"engine", &engine, nullptr},
                        {"image", &image, nullptr},
                        {"help", nullptr, &help}},
                       pos, status))
        return status;
    if (help) {
        say(stdout, kDemoHelp);
        return kExitOk;
    }
    if (!pos.empty()) return usage_error("demo", "unexpected argument " + quoted(pos[0]));
    unsigned scale = 1;
    if (!parse_scale("demo", scale_text, scale, status)) return status;
    sim::SessionOptions session;
    if (!session_for("demo", engine, image, session, status)) return status;
    OutputSet outs;
    if (int s = outs.declare("--png", png)) return s;
    // run_script takes the script as text, so parsing is part of the run and its errors arrive
    // through run.status instead of a separate load step.
    RunOutput run = run_script(kDemoScript, "demo.calls", session);
    // kRefused is a marker of the runner rather than an exit status, so it is translated here. No
    // picture is staged in that case; with another status the picture is written and the status is
    // returned.
    if (run.status == kRefused) {
        say(stderr, run.diagnostics);
        return kExitUsage;
    }
    say(stderr, run.diagnostics);
    if (!stage_picture(outs, png, run.planes.data(), scale) || !outs.commit()) return kExitFile;
    // The sentence moves to standard error when the PNG itself occupies standard output, where it
    // would spoil the image. The size is that of the scaled picture: at scale 2 it reads 1280 x
    // 800.
    say(outs.uses_stdout() ? stderr : stdout,
        "pc98gfx: wrote " + printable(png == "-" ? "standard output" : png) + " (" +
            std::to_string(640 * scale) + " x " + std::to_string(400 * scale) + ")\n");
    return run.status;
}

// Works without a simulated machine or an OutputSet: both forms only produce a listing for
// standard output. The form without IMAGE lists the built-in image; the other reads the file first
// and labels the listing with its name.
int cmd_header(int argc, char** argv) {
    bool help = false;
    std::vector<std::string> pos;
    int status = 0;
    if (!parse_options("header", argc, argv, {{"help", nullptr, &help}}, pos, status))
        return status;
    if (help) {
        say(stdout, kHeaderHelp);
        return kExitOk;
    }
    if (pos.size() > 1) return usage_error("header", "unexpected argument " + quoted(pos[1]));
    if (pos.empty()) {
        say(stdout, header_listing());
        return kExitOk;
    }
    std::string bytes;
    FileId id;
    // read_script serves as a plain file reader here: the string is a byte buffer, and the image
    // is not parsed as a script. The file's identity goes unused, as no output file could clash
    // with it.
    if (!read_script(pos[0], bytes, id)) return kExitFile;
    say(stdout, header_listing(std::vector<uint8_t>(bytes.begin(), bytes.end()),
                               "DriverHeader of " + printable(script_name(pos[0]))));
    return kExitOk;
}

int cmd_entries(int argc, char** argv) {
    bool help = false;
    std::vector<std::string> pos;
    int status = 0;
    if (!parse_options("entries", argc, argv, {{"help", nullptr, &help}}, pos, status))
        return status;
    if (help) {
        say(stdout, kEntriesHelp);
        return kExitOk;
    }
    if (pos.empty()) {
        say(stdout, entries_listing());
        return kExitOk;
    }
    std::string text, unknown;
    // The text is printed only after the whole request has succeeded, so one unknown name means a
    // usage error and no partial list.
    if (!entries_listing(pos, text, unknown))
        return usage_error("entries", "unknown entry " + quoted(unknown));
    say(stdout, text);
    return kExitOk;
}

// The command line of a command that reads one file and writes -o FILE (compile, decompile,
// png): "-o FILE" taken as "--output FILE", the command's own options, --help, then exactly one
// positional argument, the input. Returns false when the command is done, with `status` set:
// its help shown, or a usage error.
bool parse_one_input(const char* command, const char* help_text, const char* input_name, int argc,
                     char** argv, std::vector<OptionDef> options, std::string& output,
                     std::string& input, int& status) {
    // Works on copies, so argv stays as it was. The pointers in ptrs refer to these strings, so
    // args must not grow or change once they are collected.
    std::vector<std::string> args(argv, argv + argc), pos;
    std::vector<char*> ptrs;
    for (std::string& a : args) {
        // The rename comes before data() is taken, because assigning a longer text may move the
        // string's buffer.
        if (a == "-o") a = "--output";
        ptrs.push_back(a.data());
    }
    bool help = false;
    // options is a copy, so the two shared entries are added for this call only. help is a local
    // whose address is used no later than parse_options below.
    options.push_back({"output", &output, nullptr});
    options.push_back({"help", nullptr, &help});
    status = 0;
    if (!parse_options(command, int(ptrs.size()), ptrs.data(), options, pos, status)) return false;
    // Help is looked at before the positional arguments, so --help works without an input file.
    // The false return tells the caller to stop, while kExitOk in status makes that a success.
    if (help) {
        say(stdout, help_text);
        status = kExitOk;
        return false;
    }
    if (pos.empty()) {
        status = usage_error(command, std::string("missing ") + input_name +
                                          " (a file, or - for standard input)");
        return false;
    }
    if (pos.size() > 1) {
        status = usage_error(command, "unexpected argument " + quoted(pos[1]));
        return false;
    }
    input = pos[0];
    return true;
}

// Reads the list, then declares the output, so that the input's identity is known when the output
// path is checked. A list that cannot be decoded ends with exit status 2 before anything is
// staged.
int cmd_decompile(int argc, char** argv) {
    std::string output, in;
    int status = 0;
    if (!parse_one_input("decompile", kDecompileHelp, "CALLS", argc, argv, {}, output, in, status))
        return status;
    std::string bytes, text, err;
    FileId input;
    if (!read_script(in, bytes, input)) return kExitFile;
    OutputSet outs;
    outs.set_input(input);
    // Unlike compile and png, this command makes text, so a missing -o means standard output.
    // Replacing the empty name first lets the default take the same declare, stage and commit path
    // as a file.
    if (output.empty()) output = "-";
    if (int s = outs.declare("-o", output)) return s;
    if (!decompile_calls(std::vector<uint8_t>(bytes.begin(), bytes.end()), text, err)) {
        say(stderr, printable(script_name(in)) + ": " + err + "\n");
        return kExitUsage;
    }
    if (!outs.stage(output, text.data(), text.size()) || !outs.commit()) return kExitFile;
    return kExitOk;
}

int cmd_png(int argc, char** argv) {
    std::string output, scale_text, in;
    int status = 0;
    if (!parse_one_input("png", kPngHelp, "PLANES", argc, argv, {{"scale", &scale_text, nullptr}},
                         output, in, status))
        return status;
    unsigned scale = 1;
    if (!parse_scale("png", scale_text, scale, status)) return status;
    // Checked before the input is read, so a forgotten -o does not wait for standard input.
    if (output.empty()) return usage_error("png", "missing -o FILE");
    std::string bytes;
    FileId input;
    if (!read_script(in, bytes, input)) return kExitFile;
    OutputSet outs;
    outs.set_input(input);
    if (int s = outs.declare("-o", output)) return s;
    // The size must match exactly, because stage_picture receives a bare pointer and would read
    // past a short dump. The expected 98304 bytes are three planes of 32768.
    if (bytes.size() != kPlaneFileBytes) {
        say(stderr, printable(script_name(in)) + ": " + std::to_string(bytes.size()) +
                        " bytes: expected a plane dump of " + std::to_string(kPlaneFileBytes) +
                        " bytes\n");
        return kExitUsage;
    }
    if (!stage_picture(outs, output, reinterpret_cast<const uint8_t*>(bytes.data()), scale) ||
        !outs.commit())
        return kExitFile;
    return kExitOk;
}

// Declared ahead because kCommands needs its address, while its body walks kCommands.
int cmd_completion(int argc, char** argv);

// Runs no calls: the script is only parsed and written in binary form. The checks come in the
// order missing -o, bad script, refused output path, then whether the calls fit the format.
int cmd_compile(int argc, char** argv) {
    std::string output, in;
    int status = 0;
    if (!parse_one_input("compile", kCompileHelp, "SCRIPT", argc, argv, {}, output, in, status))
        return status;
    if (output.empty()) return usage_error("compile", "missing -o FILE");
    Script script;
    FileId input;
    if (int s = load_script(in, script, input)) return s;
    OutputSet outs;
    outs.set_input(input);
    if (int s = outs.declare("-o", output)) return s;
    ParseError err;
    // Has to pass before compile_calls, which returns only bytes and has no way to report an
    // error. The error is printed like a parse error, under the script's name.
    if (!compile_fits(script, err)) {
        say(stderr, format_error(script_name(in), err));
        return kExitUsage;
    }
    const std::vector<uint8_t> bin = compile_calls(script);
    if (!outs.stage(output, bin.data(), bin.size()) || !outs.commit()) return kExitFile;
    return kExitOk;
}

// Declared ahead for the same reason as cmd_completion: the table refers to it, and it reads the
// table.
int cmd_help(int argc, char** argv);

// The commands, in the order the tool's help lists them.
struct Command {
    // find_command compares this with the typed word in full, so abbreviations are not recognised.
    const char* name;
    const char* synopsis; // the command's line in the tool's help
    const char* help;
    // Gets the arguments after the command's name, so argv[0] is already the first option or file.
    // The result becomes the exit status of the tool.
    int (*run)(int argc, char** argv);
};

// One row is enough to make a command known to dispatch, the tool's help, 'help COMMAND', the list
// of names and the completion. A synopsis that wraps has to indent its second line by 20 columns
// itself, since tool_help indents only the first.
constexpr Command kCommands[] = {
    {"run", "run SCRIPT        run a call script ('-' reads standard input), print its results",
     kRunHelp, cmd_run},
    {"demo", "demo              draw the demo screen into demo.png", kDemoHelp, cmd_demo},
    {"header",
     "header [IMAGE]    show the header bytes and the entry table of the loaded image, or\n"
     "                    of the driver file IMAGE",
     kHeaderHelp, cmd_header},
    {"entries",
     "entries [NAME]    list every entry (or NAME): number, result, argument names, kinds",
     kEntriesHelp, cmd_entries},
    {"compile",
     "compile SCRIPT    write a call script as the binary call list of the DOS host program",
     kCompileHelp, cmd_compile},
    {"decompile", "decompile CALLS   write a binary call list back as a call script",
     kDecompileHelp, cmd_decompile},
    {"png", "png PLANES        turn a plane dump (of 'run', or HOST.COM's PLANES.BIN) into a PNG",
     kPngHelp, cmd_png},
    {"completion", "completion        print the bash completion of the tool", kCompletionHelp,
     cmd_completion},
    {"help", "help [COMMAND]    show this help, or the help of a command", kHelpHelp, cmd_help},
};

int cmd_completion(int argc, char** argv) {
    bool help = false;
    std::vector<std::string> pos;
    int status = 0;
    if (!parse_options("completion", argc, argv, {{"help", nullptr, &help}}, pos, status))
        return status;
    if (help) {
        say(stdout, kCompletionHelp);
        return kExitOk;
    }
    if (!pos.empty()) return usage_error("completion", "unexpected argument " + quoted(pos[0]));
    std::vector<CommandHelp> commands;
    // The pairs are built from kCommands, so the completion follows the table without a list of
    // its own.
    for (const Command& c : kCommands)
        commands.push_back({c.name, c.help});
    say(stdout, completion_script(commands));
    return kExitOk;
}

// Returns a pointer into the static table, valid for the whole run, or null when no name matches.
// Both callers turn null into a usage error.
const Command* find_command(std::string_view name) {
    for (const Command& c : kCommands)
        if (name == c.name) return &c;
    return nullptr;
}

// Joins the names in table order, as in "run, demo, header"; the separator is left out while the
// string is still empty, so none leads the list.
std::string command_names() {
    std::string names;
    for (const Command& c : kCommands)
        names += std::string(names.empty() ? "" : ", ") + c.name;
    return names;
}

// Built anew on request from the table, with each synopsis indented by two spaces. Used by 'help'
// without a name and by --help and -h in place of a command.
std::string tool_help() {
    std::string h = kToolIntro;
    for (const Command& c : kCommands)
        h += std::string("  ") + c.synopsis + "\n";
    return h + kToolOutro;
}

int cmd_help(int argc, char** argv) {
    bool help = false;
    std::vector<std::string> pos;
    int status = 0;
    if (!parse_options("help", argc, argv, {{"help", nullptr, &help}}, pos, status)) return status;
    if (help) {
        // kHelpHelp ends in a colon and leaves the names to be added here, so they stay in step
        // with the table.
        say(stdout, std::string(kHelpHelp) + "  " + command_names() + "\n");
        return kExitOk;
    }
    if (pos.empty()) {
        say(stdout, tool_help());
        return kExitOk;
    }
    const Command* c = find_command(pos[0]);
    // At most one command can be asked for. The test of c comes first, and because both failures
    // return here, c is not null below.
    if (!c || pos.size() > 1) return usage_error("help", "unknown command " + quoted(pos.back()));
    say(stdout, c->help);
    return kExitOk;
}

// Picks the command by the first word. The tool's own options are recognised only in that place;
// after a command name, all words belong to the command, which is why 'run --help' shows the help
// of run.
int dispatch(int argc, char** argv) {
    if (argc < 2) return usage_error("", "missing COMMAND (" + command_names() + ")");
    std::string_view first = argv[1];
    if (first == "--help" || first == "-h") {
        say(stdout, tool_help());
        return kExitOk;
    }
    if (first == "--version") {
        say(stdout, "pc98gfx " PC98_VERSION "\n");
        return kExitOk;
    }
    // Two words are dropped, the program's name and the command's. For "pc98gfx png a.bin -o
    // b.png", argc is 5 and cmd_png gets 3.
    if (const Command* c = find_command(first)) return c->run(argc - 2, argv + 2);
    // Both cases end as usage errors; the leading dash only decides which word the message uses.
    // The empty check comes first because an empty argument has no first character.
    if (!first.empty() && first[0] == '-')
        return usage_error("", "unknown option " + quoted(first));
    return usage_error("", "unknown command " + quoted(first));
}

} // namespace

// The outermost layer: it turns the exceptions caught below into a message and kExitFile, and
// otherwise returns what dispatch gave. Commands can therefore let such errors pass through, and
// their objects, such as FramesFolder, still clean up on the way out.
int cli_main(int argc, char** argv) {
    // A reader that goes away shows as a failed write, handled like any other.
    std::signal(SIGPIPE, SIG_IGN);
    int status;
    try {
        status = dispatch(argc, argv);
    } catch (const std::bad_alloc&) {
        // bad_alloc is itself a std::exception, so its handler has to stand first to be reached.
        say(stderr, "pc98gfx: out of memory\n");
        return kExitFile;
    } catch (const std::exception& e) { // the machine could not be set up
        say(stderr, std::string("pc98gfx: ") + e.what() + "\n");
        return kExitFile;
    }
    // Text may still sit in the stream's buffer, so a full disk or a closed pipe can show only at
    // this flush. It turns a success into kExitFile, but a status that already tells of an error
    // is kept.
    if (!flush_stdout() && status == kExitOk) status = kExitFile;
    return status;
}

} // namespace pc98::host
