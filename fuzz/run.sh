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
# in fuzz/corpus/ (left unchanged; new inputs go to build-fuzz/corpus-*) and from the examples
# (the script target reads examples/ itself; for the entry target the host tool compiles them and
# the target writes them in its input form, so the native build's tool must be there: build/ or
# PC98_TOOL), writes what it finds to build-fuzz/findings/, and prints the number of calls made
# without a finding.
#
# The targets and their flags are in cmake/fuzz.cmake (the CMake preset "fuzz").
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
        sed -n '2,24p' "$0" | sed 's/^# \{0,1\}//'
        exit 0
        ;;
    *) seconds=$1 ;;
    esac
    shift
done

# The coverage build keeps its own build folder: the same targets, with coverage mapping in the
# core and the profile runtime linked (PC98_FUZZ_COVERAGE), so that running an input writes a
# profile.
if [ "$mode" = coverage ]; then
    out=${PC98_FUZZ_COV_OUT:-$root/build-fuzz-cov}
fi

cxx=${CXX_FUZZ:-clang++}
if ! command -v "$cxx" >/dev/null; then
    echo "run.sh: $cxx not found" >&2
    exit 1
fi

cd "$root"
# The targets are CMake targets of the project (cmake/fuzz.cmake): a build of its own, with clang.
jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -gt 4 ] && jobs=4
coverage=OFF
[ "$mode" = coverage ] && coverage=ON
cmake -S "$root" -B "$out" --preset fuzz -DCMAKE_CXX_COMPILER="$cxx" \
    -DPC98_FUZZ_COVERAGE="$coverage" >/dev/null
cmake --build "$out" -j"$jobs" --target entries_fuzz script_fuzz
mkdir -p "$out/findings"
[ "$mode" = build ] && exit 0

if [ "$mode" = replay ]; then
    exec "$out/entries_fuzz" -runs=1 "${replay[@]}"
fi

# The script target's dictionary: every entry name and the tokens of the format, written by the
# target itself from the entry list.
LLVM_PROFILE_FILE="$out/dict.profraw" PC98_FUZZ_DICT="$out/script.dict" "$out/script_fuzz" >/dev/null 2>&1
# The examples in the entry target's input form: compiled by the host tool into binary call
# lists, which the target itself then writes in its own form (PC98_FUZZ_SEEDS), into
# $out/corpus-examples. The tool is the native build's (PC98_TOOL to name another).
example_seeds() {
    local tool=${PC98_TOOL:-$root/build/pc98gfx}
    if [ ! -x "$tool" ]; then
        echo "run.sh: no host tool at $tool: build it first (cmake -B build &&" \
            "cmake --build build --target pc98gfx) or set PC98_TOOL" >&2
        exit 1
    fi
    rm -rf "$out/examples-compiled" "$out/corpus-examples"
    mkdir -p "$out/examples-compiled" "$out/corpus-examples"
    for f in examples/*.calls; do
        "$tool" compile "$f" -o "$out/examples-compiled/$(basename "$f" .calls).bin"
    done
    PC98_FUZZ_SEEDS="$out/corpus-examples" "$out/entries_fuzz" "$out"/examples-compiled/*.bin
}
example_seeds
# The corpora each target reads: the committed one, and the examples (as they are for the script
# target, compiled for the entry target).
seeds() {
    if [ "$1" = script ]; then
        echo "$root/fuzz/corpus/script $root/examples"
    else
        echo "$root/fuzz/corpus/$1 $out/corpus-examples"
    fi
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
    if ! (cd "$out" && "$out/${t}_fuzz" "$work" $(seeds $t) "${dict[@]}" "${parallel[@]}" \
        -max_total_time="$seconds" -timeout=20 \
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
