#!/usr/bin/env python3
"""The folder-cycle lister on small trees it is handed: which includes make edges, and which
edges close a cycle."""

import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

SCRIPT = Path(__file__).resolve().parent.parent / "folder_cycles.py"
COMPONENT = "jvr_component(x SOURCES)\n"


def include(name):
    return f'#pragma once\n#include "{name}"\n'


class Case:
    def __init__(self, what, files, code, says=(), args=()):
        self.what = what
        self.files = files
        self.code = code
        self.says = says
        self.args = args


CASES = [
    Case("two crates include each other",
         {"crates/a/CMakeLists.txt": COMPONENT,
          "crates/a/include/a/a.hpp": include("b/b.hpp"),
          "crates/b/CMakeLists.txt": COMPONENT,
          "crates/b/include/b/b.hpp": include("a/a.hpp")},
         1, ["cycle among crates/a, crates/b:", "crates/a -> crates/b -> crates/a",
             'crates/a -> crates/b: crates/a/include/a/a.hpp:2 "b/b.hpp"']),
    Case("a known edge left out",
         {"crates/a/CMakeLists.txt": COMPONENT,
          "crates/a/include/a/a.hpp": include("b/b.hpp"),
          "crates/b/CMakeLists.txt": COMPONENT,
          "crates/b/include/b/b.hpp": include("a/a.hpp")},
         0, ["no folder cycle"], ["--ignore-edge", "crates/a:crates/b"]),
    Case("a crate's tests sit above everything",
         {"crates/a/CMakeLists.txt": COMPONENT,
          "crates/a/include/a/a.hpp": include("b/b.hpp"),
          "crates/b/CMakeLists.txt": COMPONENT,
          "crates/b/include/b/b.hpp": "#pragma once\n",
          "crates/b/tests/b_test.cpp": include("a/a.hpp"),
          "crates/b/sub/tests/c_test.cpp": include("a/a.hpp")},
         0, ["no folder cycle"]),
    Case("the engine's building blocks are folders of their own",
         {"crates/engine/CMakeLists.txt": COMPONENT,
          "crates/engine/include/jvr_engine/net/ip.hpp": include("jvr_engine/dns/choice.hpp"),
          "crates/engine/include/jvr_engine/dns/choice.hpp": "#pragma once\n",
          "crates/engine/src/dns/choice.cpp": include("jvr_engine/net/ip.hpp"),
          "crates/engine/src/http/client.cpp": include("jvr_engine/net/ip.hpp")},
         1, ["crates/engine/dns -> crates/engine/net -> crates/engine/dns"]),
    Case("a header beside the file wins over another crate's of the same name",
         {"crates/a/CMakeLists.txt": COMPONENT,
          "crates/a/src/x.cpp": include("x.hpp"),
          "crates/a/src/x.hpp": "#pragma once\n",
          "crates/a/include/a/a.hpp": "#pragma once\n",
          "crates/b/CMakeLists.txt": COMPONENT,
          "crates/b/src/x.hpp": include("a/a.hpp")},
         0, ["no folder cycle"]),
    Case("a longer loop through the floor",
         {"kiln-libs/crates/k/CMakeLists.txt": COMPONENT,
          "kiln-libs/crates/k/include/k/k.hpp": include("p/p.hpp"),
          "crates/p/CMakeLists.txt": COMPONENT,
          "crates/p/include/p/p.hpp": include("q/q.hpp"),
          "crates/q/CMakeLists.txt": COMPONENT,
          "crates/q/include/q/q.hpp": "#pragma once\n",
          "crates/q/src/q.cpp": include("k/k.hpp")},
         1, ["crates/p -> crates/q -> kiln-libs/crates/k -> crates/p"]),
    Case("a folder a CMake file adds is searched",
         {"crates/a/CMakeLists.txt": COMPONENT +
          "target_include_directories(x PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/../b/tests)\n",
          "crates/a/src/a.cpp": include("harness.hpp"),
          "crates/a/include/a/a.hpp": "#pragma once\n",
          "crates/b/CMakeLists.txt": COMPONENT,
          "crates/b/tests/harness.hpp": include("a/a.hpp")},
         1, ["crates/a -> crates/b/tests -> crates/a"]),
]


class FolderCycles(unittest.TestCase):
    def test_cases(self):
        for case in CASES:
            with self.subTest(case.what), tempfile.TemporaryDirectory() as folder:
                root = Path(folder)
                (root / "crates").mkdir()
                (root / "kiln-libs/crates").mkdir(parents=True)
                for name, text in case.files.items():
                    (root / name).parent.mkdir(parents=True, exist_ok=True)
                    (root / name).write_text(text)
                done = subprocess.run(
                    [sys.executable, str(SCRIPT), "--root", str(root), *case.args],
                    capture_output=True, text=True, timeout=60)
                self.assertEqual(done.returncode, case.code, done.stdout + done.stderr)
                for line in case.says:
                    self.assertIn(line, done.stdout)


if __name__ == "__main__":
    unittest.main()
