#!/usr/bin/env python3
"""Checks that every repository path CONTRIBUTING.md names in backticks exists.

A name counts as a path when its first word starts with one of the tree's top folders
(`crates/app/src/app/commands/menus.cpp`, `scripts/check_includes.py build/asan`); a name with a
placeholder (`<...>`, `{...}`, `*`) is a pattern, not a path.

Usage: scripts/contributing_paths.py [source folder]
"""

import re
import sys
from pathlib import Path

TOP = ("crates/", "kiln-libs/", "scripts/", "bench/", "deps/", "cmake/", ".ci/")
CODE = re.compile(r"`([^`\n]+)`")


def missing(root: Path):
    text = (root / "CONTRIBUTING.md").read_text()
    gone = []
    for number, line in enumerate(text.splitlines(), 1):
        for name in CODE.findall(line):
            words = name.split()
            path = words[0] if words else ""
            if not path.startswith(TOP) or any(c in path for c in "<>{}*"):
                continue
            if not (root / path.rstrip(":,.")).exists():
                gone.append(f"CONTRIBUTING.md:{number}: {path} does not exist")
    return gone


def main(argv):
    root = Path(argv[0] if argv else Path(__file__).resolve().parent.parent)
    gone = missing(root)
    for line in gone:
        print(line)
    if gone:
        return 1
    print("every path CONTRIBUTING.md names exists")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
