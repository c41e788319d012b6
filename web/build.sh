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

# At -O2 em++ runs its JavaScript optimiser under node, which needs the acorn parser. Debian
# ships it as node-acorn under /usr/share/nodejs, where a node that did not come from Debian
# does not look.
if [ -z "${NODE_PATH:-}" ] && command -v dpkg >/dev/null; then
    acorn=$(dpkg -L node-acorn 2>/dev/null | grep '/acorn/package.json$' | head -n 1 || true)
    if [ -n "$acorn" ]; then
        NODE_PATH=$(dirname "$(dirname "$acorn")")
        export NODE_PATH
    fi
fi

# The sources: the folders the native build globs, less the parts of the host tool that only
# the command line needs (argument parsing, files, and the PNG encoder, which needs libpng).
cd "$root"
core=()
for dir in frame state raster lines curves text cursor; do
    for f in "$dir"/*.cpp; do [ -e "$f" ] && core+=("$f"); done
done
machine=()
for f in platform/*.cpp harness/*.cpp host/*.cpp; do
    case "$f" in
    host/main.cpp | host/cli.cpp | host/tool.cpp | host/outfiles.cpp | host/png.cpp | host/animation.cpp) ;;
    *) [ -e "$f" ] && machine+=("$f") ;;
    esac
done
machine+=(web/web_api.cpp)

common=(-std=c++20 -O2 -Wall -Wextra -Werror -Iinclude -I. -DPC98_WRITE_GUARD=1)
obj="$out/obj"
rm -rf "$obj"
mkdir -p "$obj"
jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -gt 8 ] && jobs=8

# Object name: the source path with '/' turned into '_'. The driver core is built as natively:
# no exceptions, no RTTI. The machine and the runner report a full host memory by throwing.
compile_list() {
    local flags=$1
    shift
    printf '%s\n' "$@" | xargs -P "$jobs" -I{} sh -c \
        'f="$1"; shift; o="$(echo "$f" | tr / _).o"; em++ "$@" -c "$f" -o "'"$obj"'/$o"' \
        sh {} "${common[@]}" $flags
}
compile_list "-fno-exceptions -fno-rtti" "${core[@]}"
compile_list "-fexceptions" "${machine[@]}"

exports=_pc98_run,_pc98_rgba,_pc98_planes,_pc98_planes_size,_pc98_results,_pc98_diagnostics
exports=$exports,_pc98_notice,_pc98_state,_malloc,_free
# The module runs in a Web Worker. A failed allocation returns 0 to the worker (which reports it)
# and throws std::bad_alloc inside the runner (which reports it), rather than ending the module.
link=(-O2 -fexceptions -sMODULARIZE=1 -sEXPORT_NAME=createPc98 -sENVIRONMENT=web,worker
    -sALLOW_MEMORY_GROWTH=1 -sABORTING_MALLOC=0 -sEXPORTED_FUNCTIONS="$exports"
    -sEXPORTED_RUNTIME_METHODS=UTF8ToString,stringToUTF8,lengthBytesUTF8)
site="$out/site"
mkdir -p "$site"
em++ "$obj"/*.o "${link[@]}" -o "$site/pc98gfx.js"
em++ "$obj"/*.o "${link[@]}" -sSINGLE_FILE=1 -o "$out/pc98gfx-single.js"

node web/assemble.mjs "$root" "$site" "$out/pc98gfx-single.js"
echo "playground: $site/index.html (serve over http), $site/playground.html (opens as a file)"

if [ "$serve" = 1 ]; then
    exec node web/serve.mjs "$site" "$port"
fi
