#!/usr/bin/env python3
"""Checks the layout of a configured build against what its files include.

Reads the CMake file API reply of a build folder (the top CMakeLists.txt asks for it) and
fails when
  - a file includes a header of a library that its target does not link, directly or through
    the PUBLIC (or INTERFACE) links of what it links: a library linked PRIVATE by another
    serves that one only. The include folders CMake hands each target's compiler are that
    reach, so it is read from the compile groups of the reply; or
  - the crates' folders include each other in a cycle (a crate is a folder of crates/ or of
    kiln-libs/crates/), unless the cycle is one of KNOWN_CYCLES; or
  - a window (a folder of crates/windows/) includes the controller's headers
    (skerrydownloadmanager/app/ or anything of crates/app/) or those of another window; the
    windows' shared library (crates/windows/shared) is no window to them, and includes none.

Usage: scripts/check_includes.py [build folder] [--strict]
  --strict: known cycles fail too.
"""

import json
import os
import re
import subprocess
import sys
from pathlib import Path

# Cycles between crates that are still being broken, each a set of crate folders. Empty the
# list (or pass --strict) to see them fail.
KNOWN_CYCLES: list[set[str]] = []

# Headers a target takes without linking their library, each (target, header or folder under
# the source tree): they hold declarations only, and the library would bring what the target
# must stay without.
HEADER_ONLY = [
    # The pac runner and the engine share the wire format; the runner links no engine.
    ("skerrydownloadmanager-pac", "crates/engine/include/jvr_engine/pac/"),
    ("jvr_pacrunner", "crates/engine/include/jvr_engine/pac/"),
    # The list view keeps the list file's layout record without the engine beneath the model.
    ("skerrydownloadmanager_listview",
     "crates/model/include/skerrydownloadmanager/list/layout.hpp"),
]

LIBRARY_TYPES = {"STATIC_LIBRARY", "SHARED_LIBRARY", "OBJECT_LIBRARY", "INTERFACE_LIBRARY"}
SOURCE_SUFFIXES = {".cpp", ".cc", ".cxx", ".hpp", ".h", ".ipp"}
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]', re.MULTILINE)


def load_targets(build: Path):
    api = build / ".cmake" / "api" / "v1"
    reply = api / "reply"
    indexes = sorted(reply.glob("index-*.json")) if reply.is_dir() else []
    if not indexes and (build / "CMakeCache.txt").is_file():
        # A build configured before it asked for the code model: configure it again.
        (api / "query").mkdir(parents=True, exist_ok=True)
        (api / "query" / "codemodel-v2").touch()
        subprocess.run(["cmake", str(build)], check=True, stdout=subprocess.DEVNULL)
        indexes = sorted(reply.glob("index-*.json"))
    if not indexes:
        sys.exit(f"no CMake file API reply in {reply}: configure the build first")
    index = json.loads(indexes[-1].read_text())
    codemodel = None
    for response in index["reply"].values():
        if isinstance(response, dict) and response.get("kind") == "codemodel":
            codemodel = json.loads((reply / response["jsonFile"]).read_text())
    if codemodel is None:
        sys.exit("the file API reply holds no code model")
    source_root = Path(codemodel["paths"]["source"])
    config = codemodel["configurations"][0]
    targets = {}
    for entry in config["targets"]:
        data = json.loads((reply / entry["jsonFile"]).read_text())
        targets[data["id"]] = data
    return source_root, targets


def reach_of(targets, owners):
    """The libraries each target may include: itself and the libraries it depends on whose
    include/ folder CMake gives its compiler. The dependencies hold every library linked at
    any depth, PUBLIC or PRIVATE; the folders hold those of its own links and of their PUBLIC
    and INTERFACE links, and any folder added by hand: only both together are its reach."""
    exported = {folder: ids for folder, ids in owners.items() if folder.name == "include"}
    reach = {}
    for tid, t in targets.items():
        seen = set()
        for group in t.get("compileGroups", []):
            for entry in group.get("includes", []):
                seen |= exported.get(Path(os.path.normpath(entry["path"])), set())
        linked = {d["id"] for d in t.get("dependencies", [])}
        reach[tid] = {tid} | (seen & linked)
    return reach


def crate_of(path: Path, root: Path):
    try:
        parts = path.relative_to(root).parts
    except ValueError:
        return None
    if len(parts) > 2 and parts[0] == "crates":
        return "/".join(parts[:2])
    if len(parts) > 3 and parts[:2] == ("kiln-libs", "crates"):
        return "/".join(parts[:3])
    return None


WINDOWS = ("crates", "windows")
# The windows' shared library: what several windows take and none owns. Every window may include
# it; it includes no window itself.
SHARED_WINDOW = "crates/windows/shared"
CONTROLLER = "skerrydownloadmanager/app/"


def window_of(path: Path, root: Path):
    """The window folder (crates/windows/<name>) a file belongs to, if any."""
    try:
        parts = path.relative_to(root).parts
    except ValueError:
        return None
    if len(parts) > 3 and parts[:2] == WINDOWS:
        return "/".join(parts[:3])
    return None


def window_problem(path: Path, name: str, header, root: Path):
    """Why a window's file may not take this include, or None."""
    window = window_of(path, root)
    if window is None:
        return None
    if name.startswith(CONTROLLER):
        return "the controller's header"
    if header is None:
        return None
    try:
        there = header.relative_to(root).parts
    except ValueError:
        return None
    if there[:2] == ("crates", "app"):
        return "the controller's header"
    other = window_of(header, root)
    if other is not None and other != window and other != SHARED_WINDOW:
        return f"a header of the window {other}"
    return None


