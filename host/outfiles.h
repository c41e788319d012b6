// The files a command writes, all or nothing, the way command-line users expect:
//
//   - "-" is standard output;
//   - a device, a FIFO, /dev/stdout or a process substitution is written through directly;
//   - a symbolic link is followed: its target is written, the link stays;
//   - a regular file is replaced atomically (a temporary NAME.tmpXXXXXX in the same folder,
//     renamed over it), keeping its mode; a new file gets the mode the umask gives;
//   - an existing file without write permission is refused, also for root (who could override
//     the bits): a file made read-only is meant to stay as it is;
//   - an output that is the input script, or the same file as another output, is refused.
//
// Every output is declared before the command does its work (so that mistakes are refused before
// anything runs), staged when its bytes are ready, and committed together after the last check.
// A failure, a signal (SIGINT, SIGTERM, SIGHUP) or an exit before the commit leaves every
// existing file as it was and removes the staged temporaries.
//
//   OutputSet outs;
//   outs.set_input(script_id);
//   if (int s = outs.declare("--png", png)) return s;   // exit 2 or 1, already reported
//   ... run ...
//   if (!outs.stage(png, bytes.data(), bytes.size()) || !outs.commit()) return kExitFile;
//
// SIGPIPE is ignored while the tool runs (cli_main), so that a reader that went away shows as a
// failed write (exit 1, nothing committed) instead of killing the tool mid-way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/tool.h"

namespace pc98::host {

class OutputSet {
  public:
    OutputSet();
    ~OutputSet(); // removes whatever was staged and not committed
    OutputSet(const OutputSet&) = delete;
    OutputSet& operator=(const OutputSet&) = delete;

    // The file the command reads: no output may name it.
    void set_input(const FileId& id) { input_ = id; }

    // Declares the output `path` of option `option` ("--png"). Returns 0, or the exit status
    // after saying why it is refused: 2 for an output naming the input or another output, 1 for
    // a file that cannot be written.
    int declare(std::string_view option, const std::string& path);

    // True when some declared output goes to standard output (the command then shows what it
    // would print there on standard error instead).
    bool uses_stdout() const;

    // Stages the bytes of a declared output. False (and said why) when they cannot be written.
    bool stage(const std::string& path, const void* data, size_t size);

    // Writes the outputs that go through (standard output, devices, FIFOs), then renames the
    // staged files over their targets with signals held. False (and said why) on a failure;
    // the renames are then not made.
    bool commit();

  private:
    enum class Kind { Stdout, Through, Replace };
    struct Output {
        std::string option, path; // as given
        std::string target;       // the file written: symbolic links resolved
        Kind kind = Kind::Replace;
        FileId id; // of the existing file
        bool exists = false;
        bool device = false; // a character device
        uint32_t mode = 0;   // of the existing file
        uint32_t uid = 0, gid = 0;
        bool staged = false;
        std::vector<uint8_t> bytes; // Stdout and Through: written at commit
        int temp_slot = -1;         // Replace: the staged temporary's slot
    };
    bool fail(const Output& o, int error);
    void discard();

    FileId input_;
    std::vector<Output> outs_;
};

} // namespace pc98::host
