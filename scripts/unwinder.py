#!/usr/bin/env python3
"""Checks that every program of a build unwinds its exceptions through libgcc_s.

The loader binds `_Unwind_RaiseException`, which every `throw` calls, to the first object of a
program's load order that defines it. libunwind, which the crash reader links, defines it too,
and unwinds each throw checking memory through a pipe it opens on first use: with every
descriptor taken that fails, and the exception ends the program instead of reaching its catch.
This check takes each ELF program under a build folder (the shipped ones, the tests and the
helpers alike), reads its load order as the loader makes it (ldd), and fails on any whose first
definer is not libgcc_s, printing it with the objects ahead of it.

Usage: scripts/unwinder.py <build folder>
"""

import os
import re
import struct
import subprocess
import sys
from pathlib import Path

SYMBOL = "_Unwind_RaiseException"
# A sanitizer's runtime defines the symbol as a wrapper that hands on to the next definer.
PASSING = re.compile(r"^lib(a|hwa|t|ub|m)san\.so")
PT_INTERP = 3


def is_program(path):
    """An ELF file the loader starts: an executable, or a shared object with an interpreter."""
    try:
        with open(path, "rb") as f:
            head = f.read(64)
            if len(head) < 64 or head[:4] != b"\x7fELF" or head[4] != 2:
                return False
            e_type = struct.unpack_from("<H", head, 16)[0]
            if e_type == 2:
                return True
            if e_type != 3:
                return False
            phoff = struct.unpack_from("<Q", head, 32)[0]
            phentsize, phnum = struct.unpack_from("<HH", head, 54)
            f.seek(phoff)
            table = f.read(phentsize * phnum)
    except OSError:
        return False
    return any(struct.unpack_from("<I", table, i * phentsize)[0] == PT_INTERP
               for i in range(phnum))


def programs(build):
    for root, dirs, files in os.walk(build):
        dirs[:] = [d for d in dirs if d not in ("CMakeFiles", "_deps", ".cmake")]
        for name in files:
            path = Path(root) / name
            if path.is_file() and not path.is_symlink() and os.access(path, os.X_OK) \
                    and is_program(path):
                yield path


def load_order(program):
    """The objects the loader maps for `program`, in its order; the program itself first."""
    out = subprocess.run(["ldd", str(program)], capture_output=True, text=True, timeout=60)
    order = [str(program)]
    for line in out.stdout.splitlines():
        line = line.strip()
        if "=>" in line:
            target = line.split("=>", 1)[1].strip().split(" (", 1)[0]
            if target and target != "not found":
                order.append(target)
        elif line.startswith("/"):
            order.append(line.split(" (", 1)[0])
    return order


def definer(order, defines):
    for obj in order:
        if obj not in defines:
            out = subprocess.run(["nm", "-D", "--defined-only", obj], capture_output=True,
                                 text=True, timeout=60)
            defines[obj] = any(line.split()[-1].split("@")[0] == SYMBOL
                               for line in out.stdout.splitlines() if line.strip())
        if defines[obj] and not PASSING.match(Path(obj).name):
            return obj
    return None


def problems(build):
    defines = {}
    found = []
    for program in sorted(programs(build)):
        order = load_order(program)
        first = definer(order, defines)
        if first is not None and not Path(first).name.startswith("libgcc_s."):
            ahead = [Path(o).name for o in order[1:order.index(first) + 1]]
            found.append(f"{program.relative_to(build)}: {SYMBOL} comes from {Path(first).name}, "
                         f"not libgcc_s (loaded: {', '.join(ahead)})")
    return found


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    build = Path(sys.argv[1]).resolve()
    found = problems(build)
    for line in found:
        print(line)
    if found:
        print(f"{len(found)} programs would unwind their exceptions through another unwinder; "
              "link libgcc_s ahead of it")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
