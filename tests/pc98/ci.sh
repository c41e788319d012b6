#!/usr/bin/env bash
# CI's run of the real image on the emulated PC-9801 (tests/pc98/check.mjs): installs what it
# needs (chromium, nasm and node from Debian, the pinned test packages from npm), builds the tool,
# the image and HOST.COM when they are not built yet, and runs the examples, the demo and a seeded
# random set in real mode and under the emulator's memory manager. Every step has a time limit.
#
#   tests/pc98/ci.sh [BUILD_DIR] [check.mjs options...]      (default build)
set -euo pipefail
cd "$(dirname "$0")/../.."

# shellcheck source=../../.ci/needs.sh
source .ci/needs.sh
install_needs chromium nasm

build=${1:-build}
shift || true
if [ ! -x "$build/pc98gfx" ] || [ ! -f "$build/pc98gfx.drv" ] || [ ! -f "$build/HOST.COM" ]; then
    timeout 900 cmake -B "$build"
    timeout 1200 cmake --build "$build" -j"$(nproc)" \
        --target pc98gfx_tool pc98gfx_real_image pc98gfx_dos_host
fi

(cd tests/pc98 && timeout 600 npm ci --no-audit --no-fund --loglevel=error)
timeout 900 node tests/pc98/check.mjs --tool "$build/pc98gfx" --image "$build/pc98gfx.drv" \
    --host "$build/HOST.COM" "$@"
