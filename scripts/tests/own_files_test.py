#!/usr/bin/env python3
"""The guarded-open check on small trees it is handed, and on the program's own tree."""

import importlib.util
import tempfile
import unittest
from pathlib import Path

SCRIPT = Path(__file__).resolve().parent.parent / "own_files.py"
spec = importlib.util.spec_from_file_location("own_files", SCRIPT)
own_files = importlib.util.module_from_spec(spec)
spec.loader.exec_module(own_files)

LISTED = {"crates/a/src/proc.cpp": (1, own_files.SYSTEM)}

CASES = [
    # (what, files, problems that name these paths)
    ("the guarded path and listed opens pass",
     {"crates/a/src/state.cpp": "auto t = kiln_os::read_own(p, kiln_os::bound::kRecord);\n",
      "crates/a/src/proc.cpp": 'std::ifstream in("/proc/self/stat");\n'}, []),
    ("a new state file read with a stream fails",
     {"crates/a/src/proc.cpp": 'std::ifstream in("/proc/self/stat");\n',
      "crates/b/src/marker.cpp": "std::ifstream in(data / \"marker\");\n"},
     ["crates/b/src/marker.cpp"]),
    ("each form of a bare open is seen",
     {"crates/a/src/proc.cpp": 'std::ifstream in("/proc/self/stat");\n',
      "crates/b/src/x.cpp": "int a = ::open(p, O_RDONLY);\nFILE* f = std::fopen(p, \"r\");\n"
                            "std::ofstream o(p);\nint b = ::openat(d, n, 0);\n"},
     ["crates/b/src/x.cpp: 4 open(s)"]),
    ("a second open in a listed file fails",
     {"crates/a/src/proc.cpp": 'std::ifstream a("/proc/1");\nstd::ifstream b(data / "x");\n'},
     ["crates/a/src/proc.cpp: 2 open(s) where 1 are listed"]),
    ("a listed file that opens nothing any more is named",
     {"crates/a/src/proc.cpp": "// std::ifstream was here\n"}, ["crates/a/src/proc.cpp: listed"]),
    ("tests and a method named open are left alone",
     {"crates/a/src/proc.cpp": 'std::ifstream in("/proc/self/stat");\n',
      "crates/b/tests/x_test.cpp": "std::ifstream in(p);\n",
      "crates/b/src/y.cpp": "auto s = Site::open(x);\nauto f = File::open(p);\n"}, []),
]


class OwnFiles(unittest.TestCase):
    def test_small_trees(self):
        for what, files, expected in CASES:
            with self.subTest(what), tempfile.TemporaryDirectory() as tmp:
                root = Path(tmp)
                (root / "kiln-libs").mkdir()
                for name, text in files.items():
                    (root / name).parent.mkdir(parents=True, exist_ok=True)
                    (root / name).write_text(text)
                found = own_files.problems(root, LISTED)
                self.assertEqual(len(found), len(expected), found)
                for want, line in zip(expected, found):
                    self.assertTrue(line.startswith(want), line)

    def test_the_program_tree(self):
        self.assertEqual(own_files.problems(SCRIPT.parent.parent), [])


if __name__ == "__main__":
    unittest.main()
