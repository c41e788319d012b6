#!/usr/bin/env bash
# Builds the browser playground: the driver core, the simulated machine and the host runner
# (the same sources as the native build) compiled to WebAssembly, and the static page around it.
#
#   web/build.sh [OUT]                      build into OUT (default build-web) and stop
#   web/build.sh [OUT] --serve [--port N]   build, then serve OUT/site on http://127.0.0.1:N/
#                                           (default port 8098)
#
# OUT/site/index.html         the page, with worker.js, pc98gfx.js and pc98gfx.wasm beside it
#                             (needs http)
# OUT/site/playground.html    the same page as one self-contained file that opens from disk
#
# Needs em++ (Debian's emscripten, which works offline from its own cache) and node.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
out=build-web
serve=0
port=8098
while [ $# -gt 0 ]; do
    arg=$1
    shift
    case "$arg" in
    --serve) serve=1 ;;
    --port | --port=*)
        if [ "$arg" = --port ]; then
            port=${1:-}
            shift || true
        else
            port=${arg#--port=}
        fi
        if ! [[ "$port" =~ ^[0-9]+$ ]] || [ "$port" -lt 1 ] || [ "$port" -gt 65535 ]; then
            echo "build.sh: --port takes a port number from 1 to 65535, not '$port'" >&2
            exit 2
        fi
        ;;
    -h | --help)
        sed -n '2,13p' "$0" | sed 's/^# \{0,1\}//'
        exit 0
        ;;
    -*)
        echo "build.sh: unknown option '$arg'" >&2
        exit 2
        ;;
    *) out=$arg ;;
    esac
done
mkdir -p "$out"
out=$(cd "$out" && pwd)

for tool in em++ node; do
    if ! command -v "$tool" >/dev/null; then
        echo "build.sh: $tool not found (Debian: apt-get install --no-install-recommends emscripten)" >&2
        exit 1
    fi
done

# The build is the CMake preset "web": cmake/web.cmake with the Emscripten toolchain of
# cmake/emscripten.cmake, from the same sources and options as the native build.
cd "$root"
jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -gt 4 ] && jobs=4
cmake -S "$root" -B "$out" --preset web >/dev/null
cmake --build "$out" -j"$jobs"
site="$out/site"
echo "playground: $site/index.html (serve over http), $site/playground.html (opens as a file)"

if [ "$serve" = 1 ]; then
    exec node web/serve.mjs "$site" "$port"
fi
