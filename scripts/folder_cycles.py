#!/usr/bin/env python3
"""Lists the include edges between folders and prints every cycle among them.

A folder is a crate (crates/<name>, kiln-libs/crates/<name>); inside the engine it is one
building block (src/<block> with include/jvr_engine/<block>), and the engine's tests are one
folder of their own. Each quoted include of a .cpp or .hpp is found as the compiler finds it:
beside the including file, then in its component's own folders, then in every public include
folder. Includes found nowhere (generated files, system headers in quotes) are left out.

Exit status: 0 without a cycle, 1 with one, 2 on a bad argument.

  scripts/folder_cycles.py             # the cycles, each edge with a file that makes it
  scripts/folder_cycles.py --edges     # every edge between two folders as well
  scripts/folder_cycles.py --unresolved  # quoted includes found nowhere
  scripts/folder_cycles.py --ignore-edge crates/theme:crates/app  # a known edge left out
"""

import argparse
import re
import sys
from collections import defaultdict, deque
from pathlib import Path

TOPS = ("crates", "kiln-libs/crates")
SOURCE_SUFFIXES = {".cpp", ".hpp", ".h", ".cc", ".ipp"}
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.MULTILINE)
SKIPPED_PARTS = {"build", ".git", "third_party"}


def sources(root):
    for top in TOPS:
        base = root / top
        if not base.is_dir():
            continue
        for path in sorted(base.rglob("*")):
            if path.suffix in SOURCE_SUFFIXES and path.is_file():
                if not SKIPPED_PARTS.intersection(path.relative_to(root).parts):
                    yield path


def crate_of(relative):
    """The crate's path (crates/x or kiln-libs/crates/x) of a path below one."""
    parts = relative.parts
    if parts[0] == "kiln-libs":
        return Path(*parts[:3]) if len(parts) > 3 else None
    return Path(*parts[:2]) if len(parts) > 2 else None


def folder_of(relative):
    crate = crate_of(relative)
    if crate is None:
        return None
    name = crate.as_posix()
    inner = relative.relative_to(crate).parts
    # A crate's tests (its sub-libraries' too) sit above all of it, and above the test support
    # they share.
    if "tests" in inner[:-1]:
        return f"{name}/tests"
    if name != "crates/engine":
        return name
    if inner[0] == "src" and len(inner) > 2:
        return f"{name}/{inner[1]}"
    if inner[0] == "include" and len(inner) > 3:
        return f"{name}/{inner[2]}"
    return name


def component_root(root, path):
    """The nearest folder above a file with a CMakeLists.txt: its component's home."""
    folder = path.parent
    while folder != root:
        if (folder / "CMakeLists.txt").is_file():
            return folder
        folder = folder.parent
    return None


def own_folders(root, path):
    """The folders of the file's own component the compiler looks in, nearest first."""
    found = []
    component = component_root(root, path)
    crate = crate_of(path.relative_to(root))
    for base in filter(None, (component, crate and root / crate)):
        for name in ("src", "include", "tests", ""):
            folder = base / name if name else base
            if folder.is_dir() and folder not in found:
                found.append(folder)
    # Folders the crate's CMake files add for their targets, another crate's test harness too.
    if crate is not None:
        for folder in cmake_include_folders(root / crate):
            if folder not in found:
                found.append(folder)
    # Component sources that name their headers from a folder below src/ or tests/.
    if crate is not None:
        for name in ("src", "tests"):
            for folder in sorted((root / crate).rglob(name)):
                if folder.is_dir() and folder not in found:
                    found.append(folder)
                    found.extend(sorted(p for p in folder.iterdir() if p.is_dir()))
    return found


CMAKE_INCLUDES = re.compile(r"target_include_directories\s*\(([^)]*)\)", re.DOTALL)
CMAKE_KEYWORDS = {"PUBLIC", "PRIVATE", "INTERFACE", "SYSTEM", "BEFORE", "AFTER"}


def cmake_include_folders(crate):
    folders = []
    for cmake in sorted(crate.rglob("CMakeLists.txt")):
        text = cmake.read_text(encoding="utf-8", errors="replace")
        for match in CMAKE_INCLUDES.finditer(text):
            for token in match.group(1).split()[1:]:
                if token in CMAKE_KEYWORDS or "$<" in token:
                    continue
                token = token.replace("${CMAKE_CURRENT_SOURCE_DIR}", str(cmake.parent))
                if "${" in token:
                    continue
                folder = (cmake.parent / token).resolve()
                if folder.is_dir() and folder not in folders:
                    folders.append(folder)
    return folders


def public_folders(root):
    folders = []
    for top in TOPS:
        base = root / top
        if base.is_dir():
            folders.extend(sorted(p for p in base.rglob("include") if p.is_dir()))
    return folders


def resolve(root, path, name, public, cache):
    beside = path.parent / name
    if beside.is_file():
        return beside
    key = (component_root(root, path), crate_of(path.relative_to(root)))
    if key not in cache:
        cache[key] = own_folders(root, path)
    for folder in cache[key] + public:
        candidate = folder / name
        if candidate.is_file():
            return candidate
    return None


