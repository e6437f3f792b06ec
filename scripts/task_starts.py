#!/usr/bin/env python3
"""Checks that every task and thread of the program starts through the guarded forms.

An exception that escapes a coroutine started with `asio::co_spawn`, or a thread's entry, ends
the process or vanishes untold. The program starts its tasks with `kiln_tasks::spawn` (a fault
handler is required) or `kiln_tasks::spawn_to` (the completion takes the exception), and its
threads with `kiln_tasks::start_thread` or `start_detached` (the entry is caught, the thread
named, the fault handed on), all in kiln-libs/crates/tasks. This check fails on any other
`co_spawn`, thread construction (in place in a container of threads too), `.detach()`,
`std::async` or `pthread_create` in the program's sources, and prints each with its file and
line. The few places that may start one otherwise are listed below with why.

Usage: scripts/task_starts.py [source folder]
"""

import re
import sys
from pathlib import Path

GUARD = "the guarded form itself"
ALLOWED = {
    # (path, what): (how many, why)
    ("kiln-libs/crates/tasks/include/kiln_tasks/spawn.hpp", "co_spawn"): (3, GUARD),
    ("kiln-libs/crates/tasks/include/kiln_tasks/thread.hpp", "thread"): (1, GUARD),
    ("kiln-libs/crates/tasks/include/kiln_tasks/thread.hpp", "detach"): (1, GUARD),
    ("crates/toolkit/text/src/system_fonts.cpp", "detach"):
        (1, "the font list's last owner, gone on the list's own thread, lets that thread go: it "
            "cannot join itself; it starts no thread"),
}

# Not part of the programs: tests, their programs (the kit's gallery, the toolkit's demo, the
# theme probe) and helpers, build-time tools and benchmarks.
OUTSIDE = re.compile(r"/(tests?|testsupport|bench|fuzz)/|^/crates/(kit/gallery|toolkit/demo|look/probe)/"
                     r"|/(icons|geo|i18n)/tools/")

SUFFIXES = (".cpp", ".hpp", ".h", ".cc")

THREAD = r"std::j?thread"
# (what, pattern, message); a match whose text ends in an empty () or {} makes nothing run.
RULES = [
    ("co_spawn", re.compile(r"\bco_spawn\b"),
     "co_spawn outside kiln_tasks::spawn or spawn_to"),
    ("thread", re.compile(THREAD + r"\s*(?:\(|\{)(?!\s*[)}])"),
     "a thread started outside kiln_tasks::start_thread or start_detached"),
    ("named", re.compile(THREAD + r"\s+\w+\s*(?:\(|\{)(?!\s*[)}])"),
     "a thread started outside kiln_tasks::start_thread or start_detached"),
    ("thread", re.compile(r"\bmake_(?:unique|shared)\s*<\s*" + THREAD + r"\s*>"),
     "a thread started outside kiln_tasks::start_thread or start_detached"),
    ("detach", re.compile(r"\.\s*detach\s*\(\s*\)"),
     "a thread let go outside kiln_tasks::start_detached"),
    ("async", re.compile(r"\bstd::async\b"),
     "std::async: a thread with no name and no fault handler; use kiln_tasks::start_thread"),
    ("pthread", re.compile(r"\bpthread_create\b"),
     "a thread started outside kiln_tasks::start_thread or start_detached"),
]
# A container of threads, such as `std::vector<std::jthread> threads_;`: its emplace makes a
# thread of what it is given, where a push_back only takes one made already.
CONTAINER = re.compile(r"\b(?:std::)?(?:vector|deque|list)\s*<\s*" + THREAD + r"\s*>\s*(\w+)")
GUARDED_START = re.compile(r"\s*kiln_tasks::start_thread\s*\(")
INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^>"]+)[>"]', re.M)


# What is not code: comments, raw, string and character literals (not a digit separator), and
# #include lines.
NOT_CODE = re.compile(
    r"//[^\n]*|/\*.*?\*/|\bR\"([^(\s\"]{0,16})\(.*?\)\1\"|\"(?:\\.|[^\"\\\n])*\""
    r"|(?<!\w)'(?:\\.|[^'\\\n])*'|^[ \t]*#[ \t]*include[^\n]*",
    re.S | re.M)


def code_of(text: str) -> str:
    """The text with what is not code blanked out, line breaks kept, so that positions still
    give lines."""
    return NOT_CODE.sub(lambda m: re.sub(r"[^\n]", " ", m.group(0)), text)


def sources(root: Path):
    for top in ("crates", "kiln-libs"):
        for path in sorted((root / top).rglob("*")):
            if path.suffix not in SUFFIXES or not path.is_file():
                continue
            name = path.relative_to(root).as_posix()
            if not OUTSIDE.search("/" + name):
                text = path.read_text(errors="replace")
                yield name, INCLUDE.findall(text), code_of(text)


def opens_body(code: str, open_at: int) -> bool:
    """Whether the parenthesis at `open_at` closes onto a function's body: `std::jthread f(...)
    {` declares a function that hands a thread back; it starts none."""
    depth = 0
    for i in range(open_at, len(code)):
        if code[i] == "(":
            depth += 1
        elif code[i] == ")":
            depth -= 1
            if depth == 0:
                return re.match(r"\s*(?:\{|const\b|noexcept\b|->)", code[i + 1:i + 80]) is not None
    return False


def line_of(code: str, at: int) -> int:
    return code.count("\n", 0, at) + 1


def starts_in(name: str, includes, code: str, declared):
    """(position, what, message) of every start in one file."""
    found = []
    for what, pattern, message in RULES:
        for match in pattern.finditer(code):
            if what == "named":
                opened = match.end() - 1
                if code[opened] == "(" and opens_body(code, opened):
                    continue
                what = "thread"
            found.append((match.start(), what, message))
    containers = set(declared.get(name, ()))
    for other, names in declared.items():
        if any(other.endswith("/" + include) for include in includes):
            containers |= names
    if containers:
        emplaces = re.compile(r"(?<!\w)(?:" + "|".join(sorted(containers)) +
                              r")\s*(?:\.|->)\s*(?:emplace_back|emplace)\s*\(")
        for match in emplaces.finditer(code):
            if not GUARDED_START.match(code, match.end()):
                found.append((match.start(), "thread",
                              "a thread made in place in a container of threads without "
                              "kiln_tasks::start_thread"))
    return sorted(found)


def problems(root: Path, allowed=None):
    allowed = ALLOWED if allowed is None else allowed
    files = list(sources(root))
    # The containers of threads each file declares, found again in a file that includes it.
    declared = {name: set(found) for name, _, code in files if (found := CONTAINER.findall(code))}
    out = []
    counted = {}
    for name, includes, code in files:
        seen_lines = set()
        for at, what, message in starts_in(name, includes, code, declared):
            if (name, what) in allowed:
                counted[(name, what)] = counted.get((name, what), 0) + 1
                continue
            line = line_of(code, at)
            if line not in seen_lines:
                seen_lines.add(line)
                out.append(f"{name}:{line}: {message}")
    for (name, what), (count, why) in allowed.items():
        if counted.get((name, what), 0) != count:
            out.append(f"{name}: {counted.get((name, what), 0)} {what} where {count} are listed "
                       f"({why})")
    return out


if __name__ == "__main__":
    tree = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent
    starts = problems(tree)
    print("\n".join(starts) if starts else "every task and thread starts through kiln_tasks")
    sys.exit(1 if starts else 0)
