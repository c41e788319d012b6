#!/usr/bin/env python3
"""Writes the seed corpus of both fuzz targets into fuzz/corpus/.

  fuzz/make_seeds.py

script/: the example scripts as they are, and the scripts below.
entries/: the same calls in the input form of fuzz/entries_fuzz.cpp (see the comment at its
top), split into pieces of at most 90 calls; every piece after the first opens the display
again. Lines starting with '!' are host actions of that target only:
  !free N        set the free DOS memory to N paragraphs
  !fail NTH ERR  refuse the NTH allocation from now (0 = the next) with DOS error ERR (7 or 8)
  !damage        damage the MCB chain
"""
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CORPUS = os.path.join(ROOT, "fuzz", "corpus")

# Scripts taken from the tests: the buffer entries under memory pressure and refusals, every
# "outside the limits" row of docs/undefined-inputs.md in one place, and the save/capture paths.
EXTRA = {
    "buffers_refused": """
init_driver 0xA55A
!free 0x402
open_display @ 0 @
!fail 1 8
alloc_buffers @ 2 @
free_buffers
!free 4099
alloc_buffers @ 0 @
!fail 2 7
open_display @ 2 @
close_display
close_display
!damage
alloc_buffers @ 2 @
free_buffers
""",
    "outside_limits": """
init_driver 0xA55B
open_display @ 2 @
set_clip_window -32768 -32768 32767 32767
set_origin -100 -100
set_zoom 65535
line_abs -32768 -32768 32767 32767
dashed_line_abs 32767 -32768 -32768 32767
bold_line_abs -30000 5 30000 7
set_zoom 0
set_zoom 3
draw_grid 0
draw_grid_offset 1 -5 -5
plot_points 9000 [1 2 3 4]
oval_abs 100 100 -5 20000 1
oval_abs 300 200 16385 16385 0
wide_line_abs 0 0 600 300 -4 1
wide_line_abs 0 0 600 300 32767 0
wide_arc 320 200 0 0 639 399 -3 -3
wide_arc 320 200 0 0 639 399 32767 32767
text_cstr_abs -1 "abc" 0 0
text_cstr_abs 32767 "overflow" 1 1
sized_text_cstr_abs 255 "Zz" 10 10 32767
sized_text_pstr_abs p"neg" 10 10 -32768
put_bitmap {FF 81 81 FF} 32767 32767 0 0 32767 32767 3
put_bitmap {FF} -5 -5 0 0 -1 -1 7
set_cursor_shape 1 32767
update_cursor 1 -32768 -32768
set_cursor_shape 0 0
update_cursor 1 639 399
save_screen_area 639 399 0 0
save_screen_area -5 -5 700 500
restore_screen_area
capture_band -1 32767 @
capture_band 399 -1 @
set_origin 639 399
fill_rect -32768 -32768 32767 32767
invert_rect -32768 -32768 32767 32767
clear_rect -32768 -32768 32767 32767
close_display
""",
    "no_work_buffer": """
init_driver 0xA55A
set_clip_window 0 0 639 399
wide_line_abs 0 0 500 300 20 1
wide_arc 320 200 100 100 500 300 80 20
put_bitmap {F0 0F} 2 1 10 10 7 1 5
save_screen_area 0 0 100 100
restore_screen_area
capture_band 0 10 @
get_work_buffer
""",
}


def entry_table():
    text = open(os.path.join(ROOT, "include", "pc98gfx", "entries.h")).read()
    table = {}
    for m in re.finditer(r'X\((\d+),\s*(\w+),\s*\d+,\s*\w+,\s*"(\w*)"', text):
        table[m.group(2)] = (int(m.group(1)), m.group(3))
    assert len(table) == 52, len(table)
    return table


def integer(tok):
    v = int(tok, 0)
    return v & 0xFFFF


def unescape(body):
    out = bytearray()
    i = 0
    while i < len(body):
        c = body[i]
        if c == "\\":
            n = body[i + 1]
            if n == "x":
                out.append(int(body[i + 2 : i + 4], 16))
                i += 4
                continue
            out.append({"\\": 92, '"': 34, "n": 10, "r": 13, "t": 9, "0": 0}[n])
            i += 2
            continue
        out += c.encode("latin-1")
        i += 1
    return bytes(out)


