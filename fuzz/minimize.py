#!/usr/bin/env python3
"""Keeps the fewest inputs of a fuzz corpus that together execute every code region of the driver
core that the whole corpus executes.

  fuzz/minimize.py TARGET OUT DIR...

TARGET is a fuzz target built by fuzz/run.sh; every file of the DIRs is run once through it with
PC98_FUZZ_REGIONS set (fuzz/fuzz_support.h), which writes the regions each input executed. The
inputs are then chosen greedily, the one adding the most regions not yet executed first, and
copied into OUT (emptied first) under the SHA-1 of their contents. Prints the figures.
"""
import hashlib
import os
import shutil
import subprocess
import sys
import tempfile


def fnv1a64(data):
    h = 0xcbf29ce484222325
    for b in data:
        h = ((h ^ b) * 0x100000001b3) & 0xFFFFFFFFFFFFFFFF
    return f"{h:016x}"


def regions_of(target, files):
    """The set of regions each file executes, in the order of files."""
    by_hash = {}
    chunk = 200
    for i in range(0, len(files), chunk):
        part = files[i:i + chunk]
        with tempfile.NamedTemporaryFile(mode="r", suffix=".regions") as log:
            env = dict(os.environ, PC98_FUZZ_REGIONS=log.name)
            subprocess.run([target, "-runs=1", "-timeout=60", "-rss_limit_mb=4096"] + part,
                           env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                           check=True)
            for line in log.read().splitlines():
                h, *regions = line.split()
                by_hash[h] = set(map(int, regions))
    out = []
    for name in files:
        with open(name, "rb") as f:
            h = fnv1a64(f.read())
        if h not in by_hash:
            sys.exit(f"minimize.py: no regions reported for {name}")
        out.append(by_hash[h])
    return out


def main():
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    target, out_dir, dirs = sys.argv[1], sys.argv[2], sys.argv[3:]
    files = sorted(os.path.join(d, f) for d in dirs for f in os.listdir(d)
                   if os.path.isfile(os.path.join(d, f)))
    cover = regions_of(target, files)
    reached = set().union(*cover) if cover else set()
    chosen, done = [], set()
    left = list(range(len(files)))
    while done != reached:
        best = max(left, key=lambda i: (len(cover[i] - done), -os.path.getsize(files[i])))
        chosen.append(best)
        done |= cover[best]
        left.remove(best)
    contents = {}
    for i in chosen:
        with open(files[i], "rb") as f:
            data = f.read()
        contents[hashlib.sha1(data).hexdigest()] = data
    shutil.rmtree(out_dir, ignore_errors=True)
    os.makedirs(out_dir)
    for name, data in contents.items():
        with open(os.path.join(out_dir, name), "wb") as f:
            f.write(data)
    size = sum(len(d) for d in contents.values())
    print(f"{os.path.basename(target)}: {len(files)} inputs execute {len(reached)} regions; "
          f"kept {len(contents)} inputs ({size} bytes) that execute them all")


if __name__ == "__main__":
    main()
