// The command line: option parsing, reading the script, writing the outputs safely.
//
// Outputs are first written to a temporary file beside their target and renamed over it only
// when every requested output has been written, so a failed run leaves no file half-written and
// leaves existing files as they were.
#include "host/cli.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "harness/x86_engine.h"
#include "host/compile.h"
#include "host/outputs.h"
#include "host/runner.h"

#ifndef PC98_VERSION
#define PC98_VERSION "unknown"
#endif

namespace pc98::host {

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFile = 1;
constexpr int kExitUsage = 2;

constexpr const char* kToolHelp =
    "Usage: pc98gfx COMMAND [OPTION]...\n"
    "Plays the calls of a host drawing application against the PC-9801 640 x 400 display\n"
    "driver on a simulated machine, and shows what the driver drew.\n"
    "\n"
    "Commands:\n"
    "  run SCRIPT      run a call script ('-' reads standard input) and print its results\n"
    "  demo            draw the demo screen into demo.png\n"
    "  header          show the driver header bytes and the entry table of the loaded image\n"
    "  compile SCRIPT  write a call script as the binary call list of the DOS host program\n"
    "  help [COMMAND]  show this help, or the help of a command\n"
    "\n"
    "Options:\n"
    "  -h, --help      show this help; 'pc98gfx COMMAND --help' shows a command's help\n"
    "      --version   show the version\n"
    "\n"
    "Exit status: 0 done; 1 a file could not be read or written; 2 a malformed script or\n"
    "command line; 3 a call failed the machine's checks.\n";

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

constexpr const char* kHelpHelp =
    "Usage: pc98gfx help [COMMAND]\n"
    "Shows the help of the tool, or of COMMAND (run, demo, header).\n";

void say(std::FILE* f, std::string_view s) {
    std::fwrite(s.data(), 1, s.size(), f);
}

int usage_error(std::string_view command, const std::string& message) {
    std::string cmd = command.empty() ? "pc98gfx" : "pc98gfx " + std::string(command);
    say(stderr, cmd + ": " + message + "\nTry '" + cmd + " --help' for more information.\n");
    return kExitUsage;
}

// The machine for --engine NAME: "native" (or none) runs the driver's C++ procedures; "x86" and
// "x86-strict" run the real image on the emulated CPU (harness/x86_engine.h).
bool session_for(std::string_view command, const std::string& engine, sim::SessionOptions& session,
                 int& status) {
    if (engine.empty() || engine == "native") return true;
    if (engine != "x86" && engine != "x86-strict") {
        status = usage_error(command, "unknown engine '" + engine + "' (native, x86, x86-strict)");
        return false;
    }
    sim::X86Options o;
    o.strict = engine == "x86-strict";
    std::string why;
    session.engine = sim::make_x86_engine(o, &why);
    if (!session.engine) {
        say(stderr, "pc98gfx: the x86 engine cannot run: " + why + "\n");
        status = kExitFile;
        return false;
    }
    return true;
}

// One long option of a command. `value` receives the argument of options that take one.
struct OptionDef {
    const char* name;
    std::string* value; // nullptr for a flag
    bool* flag;
};

// Parses GNU-style options: --name VALUE, --name=VALUE, unique abbreviations, -h, and "--"
// ending the options. Everything else is a positional argument ('-' among them).
bool parse_options(std::string_view command, int argc, char** argv, std::vector<OptionDef> defs,
                   std::vector<std::string>& positional, int& status) {
    bool options_done = false;
    for (int i = 0; i < argc; ++i) {
        std::string_view a = argv[i];
        if (options_done || a == "-" || a.empty() || a[0] != '-') {
            positional.emplace_back(a);
            continue;
        }
        if (a == "--") {
            options_done = true;
            continue;
        }
        if (a == "-h") a = "--help";
        if (a.substr(0, 2) != "--") {
            status = usage_error(command, "unknown option '" + std::string(a) + "'");
            return false;
        }
        std::string_view body = a.substr(2);
        std::string_view name = body.substr(0, body.find('='));
        bool has_inline = body.find('=') != std::string_view::npos;
        const OptionDef* match = nullptr;
        int matches = 0;
        for (const OptionDef& s : defs) {
            std::string_view sn = s.name;
            if (sn == name) {
                match = &s;
                matches = 1;
                break;
            }
            if (sn.substr(0, name.size()) == name) {
                match = &s;
                ++matches;
            }
        }
        if (matches == 0 || name.empty()) {
            status = usage_error(command, "unknown option '--" + std::string(name) + "'");
            return false;
        }
        if (matches > 1) {
            status = usage_error(command, "option '--" + std::string(name) + "' is ambiguous");
            return false;
        }
        if (!match->value) {
            if (has_inline) {
                status = usage_error(command, "option '--" + std::string(match->name) +
                                                  "' takes no argument");
                return false;
            }
            *match->flag = true;
            continue;
        }
        if (has_inline) {
            *match->value = std::string(body.substr(body.find('=') + 1));
        } else if (i + 1 < argc) {
            *match->value = argv[++i];
        } else {
            status =
                usage_error(command, "option '--" + std::string(match->name) + "' requires a FILE");
            return false;
        }
        if (match->value->empty()) {
            status =
                usage_error(command, "option '--" + std::string(match->name) + "' requires a FILE");
            return false;
        }
    }
    return true;
}

bool read_all(std::FILE* f, std::string& text) {
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        text.append(buf, n);
    return !std::ferror(f);
}

bool read_script(const std::string& path, std::string& text) {
    if (path == "-") {
        if (read_all(stdin, text)) return true;
        say(stderr,
            std::string("pc98gfx: cannot read standard input: ") + std::strerror(errno) + "\n");
        return false;
    }
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        say(stderr, "pc98gfx: cannot read '" + path + "': " + std::strerror(errno) + "\n");
        return false;
    }
    // A directory opens but does not read.
    bool ok = read_all(f, text);
    int e = errno;
    std::fclose(f);
    if (!ok) say(stderr, "pc98gfx: cannot read '" + path + "': " + std::strerror(e) + "\n");
    return ok;
}

