#!/bin/sh
# Instruction counts per call and per unit of every case of the side-by-side benchmark, from a
# reduced run (every workload at a fiftieth of its size) under callgrind. Counts repeat exactly
# from run to run, unlike times.
#   sh bench/workloads/callgrind.sh build/pc98gfx_workloads
set -eu
bin=${1:-build/pc98gfx_workloads}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
valgrind --tool=callgrind --callgrind-out-file="$dir/out.%p" "$bin" --callgrind \
    > "$dir/counts" 2> "$dir/log"
for f in "$dir"/out.*.*; do
    name=$(sed -n 's/^desc: Trigger: Client Request: //p' "$f")
    total=$(sed -n 's/^totals: //p' "$f")
    echo "$name $total"
done > "$dir/totals"
echo "| Case | calls | instructions per call | instructions per unit |"
echo "|---|---|---|---|"
awk 'NR == FNR { ir[$1] = $2; next }
     ($1 in ir) { printf "| %s | %d | %.0f | %.1f |\n", $1, $2, ir[$1] / $2, ir[$1] / $3 }' \
    "$dir/totals" "$dir/counts"
