#!/usr/bin/env bash
# Prints the size of the real image per subsystem (the folder of each object file), split into
# code, constants and variables, from the linker map the build writes (build/target/pc98gfx.map),
# then the private stack, the padding and the image's total. With --functions N also the N
# largest functions.
#
# Usage: image_size.sh MAP [--functions N]
set -euo pipefail
map=$1
top=${3:-0}
[ "${2:-}" = "--functions" ] || top=0
awk -v top="$top" '
  function hex(s,   v, i, c) {
    v = 0; s = tolower(s); sub(/^0x/, "", s)
    for (i = 1; i <= length(s); ++i) { c = index("0123456789abcdef", substr(s, i, 1)); v = v * 16 + c - 1 }
    return v
  }
  function folder(path) {
    if (path ~ /entry\.o$/) return "target (entry code, header)"
    sub(/.*pc98real\.dir\//, "", path)
    if (path !~ /\//) return "?"
    sub(/\/.*/, "", path)
    return path
  }
  function add(name, size, path,   kind, f) {
    if (path == "" || size == 0) return
    kind = name ~ /^\.(text|header)/ ? "code" : name ~ /^\.(rodata|driver_data|state_layout)/ ? "constants" : "variables"
    f = folder(path)
    sizes[f, kind] += size; total[f] += size; folders[f] = 1; all += size
    if (kind == "code") { fn[name] += size }
  }
  /^Linker script and memory map/ { inmap = 1; next }
  !inmap { next }
  /^\.[^ ]/ { out = $1; next }          # an output section: only .text and .data are the image
  out != ".text" && out != ".data" { next }
  /^ \.[^ ]+ +0x/ && NF >= 4 { add($1, hex($3), $4); next }
  /^ \.[^ ]+$/ { pending = $1; next }
  pending != "" && /^ +0x/ && NF >= 3 { add(pending, hex($2), $3); pending = ""; next }
  { pending = "" }
  /pc98_stack_bottom/ { bottom = hex($1) }
  /pc98_stack_top/ { stacktop = hex($1) }
  $2 == "pc98_image_end" { image_end = hex($1) }
  END {
    printf "%-30s %8s %10s %10s %8s\n", "subsystem", "code", "constants", "variables", "total"
    n = 0
    for (f in folders) names[++n] = f
    for (i = 1; i <= n; ++i) for (j = i + 1; j <= n; ++j) if (names[j] < names[i]) { t = names[i]; names[i] = names[j]; names[j] = t }
    for (i = 1; i <= n; ++i) {
      f = names[i]
      printf "%-30s %8d %10d %10d %8d\n", f, sizes[f, "code"], sizes[f, "constants"], sizes[f, "variables"], total[f]
    }
    printf "%-30s %8s %10s %10s %8d\n", "private stack", "", "", "", stacktop - bottom
    printf "%-30s %8s %10s %10s %8d\n", "alignment", "", "", "", image_end - all - (stacktop - bottom)
    printf "%-30s %8s %10s %10s %8d\n", "image", "", "", "", image_end
    if (top > 0) {
      printf "\nlargest functions:\n"
      m = 0
      for (k in fn) { m++; keys[m] = k }
      for (i = 1; i <= m; ++i) for (j = i + 1; j <= m; ++j) if (fn[keys[j]] > fn[keys[i]]) { t = keys[i]; keys[i] = keys[j]; keys[j] = t }
      for (i = 1; i <= m && i <= top; ++i) printf "%6d  %s\n", fn[keys[i]], keys[i]
    }
  }' "$map"
