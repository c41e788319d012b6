#!/bin/sh
# Instruction counts per call and per unit of every case of the side-by-side benchmark, from a
# reduced run (every workload at a fiftieth of its size) under callgrind. Counts repeat exactly
# from run to run, unlike times. Each case's count is also given over the write floor's and the
# tight loop's of the same workload and mode (when they are counted too). The units of a landed
# case are its landed pixels. bench/workloads/tables.py reads this output (the table's rows and
# the legend of the landed cases).
#   sh bench/workloads/callgrind.sh build/pc98gfx_workloads > counts.txt   # every case, ~2.5 min
#   sh bench/workloads/callgrind.sh build/pc98gfx_workloads 'W6_dots/.*/(driver|loop)$'
#                                   the cases whose names match (an extended regular expression)
set -eu
case "${1:-}" in -h|--help) sed -n '2,10s/^# \{0,1\}//p' "$0"; exit 0 ;; esac
bin=${1:-build/pc98gfx_workloads}
only=${2:-}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
valgrind --tool=callgrind --callgrind-out-file="$dir/out.%p" "$bin" --callgrind="$only" \
    > "$dir/counts" 2> "$dir/log"
for f in "$dir"/out.*.*; do
    name=$(sed -n 's/^desc: Trigger: Client Request: //p' "$f")
    total=$(sed -n 's/^totals: //p' "$f")
    echo "$name $total"
done > "$dir/totals"
echo "| Case | calls | units | instructions | per call | per unit | / write floor | / tight loop |"
echo "|---|---|---|---|---|---|---|---|"
# The ratios are to the floor and the loop of the same workload and mode (W1_lines/OR/floor, ...).
awk 'function of(name, engine,    p) {
         if (split(name, p, "/") != 3 || !((p[1] "/" p[2] "/" engine) in ir)) return "-"
         return sprintf("%.2f", ir[name] / ir[p[1] "/" p[2] "/" engine])
     }
     NR == FNR { ir[$1] = $2; next }
     ($1 in ir) { printf "| %s | %d | %d | %d | %.0f | %s | %s | %s |\n", $1, $2, $3, ir[$1],
                  ir[$1] / $2, $3 ? sprintf("%.1f", ir[$1] / $3) : "-", of($1, "floor"),
                  of($1, "loop") }' \
    "$dir/totals" "$dir/counts"
sed -n 's/^# //p' "$dir/counts"
# The goals counted in instructions: the far call's cost over the typed call (two far calls per
# W1 primitive) and the host tool's per line_abs call: in all (the script parsed and run), and its
# own (parse, runner and far call: all less the same calls through the typed entries).
awk 'NR == FNR { ir[$1] = $2; next }
     { calls[$1] = $2 }
     END {
         d = "W1_lines/OR/driver"; f = "W1_lines/OR/far_call"; t = "tool/line_abs_script"
         y = "tool/typed"
         if ((d in ir) && (f in ir))
             printf "far call over the typed call: %.0f instructions per call\n",
                    (ir[f] - ir[d]) / (2 * calls[d])
         if ((t in ir) && (y in ir))
             printf "host tool: %.0f instructions per line_abs call, its own %.0f\n",
                    ir[t] / calls[t], (ir[t] - ir[y]) / calls[t]
     }' "$dir/totals" "$dir/counts"