def include_edges(root):
    """(from folder, to folder) -> [(file, line, include)], and the includes found nowhere."""
    edges = defaultdict(list)
    unresolved = []
    public = public_folders(root)
    cache = {}
    for path in sources(root):
        relative = path.relative_to(root)
        source_folder = folder_of(relative)
        if source_folder is None:
            continue
        text = path.read_text(encoding="utf-8", errors="replace")
        for match in INCLUDE.finditer(text):
            name = match.group(1)
            line = text.count("\n", 0, match.start()) + 1
            target = resolve(root, path, name, public, cache)
            if target is None:
                unresolved.append((relative.as_posix(), line, name))
                continue
            target_folder = folder_of(target.resolve().relative_to(root.resolve()))
            if target_folder is not None and target_folder != source_folder:
                edges[(source_folder, target_folder)].append((relative.as_posix(), line, name))
    return edges, unresolved


def strongly_connected(nodes, graph):
    """Tarjan's components, iteratively, in a stable order."""
    index = {}
    low = {}
    on_stack = set()
    stack = []
    components = []
    counter = 0
    for start in sorted(nodes):
        if start in index:
            continue
        work = [(start, iter(sorted(graph[start])))]
        index[start] = low[start] = counter
        counter += 1
        stack.append(start)
        on_stack.add(start)
        while work:
            node, children = work[-1]
            advanced = False
            for child in children:
                if child not in index:
                    index[child] = low[child] = counter
                    counter += 1
                    stack.append(child)
                    on_stack.add(child)
                    work.append((child, iter(sorted(graph[child]))))
                    advanced = True
                    break
                if child in on_stack:
                    low[node] = min(low[node], index[child])
            if advanced:
                continue
            work.pop()
            if work:
                parent = work[-1][0]
                low[parent] = min(low[parent], low[node])
            if low[node] == index[node]:
                component = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    component.append(member)
                    if member == node:
                        break
                if len(component) > 1:
                    components.append(sorted(component))
    return sorted(components)


def shortest_path(graph, start, goal, allowed):
    previous = {start: None}
    queue = deque([start])
    while queue:
        node = queue.popleft()
        if node == goal:
            path = []
            while node is not None:
                path.append(node)
                node = previous[node]
            return path[::-1]
        for child in sorted(graph[node]):
            if child in allowed and child not in previous:
                previous[child] = node
                queue.append(child)
    return None


def cycles_of(component, graph):
    """One shortest cycle through each edge of the component, without repeats."""
    members = set(component)
    seen = set()
    cycles = []
    for source in component:
        for target in sorted(graph[source]):
            if target not in members:
                continue
            back = shortest_path(graph, target, source, members)
            cycle = [source] + back[:-1]
            turn = cycle.index(min(cycle))
            key = tuple(cycle[turn:] + cycle[:turn])
            if key not in seen:
                seen.add(key)
                cycles.append(list(key))
    return sorted(cycles, key=lambda c: (len(c), c))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", type=Path, default=Path(__file__).resolve().parent.parent,
                        help="the repository (default: the one holding this script)")
    parser.add_argument("--edges", action="store_true", help="print every edge between folders")
    parser.add_argument("--unresolved", action="store_true",
                        help="print the quoted includes found nowhere")
    parser.add_argument("--ignore-edge", action="append", default=[], metavar="FROM:TO",
                        help="leave out the edge between these folders (repeatable)")
    arguments = parser.parse_args()
    ignored = set()
    for edge in arguments.ignore_edge:
        source, _, target = edge.partition(":")
        if not source or not target:
            print(f"--ignore-edge takes FROM:TO, not {edge!r}", file=sys.stderr)
            return 2
        ignored.add((source.rstrip("/"), target.rstrip("/")))
    root = arguments.root.resolve()
    if not all((root / top).is_dir() for top in TOPS):
        print(f"{root} holds no {' or '.join(TOPS)}", file=sys.stderr)
        return 2

    edges, unresolved = include_edges(root)
    for edge in ignored:
        edges.pop(edge, None)
    graph = defaultdict(set)
    nodes = set()
    for source, target in edges:
        graph[source].add(target)
        nodes.update((source, target))

    if arguments.edges:
        for (source, target), places in sorted(edges.items()):
            print(f"{source} -> {target} ({len(places)} includes, e.g. {places[0][0]}:{places[0][1]})")
    if arguments.unresolved:
        for file, line, name in unresolved:
            print(f'{file}:{line}: "{name}" found nowhere')

    components = strongly_connected(nodes, graph)
    for component in components:
        print(f"cycle among {', '.join(component)}:")
        for cycle in cycles_of(component, graph):
            print("  " + " -> ".join(cycle + [cycle[0]]))
            for source, target in zip(cycle, cycle[1:] + cycle[:1]):
                places = edges[(source, target)]
                file, line, name = places[0]
                more = f" and {len(places) - 1} more" if len(places) > 1 else ""
                print(f'    {source} -> {target}: {file}:{line} "{name}"{more}')
    if not components:
        print("no folder cycle")
    return 1 if components else 0


if __name__ == "__main__":
    sys.exit(main())
