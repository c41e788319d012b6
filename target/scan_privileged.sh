#!/usr/bin/env bash
# Disassembles the code of the real image (the ELF the build links, from pc98_init_driver on; the
# header before it is data) as 16-bit code and fails on every instruction that does not run alike
# in real mode and in virtual-8086 mode at privilege level 3:
#   - privileged instructions: MOV to or from CR/DR/TR, LGDT, LIDT, LLDT, LTR, LMSW, CLTS, HLT,
#     INVD, WBINVD, INVLPG, RDMSR, WRMSR;
#   - protected-mode instructions: SGDT, SIDT, SLDT, STR, SMSW, ARPL, LAR, LSL, VERR, VERW;
#   - port I/O (IN, OUT, INS, OUTS): the driver reaches the hardware only through the BIOS;
#   - a software interrupt other than INT 21h (DOS), INT 18h (the BIOS) and INT3 (the filler
#     between the entry slots, never run);
#   - bytes that decode to no instruction (or to UD0, UD1, UD2).
# CLI, STI, PUSHF and POPF are allowed: a memory manager runs DOS programs with IOPL 3 or
# emulates them.
#
# Usage: scan_privileged.sh OBJDUMP NM FILE   (exit 0: clean; 1: findings, listed; 2: usage)
set -euo pipefail
if [ $# -ne 3 ]; then
  echo "usage: scan_privileged.sh OBJDUMP NM FILE" >&2
  exit 2
fi
objdump=$1 nm=$2 file=$3
start=$("$nm" "$file" | awk '$3 == "pc98_init_driver" { print "0x" $1 }')
listing=$("$objdump" -d -M i8086 ${start:+--start-address=$start} "$file")
findings=$(awk -F'\t' '
  NF >= 3 {
    split($3, w, " ")
    m = w[1]; ops = substr($3, length(m) + 1)
    bad = ""
    if (m ~ /^(lgdt|lidt|lldt|ltr|lmsw|clts|hlt|invd|wbinvd|invlpg|rdmsr|wrmsr)[wl]?$/)
      bad = "privileged"
    else if (ops ~ /%(cr|db|dr|tr)[0-9]/)
      bad = "privileged"
    else if (m ~ /^(sgdt|sidt|sldt|str|smsw|arpl|lar|lsl|verr|verw)[wl]?$/)
      bad = "protected-mode instruction"
    else if (m ~ /^(in|out|ins|outs)[bwl]?$/)
      bad = "port I/O"
    else if (m == "int" && ops !~ /^ *\$0x(21|18)$/)
      bad = "software interrupt"
    else if (m == "(bad)" || m ~ /^ud[0-9]$/)
      bad = "no instruction"
    if (bad != "") print bad ":" $1 "\t" $3
  }' <<<"$listing")
if [ -n "$findings" ]; then
  echo "$file: instructions that do not run alike in real and virtual-8086 mode:" >&2
  echo "$findings" >&2
  exit 1
fi
echo "$file: no privileged, protected-mode or port I/O instruction in $(grep -c $'\t' <<<"$listing") lines of code"
