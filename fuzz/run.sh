#!/usr/bin/env bash
# Builds the two fuzz targets with clang (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer,
# the write guard and the work meter) and runs each for a bounded time. Fails on any finding.
#
#   fuzz/run.sh [SECONDS]        build into build-fuzz, run each target SECONDS (default 60)
#   fuzz/run.sh --build-only     build and stop
#   fuzz/run.sh --replay DIR...  run the entry target once over the inputs in DIR (no fuzzing)
#   fuzz/run.sh --long SECONDS [--jobs N]
#                                a long run: N jobs per target (default 2), each SECONDS
#   fuzz/run.sh --merge          keep in fuzz/corpus/ the fewest inputs of the committed and the
#                                working corpus that execute every core region either reaches
#   fuzz/run.sh --coverage       build with coverage mapping into build-fuzz-cov, run the
#                                committed corpora once, write build-fuzz-cov/coverage.txt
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
jobs_per_target=1
while [ $# -gt 0 ]; do
    case "$1" in
    --build-only) mode=build ;;
    --long)
        shift
        seconds=${1:?--long needs SECONDS}
        jobs_per_target=2
        ;;
    --jobs)
        shift
        jobs_per_target=${1:?--jobs needs N}
        ;;
    --merge) mode=merge ;;
    --coverage) mode=coverage ;;
    --replay)
        mode=replay
        shift
        replay=("$@")
        break
        ;;
    -h | --help)
        sed -n '2,19p' "$0" | sed 's/^# \{0,1\}//'
        exit 0
        ;;
    *) seconds=$1 ;;
    esac
    shift
done

# The coverage build keeps its own objects: the same targets, with coverage mapping in the core and
# the profile runtime linked, so that running an input writes a profile.
cov_compile=()
cov_link=()
if [ "$mode" = coverage ]; then
    out=${PC98_FUZZ_COV_OUT:-$root/build-fuzz-cov}
    cov_compile=(-fcoverage-mapping)
    cov_link=(-fprofile-instr-generate)
fi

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
core_flags=(-fsanitize=fuzzer-no-link -fprofile-instr-generate "${cov_compile[@]}" -mllvm -disable-vp=true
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
    "$cxx" "${san[@]}" "${cov_link[@]}" -fsanitize=fuzzer "${objs_core[@]}" "${objs_rest[@]}" \
        "$obj/fuzz_${t}_fuzz.cpp.o" -o "$out/${t}_fuzz"
done
[ "$mode" = build ] && exit 0

if [ "$mode" = replay ]; then
    exec "$out/entries_fuzz" -runs=1 "${replay[@]}"
fi

# The script target's dictionary: every entry name and the tokens of the format, written by the
# target itself from the entry list.
PC98_FUZZ_DICT="$out/script.dict" "$out/script_fuzz" >/dev/null 2>&1
# The corpora each target reads: the committed one, and the examples for the script target.
seeds() {
    if [ "$1" = script ]; then echo "fuzz/corpus/script examples"; else echo "fuzz/corpus/$1"; fi
}

if [ "$mode" = merge ]; then
    for t in entries script; do
        # shellcheck disable=SC2046
        python3 fuzz/minimize.py "$out/${t}_fuzz" "fuzz/corpus/$t" "fuzz/corpus/$t" \
            "$out/corpus-$t"
    done
    exit 0
fi

if [ "$mode" = coverage ]; then
    rm -f "$out"/profile-*.profraw
    for t in entries script; do
        # shellcheck disable=SC2046
        LLVM_PROFILE_FILE="$out/profile-$t-%p.profraw" "$out/${t}_fuzz" -runs=0 \
            -rss_limit_mb=4096 $(seeds $t) >"$out/$t-coverage.log" 2>&1
    done
    profdata=$(command -v llvm-profdata || command -v llvm-profdata-14)
    llvmcov=$(command -v llvm-cov || command -v llvm-cov-14)
    "$profdata" merge -o "$out/corpus.profdata" "$out"/profile-*.profraw
    "$llvmcov" report "$out/entries_fuzz" -object "$out/script_fuzz" \
        -instr-profile="$out/corpus.profdata" frame state raster lines curves text cursor \
        >"$out/coverage.txt"
    "$llvmcov" show "$out/entries_fuzz" -object "$out/script_fuzz" \
        -instr-profile="$out/corpus.profdata" -show-regions=false -region-coverage-lt=100 \
        frame state raster lines curves text cursor >"$out/coverage-unexecuted.txt"
    tail -n 1 "$out/coverage.txt"
    echo "run.sh: the report is $out/coverage.txt, the lines with unexecuted regions in" \
        "$out/coverage-unexecuted.txt"
    exit 0
fi

status=0
for t in entries script; do
    work="$out/corpus-$t"
    mkdir -p "$work"
    log="$out/$t.log"
    dict=()
    [ "$t" = script ] && dict=(-dict="$out/script.dict")
    parallel=()
    [ "$jobs_per_target" -gt 1 ] && parallel=(-jobs="$jobs_per_target" -workers="$jobs_per_target")
    echo "== $t: $seconds s, $jobs_per_target job(s)"
    # shellcheck disable=SC2046
    if ! (cd "$out" && "$out/${t}_fuzz" "$work" $(cd "$root" && for d in $(seeds $t); do
        echo "$root/$d"
    done) "${dict[@]}" "${parallel[@]}" -max_total_time="$seconds" -timeout=20 \
        -rss_limit_mb=4096 -max_len=4096 -print_final_stats=1 \
        -artifact_prefix="$out/findings/$t-") >"$log" 2>&1; then
        status=1
        echo "run.sh: $t found something; the log is $log, the input in $out/findings/" >&2
        grep -E "FINDING|ERROR|SUMMARY|runtime error" "$log" "$out"/fuzz-*.log 2>/dev/null |
            head -n 20 >&2 || true
    fi
    grep -hE "^fuzzed|stat::number_of_executed_units" "$log" "$out"/fuzz-*.log 2>/dev/null || true
    rm -f "$out"/fuzz-*.log
done
exit $status
