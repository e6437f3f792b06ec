#!/usr/bin/env python3
"""The layout check against small trees and file API replies of its own."""

import importlib.util
import io
import json
import tempfile
import unittest
from contextlib import redirect_stdout
from pathlib import Path

HERE = Path(__file__).resolve().parent
spec = importlib.util.spec_from_file_location("check_includes", HERE.parent / "check_includes.py")
check_includes = importlib.util.module_from_spec(spec)
spec.loader.exec_module(check_includes)


class Tree:
    """A source tree with one library per crate folder and the reply CMake would write."""

    def __init__(self, folder: Path):
        self.root = folder / "src"
        self.build = folder / "build"
        self.targets = {}

    def file(self, path, text=""):
        full = self.root / path
        full.parent.mkdir(parents=True, exist_ok=True)
        full.write_text(text)

    def library(self, name, folder, sources, links=(), includes=(), kind="STATIC_LIBRARY",
                private=()):
        for source, text in sources.items():
            self.file(f"{folder}/{source}", text)
        (self.root / folder / "include").mkdir(parents=True, exist_ok=True)
        self.targets[name] = dict(folder=folder, sources=list(sources), links=list(links),
                                  includes=list(includes), kind=kind, private=list(private))

    def interface_dirs(self, name, seen=None):
        """What a library hands on: its include/, then that of its PUBLIC links."""
        seen = set() if seen is None else seen
        if name in seen:
            return []
        seen.add(name)
        t = self.targets[name]
        dirs = [self.root / t["folder"] / "include"]
        for link in t["links"]:
            dirs += self.interface_dirs(link, seen)
        return dirs

    def include_dirs(self, name):
        """Its own include/ and src/, its extra folders, then what its links hand on."""
        t = self.targets[name]
        dirs = [self.root / t["folder"] / "include", self.root / t["folder"] / "src"]
        dirs += [self.root / extra for extra in t["includes"]]
        for link in t["links"] + t["private"]:
            dirs += self.interface_dirs(link)
        return dirs

    def dependencies(self, name, seen=None):
        """Every library it links, PUBLIC or PRIVATE, at any depth (as CMake lists them)."""
        seen = set() if seen is None else seen
        for link in self.targets[name]["links"] + self.targets[name]["private"]:
            if link not in seen:
                seen.add(link)
                self.dependencies(link, seen)
        return seen

    def write_reply(self):
        reply = self.build / ".cmake" / "api" / "v1" / "reply"
        reply.mkdir(parents=True, exist_ok=True)
        entries = []
        for name, t in self.targets.items():
            data = {
                "id": name + "::@1",
                "name": name,
                "type": t["kind"],
                "paths": {"source": t["folder"]},
                "sources": [{"path": f"{t['folder']}/{s}", "compileGroupIndex": 0}
                            for s in t["sources"]],
                "compileGroups": [{"includes": [{"path": str(d)}
                                                for d in self.include_dirs(name)]}],
                "dependencies": [{"id": link + "::@1"} for link in sorted(self.dependencies(name))],
            }
            (reply / f"target-{name}.json").write_text(json.dumps(data))
            entries.append({"jsonFile": f"target-{name}.json"})
        model = {"paths": {"source": str(self.root)}, "configurations": [{"targets": entries}]}
        (reply / "codemodel-v2-1.json").write_text(json.dumps(model))
        codemodel = {"kind": "codemodel", "jsonFile": "codemodel-v2-1.json"}
        index = {"reply": {"codemodel-v2": codemodel}}
        (reply / "index-1.json").write_text(json.dumps(index))

    def check(self, *flags):
        self.write_reply()
        out = io.StringIO()
        with redirect_stdout(out):
            status = check_includes.main([str(self.build), *flags])
        return status, out.getvalue()


