// The command line of the host tool: `pc98gfx run | demo | header | help`, GNU-style options.
// cli_main is main() of the tool; it reads and writes files and the standard streams and
// returns the exit status (0 done, 1 a file could not be read or written, 2 a malformed script
// or command line, 3 a call failed the machine's checks).
#pragma once

namespace pc98::host {

int cli_main(int argc, char** argv);

// The demo script (examples/demo.calls), embedded at build time. NUL-terminated.
extern const char kDemoScript[];

} // namespace pc98::host