// Output files, written to temporary names first and renamed together at the end.
class OutputSet {
  public:
    ~OutputSet() {
        for (const Staged& s : staged_)
            unlink(s.temp.c_str());
    }

    bool stage(const std::string& path, const void* data, size_t size) {
        std::string temp = path + ".tmpXXXXXX";
        int fd = mkstemp(temp.data());
        if (fd < 0) return fail(path);
        staged_.push_back({temp, path});
        // mkstemp creates the file private; give it the mode of a file created normally.
        mode_t mask = umask(0);
        umask(mask);
        fchmod(fd, 0666 & ~mask);
        const char* p = static_cast<const char*>(data);
        while (size > 0) {
            ssize_t n = write(fd, p, size);
            if (n < 0) {
                if (errno == EINTR) continue;
                int e = errno;
                close(fd);
                errno = e;
                return fail(path);
            }
            p += n;
            size -= size_t(n);
        }
        if (close(fd) != 0) return fail(path);
        return true;
    }

    bool commit() {
        for (size_t i = 0; i < staged_.size(); ++i) {
            if (std::rename(staged_[i].temp.c_str(), staged_[i].path.c_str()) != 0) {
                int e = errno;
                staged_.erase(staged_.begin(), staged_.begin() + long(i));
                errno = e;
                return fail(staged_.front().path);
            }
        }
        staged_.clear();
        return true;
    }

  private:
    struct Staged {
        std::string temp, path;
    };
    bool fail(const std::string& path) {
        say(stderr, "pc98gfx: cannot write '" + path + "': " + std::strerror(errno) + "\n");
        return false;
    }
    std::vector<Staged> staged_;
};

bool stage_png(OutputSet& outs, const std::string& path, const RunOutput& run) {
    std::vector<uint8_t> png;
    std::string err;
    if (!encode_png(run.planes.data(), png, err)) {
        say(stderr, "pc98gfx: cannot write '" + path + "': " + err + "\n");
        return false;
    }
    return outs.stage(path, png.data(), png.size());
}

