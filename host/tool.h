// What every command of the host tool shares: exit statuses, messages, GNU-style options, the
// script it reads and the machine it runs on. A command lives in a function
// `int cmd_NAME(int argc, char** argv)` (argv after the command's name) listed in the command
// table of host/cli.cpp; it writes its files through an OutputSet (host/outfiles.h).
//
//   std::string png;
//   bool help = false;
//   std::vector<std::string> pos;
//   int status = 0;
//   if (!parse_options("run", argc, argv, {{"png", &png, nullptr}, {"help", nullptr, &help}},
//                      pos, status))
//       return status;
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "harness/session.h"
#include "host/script.h"

namespace pc98::host {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFile = 1;  // a file could not be read or written
inline constexpr int kExitUsage = 2; // a malformed script or command line
// 3 (a call failed the machine's checks) is kRanFailed of host/runner.h.

void say(std::FILE* f, std::string_view s);

// "pc98gfx COMMAND: message" and the hint to --help on standard error; returns kExitUsage.
int usage_error(std::string_view command, const std::string& message);

// Flushes standard output; on a failed write says so and returns false (the caller exits with
// kExitFile): result lines lost to a full disk or a closed pipe are an error, not a success.
bool flush_stdout();

// One long option of a command. `value` receives the argument of options that take one.
struct OptionDef {
    const char* name;
    std::string* value; // nullptr for a flag
    bool* flag;
};

// Parses GNU-style options: --name VALUE, --name=VALUE, unique abbreviations, -h, and "--"
// ending the options. Everything else is a positional argument ('-' among them).
bool parse_options(std::string_view command, int argc, char** argv, std::vector<OptionDef> defs,
                   std::vector<std::string>& positional, int& status);

// The identity of a file (device and inode), to tell whether two names are one file.
struct FileId {
    bool known = false;
    uint64_t dev = 0, ino = 0;
    bool operator==(const FileId& o) const {
        return known && o.known && dev == o.dev && ino == o.ino;
    }
};

// Reads a whole script ('-': standard input) into `text`, and the identity of the file it came
// from into `id` (unknown for a pipe or terminal). Says why and returns false when it cannot.
bool read_script(const std::string& path, std::string& text, FileId& id);

// The name of a script in diagnostics: "<stdin>" for '-'.
std::string script_name(const std::string& path);

// Reads and parses a script ('-': standard input) block by block, so that its text is never held
// whole, and the identity of its file into `id`. Returns 0, or the exit status after saying why:
// kExitFile when it cannot be read, kExitUsage when it is malformed (FILE:LINE:COLUMN: ...).
int load_script(const std::string& path, Script& script, FileId& id);

// The machine for --engine NAME: "native" (or none) runs the driver's C++ procedures; "x86",
// "x86-strict" and "x86-v86" run the real image on the emulated CPU (harness/x86_engine.h), read
// from `image` when it is not empty (--image FILE); `count` has the x86 engines count the
// instructions of every call (--count). On a refusal `status` is the exit status.
bool session_for(std::string_view command, const std::string& engine, const std::string& image,
                 sim::SessionOptions& session, int& status, bool count = false);

} // namespace pc98::host