def layered(folder: Path) -> Tree:
    """base <- middle <- top, each linking the one below it."""
    t = Tree(folder)
    t.library("base", "crates/base", {"src/base.cpp": '#include "base/base.hpp"\n'})
    t.file("crates/base/include/base/base.hpp")
    t.library("middle", "crates/middle", {"src/middle.cpp": '#include "middle/middle.hpp"\n'},
              links=["base"])
    t.file("crates/middle/include/middle/middle.hpp", '#include "base/base.hpp"\n')
    t.library("top", "crates/top", {"src/top.cpp": '#include "middle/middle.hpp"\n'},
              links=["middle"])
    t.file("crates/top/include/top/top.hpp")
    t.file("crates/top/src/local.hpp")
    return t


class CheckIncludes(unittest.TestCase):
    def tree(self) -> Tree:
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        return layered(Path(folder.name))

    def test_the_links_decide_which_headers_a_file_may_take(self):
        # (what, target of the new source, folders it adds by hand, the source, fails)
        cases = [
            ("a header of a library linked through another", "top", [],
             '#include "base/base.hpp"', False),
            ("a header of its own src folder", "top", [], '#include "local.hpp"', False),
            ("a header reached through a folder added by hand", "base", ["crates/top/include"],
             '#include "top/top.hpp"', True),
            ("a header whose own library does not link what it includes", "top", [],
             '#include "middle/odd.hpp"', True),
        ]
        for what, target, extra, text, fails in cases:
            with self.subTest(what):
                t = self.tree()
                # middle's header takes top's, which only top's own sources can see.
                t.file("crates/middle/include/middle/odd.hpp", '#include "top/top.hpp"\n')
                t.file(f"{t.targets[target]['folder']}/src/case.cpp", text + "\n")
                t.targets[target]["sources"].append("src/case.cpp")
                t.targets[target]["includes"] += extra
                status, out = t.check()
                self.assertEqual(status, 1 if fails else 0, out)
                self.assertEqual("which it does not link" in out, fails, out)

    def test_a_private_link_serves_only_the_library_that_makes_it(self):
        # top's header takes base's; top links middle, which links base PUBLIC or PRIVATE, and
        # app links top and base, so app's folders find base's header either way.
        # (what, middle's link to base, top links base itself, fails)
        cases = [
            ("base handed on by middle's PUBLIC link", "public", False, False),
            ("base only behind middle's PRIVATE link", "private", False, True),
            ("base behind a PRIVATE link and linked by top too", "private", True, False),
        ]
        for what, kind, own_link, fails in cases:
            with self.subTest(what):
                t = self.tree()
                if kind == "private":
                    t.targets["middle"]["links"].remove("base")
                    t.targets["middle"]["private"].append("base")
                if own_link:
                    t.targets["top"]["private"].append("base")
                t.file("crates/top/include/top/with_base.hpp", '#include "base/base.hpp"\n')
                t.library("app", "crates/app", {"src/app.cpp": '#include "top/with_base.hpp"\n'},
                          links=["top", "base"], kind="EXECUTABLE")
                status, out = t.check()
                self.assertEqual(status, 1 if fails else 0, out)
                self.assertEqual(
                    "crates/top/include/top/with_base.hpp (top) includes "
                    "crates/base/include/base/base.hpp of base, which it does not link" in out,
                    fails, out)

    def test_a_header_only_a_private_link_of_a_link_holds_is_found(self):
        # top's source takes base's header, which its compiler does not see: middle links
        # base PRIVATE. The check names the missing link rather than passing over the include.
        t = self.tree()
        t.targets["middle"]["links"].remove("base")
        t.targets["middle"]["private"].append("base")
        t.file("crates/top/src/case.cpp", '#include "base/base.hpp"\n')
        t.targets["top"]["sources"].append("src/case.cpp")
        status, out = t.check()
        self.assertEqual(status, 1, out)
        self.assertIn("crates/top/src/case.cpp (top) includes crates/base/include/base/base.hpp "
                      "of base, which it does not link", out)

    def test_a_cycle_between_crates_fails_unless_it_is_known(self):
        # base links top and takes its header: the includes match the links, the crates cycle.
        t = self.tree()
        t.file("crates/base/src/back.cpp", '#include "top/top.hpp"\n')
        t.targets["base"]["sources"].append("src/back.cpp")
        t.targets["base"]["includes"].append("crates/top/include")
        t.targets["base"]["links"].append("top")
        t.write_reply()
        crates = {"crates/base", "crates/middle", "crates/top"}
        cases = [("no known cycles", [], [], 1), ("the cycle is known", [crates], [], 0),
                 ("known but strict", [crates], ["--strict"], 1)]
        known = check_includes.KNOWN_CYCLES
        self.addCleanup(setattr, check_includes, "KNOWN_CYCLES", known)
        for what, cycles, flags, want in cases:
            with self.subTest(what):
                check_includes.KNOWN_CYCLES = cycles
                status, out = t.check(*flags)
                self.assertEqual(status, want, out)
                self.assertIn("crates/base <-> crates/middle <-> crates/top", out)
                self.assertIn(
                    "crates/base/src/back.cpp includes crates/top/include/top/top.hpp", out)

    def test_a_window_takes_neither_the_controller_nor_another_window(self):
        # Two windows beside the controller, each linking what it includes, so that only the
        # rule about windows can fail. (what, the include of the Options window, fails)
        cases = [
            ("a header of the kit", '#include "base/base.hpp"', False),
            ("its own header", '#include "options/options.hpp"', False),
            ("the controller's header", '#include "skerrydownloadmanager/app/app.hpp"', True),
            ("a header of another window", '#include "find/find.hpp"', True),
        ]
        for what, text, fails in cases:
            with self.subTest(what):
                t = self.tree()
                t.library("app", "crates/app", {"src/app.cpp": ""}, links=["base"])
                t.file("crates/app/include/skerrydownloadmanager/app/app.hpp")
                t.library("find", "crates/windows/find", {"src/find.cpp": ""}, links=["base"])
                t.file("crates/windows/find/include/find/find.hpp")
                t.library("options", "crates/windows/options",
                          {"src/options.cpp": text + "\n"}, links=["base", "app", "find"])
                t.file("crates/windows/options/include/options/options.hpp")
                status, out = t.check()
                self.assertEqual(status, 1 if fails else 0, out)
                self.assertEqual("crates/windows/options/src/options.cpp is a window's" in out,
                                 fails, out)

    def test_the_windows_shared_library_serves_every_window_and_takes_none(self):
        # (what, the file that includes, its include, fails)
        cases = [
            ("a window takes the shared library", "crates/windows/options/src/options.cpp",
             '#include "shared/gate.hpp"', False),
            ("the shared library takes a window", "crates/windows/shared/src/gate.cpp",
             '#include "options/options.hpp"', True),
        ]
        for what, path, text, fails in cases:
            with self.subTest(what):
                t = self.tree()
                sources = {"options": {"src/options.cpp": ""}, "shared": {"src/gate.cpp": ""}}
                folder, _, name = path.removeprefix("crates/windows/").partition("/")
                sources[folder][name] = text + "\n"
                t.library("options", "crates/windows/options", sources["options"],
                          links=["base"] if fails else ["base", "shared"])
                t.file("crates/windows/options/include/options/options.hpp")
                t.library("shared", "crates/windows/shared", sources["shared"],
                          links=["base", "options"] if fails else ["base"])
                t.file("crates/windows/shared/include/shared/gate.hpp")
                status, out = t.check()
                self.assertEqual(f"{path} is a window's" in out, fails, out)
                if not fails:
                    self.assertEqual(status, 0, out)

    def test_tests_of_a_crate_make_no_cycle(self):
        t = self.tree()
        t.library("base_tests", "crates/base/tests", {"base_test.cpp": '#include "top/top.hpp"\n'},
                  links=["base", "top"], kind="EXECUTABLE")
        status, out = t.check()
        self.assertEqual(status, 0, out)


if __name__ == "__main__":
    unittest.main()
