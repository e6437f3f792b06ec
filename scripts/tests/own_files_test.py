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

NAMED = {"crates/a/src/hook.cpp": (1, "a test's file")}
HOOK = {"crates/a/src/hook.cpp": "std::FILE* f = std::fopen(path, \"a\");\n"}

CASES = [
    # (what, files, problems that name these paths)
    ("the guarded road and a named open pass",
     {**HOOK, "crates/a/src/state.cpp": "auto t = kiln_os::read_own(p, kiln_os::bound::kRecord);\n"},
     []),
    ("a planted stream in a program source fails, whatever file it reads",
     {**HOOK, "crates/b/src/marker.cpp": "std::ifstream in(data / \"marker\");\n",
      "crates/b/src/icons.cpp": "std::ifstream in(\"/usr/share/mime/globs2\");\n"},
     ["crates/b/src/icons.cpp", "crates/b/src/marker.cpp"]),
    ("each form of an open is seen, over lines too",
     {**HOOK, "crates/b/src/x.cpp":
      "int a = ::open(p, O_RDONLY);\nFILE* f = std::fopen(p, \"r\");\nstd::ofstream o(p);\n"
      "int b = ::openat(d, n,\n    O_WRONLY | O_CREAT);\nint c = open(p, O_RDWR);\n"
      "std::fstream s(p);\nFT_New_Face(lib, p, 0, &face);\n"},
     ["crates/b/src/x.cpp: 7 open(s)"]),
    ("what the call shows passes: a fresh name, a folder, the kernel's files, nothing",
     {**HOOK, "crates/b/src/y.cpp":
      "int a = ::open(t, O_WRONLY | O_CREAT | O_EXCL, 0600);\n"
      "constexpr int kDir = O_RDONLY | O_DIRECTORY;\nint b = ::openat(d, n, kDir);\n"
      "std::ifstream in(\"/proc/self/stat\");\nint n = ::open(\"/dev/null\", O_RDWR);\n"
      "curl_easy_setopt(e, CURLOPT_CAINFO, nullptr);\n"}, []),
    ("an open flag without O_EXCL is no fresh name",
     {**HOOK, "crates/b/src/z.cpp": "int a = ::open(t, O_WRONLY | O_CREAT, 0600);\n"},
     ["crates/b/src/z.cpp: 1 open(s)"]),
    ("a second open in a named file fails",
     {"crates/a/src/hook.cpp": 'std::fopen(a, "a");\nstd::ifstream b(data / "x");\n'},
     ["crates/a/src/hook.cpp: 2 open(s) where 1 are named"]),
    ("a named file that opens nothing any more is told",
     {"crates/a/src/hook.cpp": "// std::fopen was here\n"}, ["crates/a/src/hook.cpp: named"]),
    ("tests, comments and methods named open are left alone",
     {**HOOK, "crates/b/tests/x_test.cpp": "std::ifstream in(p);\n",
      "crates/b/src/y.cpp": "auto s = Site::open(x);\nauto f = file.open(p);\n"
                            "const Face* face = open(file);\n/* std::ifstream in(p); */\n"}, []),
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
                found = own_files.problems(root, NAMED)
                self.assertEqual(len(found), len(expected), found)
                for want, line in zip(expected, found):
                    self.assertTrue(line.startswith(want), line)

    def test_the_program_tree(self):
        self.assertEqual(own_files.problems(SCRIPT.parent.parent), [])


if __name__ == "__main__":
    unittest.main()
