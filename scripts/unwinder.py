#!/usr/bin/env python3
"""Checks that every program of a build unwinds its exceptions through libgcc_s.

The loader binds each of the unwinder's entry points (`_Unwind_RaiseException`, which every
`throw` calls, `_Unwind_Resume` and the rest) to the first object of a program's load order that
defines it. libunwind, which the crash reader links, defines them too, and unwinds each throw
checking memory through a pipe it opens on first use: with every descriptor taken that fails,
and the exception ends the program instead of reaching its catch.
This check takes each ELF program under a build folder (the shipped ones, the tests and the
helpers alike), reads its load order as the loader makes it (ldd), and fails on any that would
bind one of them elsewhere than libgcc_s, printing it with the objects loaded up to that one.

Usage: scripts/unwinder.py <build folder>
"""

import os
import re
import struct
import subprocess
import sys
from pathlib import Path

# The unwinder's entry points: what a throw calls (_Unwind_RaiseException), what a clean-up calls
# to go on (_Unwind_Resume), what each reads of a frame; one unwinder must serve them all.
PREFIX = "_Unwind_"
# A sanitizer's runtime defines some as wrappers that hand on to the next definer.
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


def unwinder_symbols(obj, defines):
    """The unwinder's entry points `obj` defines, cached in `defines`."""
    if obj not in defines:
        out = subprocess.run(["nm", "-D", "--defined-only", obj], capture_output=True, text=True,
                             timeout=60)
        names = (line.split()[-1].split("@")[0] for line in out.stdout.splitlines()
                 if line.strip())
        defines[obj] = {name for name in names if name.startswith(PREFIX)}
    return defines[obj]


def definers(order, defines):
    """Each of libgcc_s's entry points with the object the loader binds it to. Those it lacks
    (libunwind's _Unwind_GetBSP is Itanium's) nothing here calls."""
    own = set()
    for obj in order:
        if Path(obj).name.startswith("libgcc_s."):
            own = unwinder_symbols(obj, defines)
    bound = {}
    for obj in order:
        if PASSING.match(Path(obj).name):
            continue
        for name in unwinder_symbols(obj, defines) & own:
            bound.setdefault(name, obj)
    return bound


def problems(build):
    defines = {}
    found = []
    for program in sorted(programs(build)):
        order = load_order(program)
        bound = definers(order, defines)
        others = sorted({obj for obj in bound.values()
                         if not Path(obj).name.startswith("libgcc_s.")}, key=order.index)
        for other in others:
            names = sorted(name for name, obj in bound.items() if obj == other)
            shown = ", ".join(names[:3]) + (f" and {len(names) - 3} more" if len(names) > 3 else "")
            ahead = [Path(o).name for o in order[1:order.index(other) + 1]]
            found.append(f"{program.relative_to(build)}: {shown} from {Path(other).name}, not "
                         f"libgcc_s (loaded: {', '.join(ahead)})")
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
