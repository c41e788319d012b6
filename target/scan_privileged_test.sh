#!/usr/bin/env bash
# The scan of target/scan_privileged.sh on small objects: each instruction of the first table
# alone in an entry's code must be found, the code of the second must pass.
# Usage: scan_privileged_test.sh OBJDUMP NM NASM
set -uo pipefail
objdump=$1 nm=$2 nasm=$3
scan=$(dirname "$0")/scan_privileged.sh
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
failed=0

# Builds an object whose code is the header filler, then pc98_init_driver with $1, and scans it.
scan_of() {
  printf 'bits 16\nsection .text\n    db 0x90, 0x6D, 0xE4\nglobal pc98_init_driver\npc98_init_driver:\n    %s\n    retf\n' "$1" >"$dir/t.asm"
  "$nasm" -f elf32 -o "$dir/t.o" "$dir/t.asm" || { echo "nasm refused: $1"; return 3; }
  bash "$scan" "$objdump" "$nm" "$dir/t.o" >/dev/null 2>"$dir/err"
}

while IFS= read -r insn; do
  scan_of "$insn"
  rc=$?
  if [ "$rc" -ne 1 ]; then
    echo "not found: $insn (exit $rc)"
    failed=1
  fi
done <<'TABLE'
mov eax, cr0
mov cr0, eax
mov eax, dr7
lgdt [0x100]
lidt [0x100]
lmsw ax
clts
hlt
invd
smsw ax
sgdt [0x100]
str ax
lar ax, bx
verr ax
in al, dx
out 0x20, al
insb
outsw
int 0x15
int 0x2F
db 0x0F, 0xFF
TABLE

# What the driver does run: INT 21h and INT 18h, CLI/STI, PUSHF/POPF, INT3 filler, 32-bit code.
scan_of 'cli
    sti
    pushf
    popf
    int3
    int 0x21
    int 0x18
    mov eax, [ebx + 4 * ecx]
    movzx ecx, word [fs:di]
    mov gs, ax'
rc=$?
if [ "$rc" -ne 0 ]; then
  echo "the driver's own instructions were refused (exit $rc):"
  cat "$dir/err"
  failed=1
fi
exit "$failed"