void report(const RunOutput& run) {
    say(stderr, run.notice);
    say(stdout, run.results);
    std::fflush(stdout);
    say(stderr, run.diagnostics);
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
    if (pos.size() > 1) return usage_error("run", "unexpected argument '" + pos[1] + "'");

    sim::SessionOptions session;
    if (!session_for("run", engine, session, status)) return status;
    std::string text;
    if (!read_script(pos[0], text)) return kExitFile;
    RunOutput run = run_script(text, pos[0] == "-" ? "<stdin>" : pos[0], session);
    if (run.status == kRefused) {
        say(stderr, run.diagnostics);
        return kExitUsage;
    }
    report(run);

    OutputSet outs;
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
    if (!pos.empty()) return usage_error("demo", "unexpected argument '" + pos[0] + "'");
    sim::SessionOptions session;
    if (!session_for("demo", engine, session, status)) return status;
    RunOutput run = run_script(kDemoScript, "demo.calls", session);
    if (run.status == kRefused) {
        say(stderr, run.diagnostics);
        return kExitUsage;
    }
    say(stderr, run.diagnostics);
    OutputSet outs;
    if (!stage_png(outs, png, run) || !outs.commit()) return kExitFile;
    say(stdout, "pc98gfx: wrote " + png + " (640 x 400)\n");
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
    if (!pos.empty()) return usage_error("header", "unexpected argument '" + pos[0] + "'");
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
    if (pos.size() > 1) return usage_error("compile", "unexpected argument '" + pos[1] + "'");
    if (output.empty()) return usage_error("compile", "missing -o FILE");
    std::string text;
    if (!read_script(pos[0], text)) return kExitFile;
    Script script;
    ParseError err;
    if (!parse_script(text, script, err)) {
        say(stderr, format_error(pos[0] == "-" ? "<stdin>" : pos[0], err));
        return kExitUsage;
    }
    const std::vector<uint8_t> bin = compile_calls(script);
    OutputSet outs;
    if (!outs.stage(output, bin.data(), bin.size()) || !outs.commit()) return kExitFile;
    return kExitOk;
}

const char* command_help(std::string_view c) {
    if (c == "compile") return kCompileHelp;
    if (c == "run") return kRunHelp;
    if (c == "demo") return kDemoHelp;
    if (c == "header") return kHeaderHelp;
    if (c == "help") return kHelpHelp;
    return nullptr;
}

int cmd_help(int argc, char** argv) {
    bool help = false;
    std::vector<std::string> pos;
    int status = 0;
    if (!parse_options("help", argc, argv, {{"help", nullptr, &help}}, pos, status)) return status;
    if (help) {
        say(stdout, kHelpHelp);
        return kExitOk;
    }
    if (pos.empty()) {
        say(stdout, kToolHelp);
        return kExitOk;
    }
    const char* h = command_help(pos[0]);
    if (!h || pos.size() > 1) return usage_error("help", "unknown command '" + pos.back() + "'");
    say(stdout, h);
    return kExitOk;
}

} // namespace

int cli_main(int argc, char** argv) {
    if (argc < 2) return usage_error("", "missing COMMAND (run, demo, header, compile or help)");
    std::string_view first = argv[1];
    if (first == "--help" || first == "-h") {
        say(stdout, kToolHelp);
        return kExitOk;
    }
    if (first == "--version") {
        say(stdout, "pc98gfx " PC98_VERSION "\n");
        return kExitOk;
    }
    if (first == "run") return cmd_run(argc - 2, argv + 2);
    if (first == "demo") return cmd_demo(argc - 2, argv + 2);
    if (first == "header") return cmd_header(argc - 2, argv + 2);
    if (first == "compile") return cmd_compile(argc - 2, argv + 2);
    if (first == "help") return cmd_help(argc - 2, argv + 2);
    if (!first.empty() && first[0] == '-')
        return usage_error("", "unknown option '" + std::string(first) + "'");
    return usage_error("", "unknown command '" + std::string(first) + "'");
}

} // namespace pc98::host
