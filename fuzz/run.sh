#!/usr/bin/env bash
# Builds the two fuzz targets with clang (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer,
# the write guard and the work meter) and runs each for a bounded time. Fails on any finding.
#
#   fuzz/run.sh [SECONDS]        build into build-fuzz, run each target SECONDS (default 60)
#   fuzz/run.sh --build-only     build and stop
#   fuzz/run.sh --replay DIR...  run the entry target once over the inputs in DIR (no fuzzing)
#
# Targets: build-fuzz/entries_fuzz (sequences of entry calls), build-fuzz/script_fuzz (the
# call-script parser, and the runner on each script it accepts). Each starts from its seed corpus
# in fuzz/corpus/ (left unchanged; new inputs go to build-fuzz/corpus-*), writes what it finds to
# build-fuzz/findings/, and prints the number of calls made without a finding.
#
# Needs clang++ with libFuzzer (Debian: libclang-rt-14-dev, libfuzzer-14-dev).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
out=${PC98_FUZZ_OUT:-$root/build-fuzz}
seconds=60
mode=run
replay=()
while [ $# -gt 0 ]; do
    case "$1" in
    --build-only) mode=build ;;
    --replay)
        mode=replay
        shift
        replay=("$@")
        break
        ;;
    -h | --help)
        sed -n '2,13p' "$0" | sed 's/^# \{0,1\}//'
        exit 0
        ;;
    *) seconds=$1 ;;
    esac
    shift
done

cxx=${CXX_FUZZ:-clang++}
if ! command -v "$cxx" >/dev/null; then
    echo "run.sh: $cxx not found" >&2
    exit 1
fi

cd "$root"
core=()
for dir in frame state raster lines curves text cursor; do
    for f in "$dir"/*.cpp; do [ -e "$f" ] && core+=("$f"); done
done
rest=()
for f in platform/*.cpp harness/*.cpp host/script.cpp host/runner.cpp host/outputs.cpp; do
    [ -e "$f" ] && rest+=("$f")
done

san=(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
common=(-std=c++20 -O2 -g -Wall -Wextra -Werror -Iinclude -I. -DPC98_WRITE_GUARD=1 "${san[@]}")
# The core carries execution counters for the work meter (fuzz/fuzz_support.h); no profile is
# written, and indirect calls are not profiled (that would need the profile runtime).
core_flags=(-fsanitize=fuzzer-no-link -fprofile-instr-generate -mllvm -disable-vp=true
    -fno-exceptions -fno-rtti)
obj="$out/obj"
mkdir -p "$obj" "$out/findings"
jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -gt 8 ] && jobs=8

compile() {
    local flags=$1
    shift
    printf '%s\n' "$@" | xargs -P "$jobs" -I{} sh -c \
        'f="$1"; shift; o="'"$obj"'/$(echo "$f" | tr / _).o"; [ "$o" -nt "$f" ] && [ "$o" -nt "'"$0"'" ] && exit 0; '"$cxx"' "$@" -c "$f" -o "$o"' \
        "$0" {} "${common[@]}" $flags
}
# Headers change more often than this script can track: rebuild everything when any header is
# newer than the newest object.
newest_header=$(find include frame state raster lines curves text cursor platform host fuzz \
    -name '*.h' -newer "$obj/.stamp" 2>/dev/null | head -n 1 || true)
if [ ! -e "$obj/.stamp" ] || [ -n "$newest_header" ]; then rm -f "$obj"/*.o; fi
compile "${core_flags[*]}" "${core[@]}"
# The parser needs coverage for the fuzzer to find its way; the machine, the guard and the runner
# are not what is being explored, and their loops over the 1 MiB would only slow each call.
compile "-fsanitize=fuzzer-no-link" host/script.cpp fuzz/entries_fuzz.cpp fuzz/script_fuzz.cpp
plain=()
for f in "${rest[@]}"; do [ "$f" != host/script.cpp ] && plain+=("$f"); done
compile "" "${plain[@]}"
touch "$obj/.stamp"

objs_core=("$obj"/{frame,state,raster,lines,curves,text,cursor}_*.o)
objs_rest=()
for f in "${rest[@]}"; do objs_rest+=("$obj/$(echo "$f" | tr / _).o"); done
for t in entries script; do
    "$cxx" "${san[@]}" -fsanitize=fuzzer "${objs_core[@]}" "${objs_rest[@]}" \
        "$obj/fuzz_${t}_fuzz.cpp.o" -o "$out/${t}_fuzz"
done
[ "$mode" = build ] && exit 0

if [ "$mode" = replay ]; then
    exec "$out/entries_fuzz" -runs=1 "${replay[@]}"
fi

status=0
for t in entries script; do
    work="$out/corpus-$t"
    mkdir -p "$work"
    log="$out/$t.log"
    echo "== $t: $seconds s"
    if ! "$out/${t}_fuzz" "$work" "fuzz/corpus/$t" -max_total_time="$seconds" -timeout=20 \
        -rss_limit_mb=4096 -max_len=4096 -print_final_stats=1 \
        -artifact_prefix="$out/findings/$t-" >"$log" 2>&1; then
        status=1
        echo "run.sh: $t found something; the log is $log, the input in $out/findings/" >&2
        grep -E "FINDING|ERROR|SUMMARY|runtime error" "$log" | head -n 20 >&2 || true
    fi
    grep -E "^fuzzed|stat::number_of_executed_units" "$log" || true
done
exit $status
