// pc98gfx: the host tool. Everything lives in the pc98host library; see host/cli.h.
#include "host/cli.h"

int main(int argc, char** argv) {
    return pc98::host::cli_main(argc, argv);
}