def strongly_connected(edges):
    """Tarjan's components of the graph, those of more than one node."""
    index, low, on_stack, stack, found = {}, {}, set(), [], []
    counter = [0]

    def connect(node):
        index[node] = low[node] = counter[0]
        counter[0] += 1
        stack.append(node)
        on_stack.add(node)
        for next_node in edges.get(node, ()):
            if next_node not in index:
                connect(next_node)
                low[node] = min(low[node], low[next_node])
            elif next_node in on_stack:
                low[node] = min(low[node], index[next_node])
        if low[node] == index[node]:
            component = set()
            while True:
                member = stack.pop()
                on_stack.discard(member)
                component.add(member)
                if member == node:
                    break
            if len(component) > 1:
                found.append(component)

    sys.setrecursionlimit(10000)
    for node in list(edges):
        if node not in index:
            connect(node)
    return found


def main(argv):
    strict = "--strict" in argv
    args = [a for a in argv if not a.startswith("--")]
    build = Path(args[0] if args else "build/asan").resolve()
    root, targets = load_targets(build)

    # A library owns the include/ and src/ folders beside its CMakeLists.txt.
    owners = {}
    for tid, t in targets.items():
        if t["type"] not in LIBRARY_TYPES:
            continue
        folder = root / t["paths"]["source"]
        for sub in ("include", "src"):
            if (folder / sub).is_dir():
                owners.setdefault(folder / sub, set()).add(tid)
    owned_roots = sorted(owners, key=lambda p: len(p.parts), reverse=True)
    reach = reach_of(targets, owners)
    exported_roots = sorted(folder for folder in owners if folder.name == "include")

    def owner_of(path: Path):
        for owned in owned_roots:
            if path.is_relative_to(owned):
                return owners[owned]
        return set()

    includes_of = {}

    def includes(path: Path):
        if path not in includes_of:
            try:
                includes_of[path] = INCLUDE.findall(path.read_text(errors="replace"))
            except OSError:
                includes_of[path] = []
        return includes_of[path]

    def resolve(kind, name, where: Path, paths):
        candidates = ([where.parent] if kind == '"' else []) + paths
        for folder in candidates:
            found = folder / name
            if found.is_file():
                return Path(os.path.normpath(found))
        return None

    def paths_of(target, group=0):
        groups = target.get("compileGroups", [])
        if not groups:
            return []
        return [Path(i["path"]) for i in groups[group].get("includes", [])]

    problems = set()
    crate_edges = {}
    crate_examples = {}
    seen = set()

    # A file's includes resolve as the compiler resolves them for the source being compiled;
    # what a header may include is decided by the library the header belongs to.
    def check(path: Path, tid, includers, paths):
        key = (tid, includers, path)
        if key in seen:
            return
        seen.add(key)
        for kind, name in includes(path):
            header = resolve(kind, name, path, paths)
            # A header the target's folders do not find may still be a library's: one that
            # the target reaches only through a PRIVATE link of another.
            header = header or resolve(">", name, path, exported_roots)
            why = window_problem(path, name, header, root)
            if why:
                problems.add(f"{path.relative_to(root)} is a window's and includes {name}, {why}")
            if header is None or not header.is_relative_to(root) or header.is_relative_to(build):
                continue
            here, there = crate_of(path, root), crate_of(header, root)
            # Tests sit above every crate: they take the test support, which takes the crates.
            if here and there and here != there and "tests" not in path.relative_to(root).parts:
                crate_edges.setdefault(here, set()).add(there)
                crate_examples.setdefault((here, there), (path, header))
            libraries = frozenset(owner_of(header))
            if libraries and not libraries & includers:
                linked = any(libraries & reach[i] for i in includers)
                relative = header.relative_to(root).as_posix()
                allowed = any(targets[i]["name"] == target and relative.startswith(prefix)
                              for i in includers for target, prefix in HEADER_ONLY)
                if not linked and not allowed:
                    names = ", ".join(sorted(targets[l]["name"] for l in libraries))
                    of = ", ".join(sorted(targets[i]["name"] for i in includers))
                    problems.add(f"{path.relative_to(root)} ({of}) includes "
                                 f"{header.relative_to(root)} of {names}, which it does not link")
                    continue
            check(header, tid, libraries or includers, paths)

    for tid, t in targets.items():
        for source in t.get("sources", []):
            if source.get("isGenerated"):
                continue
            path = Path(source["path"])
            if not path.is_absolute():
                path = root / path
            if path.suffix not in SOURCE_SUFFIXES or "compileGroupIndex" not in source:
                continue
            check(path, tid, frozenset([tid]), paths_of(t, source["compileGroupIndex"]))

    cycles = strongly_connected(crate_edges)
    known = [] if strict else KNOWN_CYCLES
    failing = [c for c in cycles if not any(c <= k for k in known)]
    for component in cycles:
        label = "known cycle" if component not in failing else "cycle"
        print(f"{label} between crates: {' <-> '.join(sorted(component))}")
        for here in sorted(component):
            for there in sorted(crate_edges.get(here, ()) & component):
                source, header = crate_examples[(here, there)]
                print(f"  {source.relative_to(root)} includes {header.relative_to(root)}")
    for line in sorted(problems):
        print(line)
    if problems or failing:
        return 1
    print(f"includes match the links of {len(targets)} targets; "
          f"{len(cycles) - len(failing)} known cycle(s) between crates")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