def tokens(line):
    """Splits a call line into its tokens; literals stay whole."""
    out = []
    i = 0
    while i < len(line):
        c = line[i]
        if c.isspace():
            i += 1
        elif c == "#":
            break
        elif c == '"' or (c == "p" and line[i + 1 : i + 2] == '"'):
            j = i + (2 if c == "p" else 1)
            while line[j] != '"':
                j += 2 if line[j] == "\\" else 1
            out.append(line[i : j + 1])
            i = j + 1
        elif c in "{[":
            j = line.index("}" if c == "{" else "]", i)
            out.append(line[i : j + 1])
            i = j + 1
        else:
            j = i
            while j < len(line) and not line[j].isspace():
                j += 1
            out.append(line[i:j])
            i = j
    return out


def literal(tok):
    if tok.startswith('p"'):
        b = unescape(tok[2:-1])
        return bytes([len(b)]) + b
    if tok.startswith('"'):
        return unescape(tok[1:-1]) + b"\0"
    if tok.startswith("{"):
        return bytes(int(x, 16) for x in tok[1:-1].split())
    if tok.startswith("["):
        out = bytearray()
        for x in tok[1:-1].split():
            out += integer(x).to_bytes(2, "little")
        return bytes(out)
    raise ValueError(tok)


def word(v):
    return bytes([0xFF]) + (v & 0xFFFF).to_bytes(2, "little")


def area(data):
    """A host area (pointer selector 0) holding `data`, at offset 0."""
    data = data[: 255 * 4 + 1]
    n = max(0, (len(data) - 1 + 3) // 4)
    filled = n * 4 + 1
    return bytes([0, n]) + data.ljust(filled, b"\0") + bytes([0])


def encode_calls(lines, table):
    """The records of one input for the calls in `lines` (after the setup byte)."""
    out = bytearray()
    for line in lines:
        t = tokens(line)
        if not t:
            continue
        name, args = t[0], t[1:]
        if name == "!free":
            out += bytes([53, 0xFF]) + integer(args[0]).to_bytes(2, "little")
        elif name == "!fail":
            out += bytes([54, (int(args[0]) & 7) | (8 if int(args[1], 0) == 7 else 0)])
        elif name == "!damage":
            out += bytes([55, 0])
        elif name == "init_driver":
            block = bytearray(10)
            block[6:8] = integer(args[0]).to_bytes(2, "little")
            if len(args) > 1:
                block[8:10] = integer(args[1]).to_bytes(2, "little")
            out += bytes([52]) + area(bytes(block))
        else:
            number, kinds = table[name]
            assert len(kinds) == len(args), line
            out.append(number)
            for k, a in zip(kinds, args):
                if k == "o":
                    out += area(b"\xee" * 16)
                elif k == "d":
                    out += area(literal(a))
                else:
                    out += word(integer(a))
    return bytes(out)


def setup_byte(first):
    """The setup byte, and whether the first line is consumed by it."""
    t = tokens(first)
    if t and t[0] == "init_driver" and len(t) == 2:
        tag = integer(t[1])
        if tag == 0xA55A:
            return bytes([0 << 2]), True
        if tag == 0xA55B:
            return bytes([1 << 2]), True
    return bytes([0 << 2]), False


def entry_seeds(name, text, table):
    lines = [l for l in text.splitlines() if tokens(l)]
    if not lines:
        return []
    setup, consumed = setup_byte(lines[0])
    body = lines[1:] if consumed else lines
    seeds = []
    reopen = ["open_display @ 4 @", "set_clip_window 0 0 639 399"]
    for i in range(0, len(body), 90):
        piece = body[i : i + 90]
        if i > 0:
            piece = reopen + piece[: 90 - len(reopen)]
        seeds.append(setup + encode_calls(piece, table))
    return seeds


def main():
    table = entry_table()
    scripts = {}
    examples = os.path.join(ROOT, "examples")
    for f in sorted(os.listdir(examples)):
        if f.endswith(".calls"):
            scripts[f[:-6]] = open(os.path.join(examples, f)).read()
    for name, text in EXTRA.items():
        scripts[name] = text.strip() + "\n"
    for sub in ("entries", "script"):
        d = os.path.join(CORPUS, sub)
        os.makedirs(d, exist_ok=True)
        for f in os.listdir(d):
            os.remove(os.path.join(d, f))
    for name, text in scripts.items():
        plain = "\n".join(l for l in text.splitlines() if not l.lstrip().startswith("!"))
        with open(os.path.join(CORPUS, "script", name + ".calls"), "w") as f:
            f.write(plain + "\n")
        for i, seed in enumerate(entry_seeds(name, text, table)):
            with open(os.path.join(CORPUS, "entries", "%s_%02d" % (name, i)), "wb") as f:
                f.write(seed)
    print("seeds:", len(os.listdir(os.path.join(CORPUS, "entries"))), "entries,",
          len(os.listdir(os.path.join(CORPUS, "script"))), "scripts")


if __name__ == "__main__":
    sys.exit(main())
