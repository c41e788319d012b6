// The command line: the command table, each command's help and its work. What commands share
// (options, the script, the engine) is in host/tool.h; how outputs are written, in
// host/outfiles.h.
#include "host/cli.h"

#include <csignal>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/compile.h"
#include "host/outfiles.h"
#include "host/outputs.h"
#include "host/runner.h"
#include "host/script.h"
#include "host/tool.h"

#ifndef PC98_VERSION
#define PC98_VERSION "unknown"
#endif

namespace pc98::host {

namespace {

constexpr const char* kToolIntro =
    "Usage: pc98gfx COMMAND [OPTION]...\n"
    "Plays the calls of a host drawing application against the PC-9801 640 x 400 display\n"
    "driver on a simulated machine, and shows what the driver drew.\n"
    "\n"
    "Commands:\n";

constexpr const char* kToolOutro =
    "\n"
    "Options:\n"
    "  -h, --help      show this help; 'pc98gfx COMMAND --help' shows a command's help\n"
    "      --version   show the version\n"
    "\n"
    "Every FILE option takes '-' for standard output. Outputs are written all together after\n"
    "the last call, or not at all.\n"
    "\n"
    "Exit status: 0 done; 1 a file could not be read or written, or the engine asked for is\n"
    "not in this build; 2 a malformed script or command line; 3 a call failed the machine's\n"
    "checks.\n";

constexpr const char* kRunHelp =
    "Usage: pc98gfx run SCRIPT [--png FILE] [--planes FILE] [--workbuf FILE] [--state FILE]\n"
    "                          [--engine NAME]\n"
    "Loads a fresh driver into a fresh simulated machine and runs the calls of the call script\n"
    "SCRIPT ('-' reads standard input) in order, through the driver's entry table.\n"
    "\n"
    "Prints one line per call that returns a result or writes through an @ pointer:\n"
    "  <entry> -> <result> <name>=<value> ...\n"
    "Text the driver prints through DOS goes to standard error.\n"
    "\n"
    "Options:\n"
    "      --png FILE      write the screen as a 640 x 400 PNG in the hardware colours\n"
    "      --planes FILE   write raw plane memory: blue, red, green, 32768 bytes each\n"
    "      --workbuf FILE  write the 16384-byte WorkBuffer (an empty file while there is none)\n"
    "      --state FILE    write the driver state after the last call as JSON\n"
    "      --engine NAME   native (default): the driver's C++ procedures run the calls;\n"
    "                      x86: the real 16-bit image runs them on an emulated 386;\n"
    "                      x86-strict: the same, stopping at any stray memory access\n"
    "  -h, --help          show this help\n"
    "\n"
    "A script is one call per line: an entry name and its arguments; '#' starts a comment.\n"
    "Integers are decimal or 0x-hexadecimal (-32768..65535); data is \"text\", p\"text\",\n"
    "{hex bytes} or [words]; @ is a pointer the driver writes. A malformed script is refused\n"
    "before any call (FILE:LINE:COLUMN: what was expected; exit status 2) and no file is\n"
    "written.\n";

constexpr const char* kDemoHelp =
    "Usage: pc98gfx demo [--png FILE] [--engine NAME]\n"
    "Runs the embedded demo script (examples/demo.calls), which shows every drawing entry at\n"
    "work on one screen, and writes the screen as a PNG.\n"
    "\n"
    "Options:\n"
    "      --png FILE  where to write the picture (default demo.png)\n"
    "      --engine NAME  native, x86 or x86-strict, as for 'pc98gfx run'\n"
    "  -h, --help      show this help\n";

constexpr const char* kHeaderHelp =
    "Usage: pc98gfx header\n"
    "Loads the driver image and prints its header bytes (offsets 0x00 to 0xDA) as a hex dump,\n"
    "then the entry table: entry number, name, code offset and argument bytes.\n"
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

constexpr const char* kHelpHelp = "Usage: pc98gfx help [COMMAND]\n"
                                  "Shows the help of the tool, or of COMMAND:\n";

bool stage_png(OutputSet& outs, const std::string& path, const RunOutput& run) {
    std::vector<uint8_t> png;
    std::string err;
    if (!encode_png(run.planes.data(), png, err)) {
        say(stderr, "pc98gfx: cannot write " + quoted(path, std::string::npos) + ": " + err + "\n");
        return false;
    }
    return outs.stage(path, png.data(), png.size());
}

// The text the driver printed through DOS, for a terminal: DOS ends its lines in CR LF.
std::string notice_text(std::string_view notice) {
    std::string r;
    r.reserve(notice.size());
    for (size_t i = 0; i < notice.size(); ++i)
        if (!(notice[i] == '\r' && i + 1 < notice.size() && notice[i + 1] == '\n')) r += notice[i];
    return r;
}

int cmd_run(int argc, char** argv) {
    std::string png, planes, workbuf, state, engine;
    bool help = false;
    std::vector<std::string> pos;
    int status = 0;
    if (!parse_options("run", argc, argv,
                       {{"png", &png, nullptr},
                        {"planes", &planes, nullptr},
                        {"workbuf", &workbuf, nullptr},
                        {"state", &state, nullptr},
                        {"engine", &engine, nullptr},
                        {"help", nullptr, &help}},
                       pos, status))
        return status;
    if (help) {
        say(stdout, kRunHelp);
        return kExitOk;
    }
    if (pos.empty()) return usage_error("run", "missing SCRIPT (a file, or - for standard input)");
    if (pos.size() > 1) return usage_error("run", "unexpected argument " + quoted(pos[1]));

    sim::SessionOptions session;
    if (!session_for("run", engine, session, status)) return status;
    std::string text;
    FileId input;
    if (!read_script(pos[0], text, input)) return kExitFile;
    OutputSet outs;
    outs.set_input(input);
    const std::pair<const char*, const std::string*> files[] = {
        {"--png", &png}, {"--planes", &planes}, {"--workbuf", &workbuf}, {"--state", &state}};
    for (const auto& [option, file] : files)
        if (!file->empty())
            if (int s = outs.declare(option, *file)) return s;

    RunOutput run = run_script(text, script_name(pos[0]), session);
    if (run.status == kRefused) {
        say(stderr, run.diagnostics);
        return kExitUsage;
    }
    say(stderr, notice_text(run.notice));
    // A picture on standard output leaves the result lines to standard error.
    say(outs.uses_stdout() ? stderr : stdout, run.results);
    if (!flush_stdout()) return kExitFile;
    say(stderr, run.diagnostics);

    if (!png.empty() && !stage_png(outs, png, run)) return kExitFile;
    if (!planes.empty() && !outs.stage(planes, run.planes.data(), run.planes.size()))
        return kExitFile;
    if (!workbuf.empty() && !outs.stage(workbuf, run.workbuf.data(), run.workbuf.size()))
        return kExitFile;
    if (!state.empty() && !outs.stage(state, run.state.data(), run.state.size())) return kExitFile;
    if (!outs.commit()) return kExitFile;
    return run.status;
}

int cmd_demo(int argc, char** argv) {
    std::string png = "demo.png", engine;
    bool help = false;
    std::vector<std::string> pos;
    int status = 0;
    if (!parse_options(
            "demo", argc, argv,
            {{"png", &png, nullptr}, {"engine", &engine, nullptr}, {"help", nullptr, &help}}, pos,
            status))
        return status;
    if (help) {
        say(stdout, kDemoHelp);
        return kExitOk;
    }
    if (!pos.empty()) return usage_error("demo", "unexpected argument " + quoted(pos[0]));
    sim::SessionOptions session;
    if (!session_for("demo", engine, session, status)) return status;
    OutputSet outs;
    if (int s = outs.declare("--png", png)) return s;
    RunOutput run = run_script(kDemoScript, "demo.calls", session);
    if (run.status == kRefused) {
        say(stderr, run.diagnostics);
        return kExitUsage;
    }
    say(stderr, run.diagnostics);
    if (!stage_png(outs, png, run) || !outs.commit()) return kExitFile;
    say(outs.uses_stdout() ? stderr : stdout,
        "pc98gfx: wrote " + printable(png == "-" ? "standard output" : png) + " (640 x 400)\n");
    return run.status;
}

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
    if (!pos.empty()) return usage_error("header", "unexpected argument " + quoted(pos[0]));
    say(stdout, header_listing());
    return kExitOk;
}

int cmd_compile(int argc, char** argv) {
    std::string output;
    bool help = false;
    std::vector<std::string> args(argv, argv + argc), pos;
    for (std::string& a : args)
        if (a == "-o") a = "--output";
    std::vector<char*> ptrs;
    for (std::string& a : args)
        ptrs.push_back(a.data());
    int status = 0;
    if (!parse_options("compile", int(ptrs.size()), ptrs.data(),
                       {{"output", &output, nullptr}, {"help", nullptr, &help}}, pos, status))
        return status;
    if (help) {
        say(stdout, kCompileHelp);
        return kExitOk;
    }
    if (pos.empty())
        return usage_error("compile", "missing SCRIPT (a file, or - for standard input)");
    if (pos.size() > 1) return usage_error("compile", "unexpected argument " + quoted(pos[1]));
    if (output.empty()) return usage_error("compile", "missing -o FILE");
    std::string text;
    FileId input;
    if (!read_script(pos[0], text, input)) return kExitFile;
    OutputSet outs;
    outs.set_input(input);
    if (int s = outs.declare("-o", output)) return s;
    Script script;
    ParseError err;
    if (!parse_script(text, script, err) || !compile_fits(script, err)) {
        say(stderr, format_error(script_name(pos[0]), err));
        return kExitUsage;
    }
    const std::vector<uint8_t> bin = compile_calls(script);
    if (!outs.stage(output, bin.data(), bin.size()) || !outs.commit()) return kExitFile;
    return kExitOk;
}

int cmd_help(int argc, char** argv);

// The commands, in the order the tool's help lists them.
struct Command {
    const char* name;
    const char* synopsis; // the command's line in the tool's help
    const char* help;
    int (*run)(int argc, char** argv);
};

constexpr Command kCommands[] = {
    {"run", "run SCRIPT      run a call script ('-' reads standard input) and print its results",
     kRunHelp, cmd_run},
    {"demo", "demo            draw the demo screen into demo.png", kDemoHelp, cmd_demo},
    {"header",
     "header          show the driver header bytes and the entry table of the loaded "
     "image",
     kHeaderHelp, cmd_header},
    {"compile",
     "compile SCRIPT  write a call script as the binary call list of the DOS host program",
     kCompileHelp, cmd_compile},
    {"help", "help [COMMAND]  show this help, or the help of a command", kHelpHelp, cmd_help},
};

const Command* find_command(std::string_view name) {
    for (const Command& c : kCommands)
        if (name == c.name) return &c;
    return nullptr;
}

std::string command_names() {
    std::string names;
    for (const Command& c : kCommands)
        names += std::string(names.empty() ? "" : ", ") + c.name;
    return names;
}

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
        say(stdout, std::string(kHelpHelp) + "  " + command_names() + "\n");
        return kExitOk;
    }
    if (pos.empty()) {
        say(stdout, tool_help());
        return kExitOk;
    }
    const Command* c = find_command(pos[0]);
    if (!c || pos.size() > 1) return usage_error("help", "unknown command " + quoted(pos.back()));
    say(stdout, c->help);
    return kExitOk;
}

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
    if (const Command* c = find_command(first)) return c->run(argc - 2, argv + 2);
    if (!first.empty() && first[0] == '-')
        return usage_error("", "unknown option " + quoted(first));
    return usage_error("", "unknown command " + quoted(first));
}

} // namespace

int cli_main(int argc, char** argv) {
    // A reader that goes away shows as a failed write, handled like any other.
    std::signal(SIGPIPE, SIG_IGN);
    int status;
    try {
        status = dispatch(argc, argv);
    } catch (const std::bad_alloc&) {
        say(stderr, "pc98gfx: out of memory\n");
        return kExitFile;
    }
    if (!flush_stdout() && status == kExitOk) status = kExitFile;
    return status;
}

} // namespace pc98::host
