// The shared parts of the host tool's commands. See host/tool.h.
#include "host/tool.h"

#include <cerrno>
#include <cstring>

#include <sys/stat.h>

#include "harness/x86_engine.h"
#include "host/script.h"

namespace pc98::host {

// Writes by explicit length, so text with NUL bytes or percent signs goes out unchanged. The write
// result is not checked here; for standard output a failure stays in the stream's error flag,
// which flush_stdout reads.
void say(std::FILE* f, std::string_view s) {
    std::fwrite(s.data(), 1, s.size(), f);
}

// An empty command stands for the tool itself, so both the prefix and the hint then read plain
// "pc98gfx".
int usage_error(std::string_view command, const std::string& message) {
    std::string cmd = command.empty() ? "pc98gfx" : "pc98gfx " + std::string(command);
    say(stderr, cmd + ": " + message + "\nTry '" + cmd + " --help' for more information.\n");
    return kExitUsage;
}

bool flush_stdout() {
    // Cleared so that a nonzero value afterwards comes from this flush. If an earlier write set
    // the error flag but the flush succeeds, errno can still be 0, and the message falls back to
    // "write error".
    errno = 0;
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return true;
    int e = errno;
    say(stderr, std::string("pc98gfx: cannot write standard output: ") +
                    (e ? std::strerror(e) : "write error") + "\n");
    return false;
}

// Walks argv once, storing through the pointers in defs as it goes, so values set before a fault
// stay set. status is written only on failure. Options and positional arguments may be mixed, and
// a repeated option keeps its last value.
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
        // Rewritten to the long form so that it takes the ordinary lookup below; it works only if
        // the command lists a matching option.
        if (a == "-h") a = "--help";
        if (a.substr(0, 2) != "--") {
            status = usage_error(command, "unknown option " + quoted(a));
            return false;
        }
        std::string_view body = a.substr(2);
        // Splits at the first '=', so --png=a=b.png has the name "png" and the value "a=b.png".
        std::string_view name = body.substr(0, body.find('='));
        bool has_inline = body.find('=') != std::string_view::npos;
        const OptionDef* match = nullptr;
        int matches = 0;
        for (const OptionDef& s : defs) {
            std::string_view sn = s.name;
            // An exact name wins at once, even when it is also the start of a longer option: with
            // "gif" and "gif-delay" defined, --gif is not ambiguous but --gi is.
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
        // An argument such as --=x has an empty name, which is a prefix of every option and so
        // must be refused separately.
        if (matches == 0 || name.empty()) {
            status = usage_error(command, "unknown option " + quoted("--" + std::string(name)));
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
        // Without '=', the next argument is consumed whatever it looks like, so a value may be "-"
        // or start with dashes.
        if (has_inline) {
            *match->value = std::string(body.substr(body.find('=') + 1));
        } else if (i + 1 < argc) {
            *match->value = argv[++i];
        } else {
            status =
                usage_error(command, "option '--" + std::string(match->name) + "' requires a FILE");
            return false;
        }
        // With empty values refused, a caller can take an empty string to mean that the option was
        // not given.
        if (match->value->empty()) {
            status =
                usage_error(command, "option '--" + std::string(match->name) + "' requires a FILE");
            return false;
        }
    }
    return true;
}

namespace {

// Appends to whatever text already holds. A zero count from fread means either end of file or an
// error, and ferror tells them apart.
bool read_all(std::FILE* f, std::string& text) {
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        text.append(buf, n);
    return !std::ferror(f);
}

FileId file_id(std::FILE* f) {
    struct stat st;
    FileId id;
    // Only regular files get a known identity. Anything else keeps known false, and FileId's
    // comparison then never reports a match.
    if (fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode)) {
        id.known = true;
        id.dev = uint64_t(st.st_dev);
        id.ino = uint64_t(st.st_ino);
    }
    return id;
}

} // namespace

std::string script_name(const std::string& path) {
    return path == "-" ? "<stdin>" : path;
}

bool read_script(const std::string& path, std::string& text, FileId& id) {
    if (path == "-") {
        id = file_id(stdin);
        if (read_all(stdin, text)) return true;
        say(stderr,
            std::string("pc98gfx: cannot read standard input: ") + std::strerror(errno) + "\n");
        return false;
    }
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        say(stderr, "pc98gfx: cannot read " + quoted(path, std::string_view::npos) + ": " +
                        std::strerror(errno) + "\n");
        return false;
    }
    id = file_id(f);
    // A directory opens but does not read.
    bool ok = read_all(f, text);
    // Saved before fclose, which may overwrite errno.
    int e = errno;
    std::fclose(f);
    if (!ok)
        say(stderr, "pc98gfx: cannot read " + quoted(path, std::string_view::npos) + ": " +
                        std::strerror(e) + "\n");
    return ok;
}

int load_script(const std::string& path, Script& script, FileId& id) {
    std::FILE* f = path == "-" ? stdin : std::fopen(path.c_str(), "rb");
    const std::string shown = path == "-" ? "standard input" : quoted(path, std::string::npos);
    if (!f) {
        say(stderr, "pc98gfx: cannot read " + shown + ": " + std::strerror(errno) + "\n");
        return kExitFile;
    }
    id = file_id(f);
    ScriptParser parser(script);
    std::vector<char> block(size_t(1) << 16);
    size_t n;
    // Stops reading at the first parse fault, since the rest of the text cannot change the
    // outcome.
    while (parser.ok() && (n = std::fread(block.data(), 1, block.size(), f)) > 0)
        parser.feed(std::string_view(block.data(), n));
    // A directory opens but does not read.
    const bool read_ok = !std::ferror(f);
    const int e = errno;
    if (f != stdin) std::fclose(f);
    // Checked before finish, so that text cut short by a read error is not judged as a complete
    // script.
    if (!read_ok) {
        say(stderr, "pc98gfx: cannot read " + shown + ": " + std::strerror(e) + "\n");
        return kExitFile;
    }
    if (!parser.finish()) {
        say(stderr, format_error(script_name(path), parser.error()));
        return kExitUsage;
    }
    return kExitOk;
}

bool session_for(std::string_view command, const std::string& engine, const std::string& image,
                 sim::SessionOptions& session, int& status, bool count) {
    // The native engine leaves session and status untouched, and refuses the x86-only options
    // instead of ignoring them. If both were given, the message names --image.
    if (engine.empty() || engine == "native") {
        if (image.empty() && !count) return true;
        status = usage_error(command, std::string(image.empty() ? "--count" : "--image") +
                                          " needs --engine x86, x86-strict or x86-v86");
        return false;
    }
    sim::X86Options o;
    if (!sim::x86_options_for(engine, o)) {
        status = usage_error(command, "unknown engine " + quoted(engine) +
                                          " (native, x86, x86-strict, x86-v86)");
        return false;
    }
    o.image_path = image;
    o.count = count;
    std::string why;
    session.engine = sim::make_x86_engine(o, &why);
    if (!session.engine) {
        say(stderr, "pc98gfx: the x86 engine cannot run: " + why + "\n");
        // The engine name was valid but the engine could not be built, so this counts as a file
        // failure, not a usage error.
        status = kExitFile;
        return false;
    }
    return true;
}

} // namespace pc98::host
