#!/usr/bin/env bash
# The playground's check for CI: installs what it needs (emscripten and chromium from Debian,
# playwright-core from npm), builds the native tool when it is not built yet, builds the
# playground, and runs the end-to-end test in headless Chromium. Exits non-zero on any failure;
# every step has a time limit.
#
#   web/ci.sh                       uses build/pc98gfx (building it if missing), builds build-web
#   PC98_TOOL=path/pc98gfx web/ci.sh
set -euo pipefail
cd "$(dirname "$0")/.."

# shellcheck source=../.ci/needs.sh
source .ci/needs.sh
install_needs emscripten chromium

jobs=$(nproc)
[ "$jobs" -gt 8 ] && jobs=8

tool=${PC98_TOOL:-build/pc98gfx}
if [ ! -x "$tool" ]; then
    timeout 900 cmake -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
    timeout 1200 cmake --build build -j"$jobs" --target pc98gfx_tool
    tool=build/pc98gfx
fi

timeout 900 bash web/build.sh build-web
(cd web && timeout 600 npm ci --no-audit --no-fund --loglevel=error)

PC98_TOOL=$(realpath "$tool") PC98_WEB_SITE=$(realpath build-web/site) \
    timeout 900 node --test web/test/playground.test.mjs
