#!/usr/bin/env python3
"""The CONTRIBUTING.md path check on small trees it is handed."""

import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

SCRIPT = Path(__file__).resolve().parent.parent / "contributing_paths.py"


class Case:
    def __init__(self, what, guide, files, code, says):
        self.what = what
        self.guide = guide
        self.files = files
        self.code = code
        self.says = says


CASES = [
    Case("files and folders that exist, in text and in a table",
         "See `crates/a/src/x.cpp`.\n\n| What | Where |\n| --- | --- |\n"
         "| X | `crates/a/include/` (the headers), `scripts/run.sh build/asan` |\n",
         ["crates/a/src/x.cpp", "crates/a/include/a.hpp", "scripts/run.sh"],
         0, ["every path CONTRIBUTING.md names exists"]),
    Case("a moved file is named on its line",
         "Intro.\n\n| X | `crates/a/src/gone.cpp`, `crates/a/src/x.cpp` |\n",
         ["crates/a/src/x.cpp"],
         1, ["CONTRIBUTING.md:3: crates/a/src/gone.cpp does not exist"]),
    Case("names that are not paths of the tree are left alone",
         "`include/<namespace>/`, `src/download/`, `crates/*/tests`, `App::tick`, `x.cpp`\n",
         [], 0, ["every path CONTRIBUTING.md names exists"]),
]


class ContributingPaths(unittest.TestCase):
    def test_cases(self):
        for case in CASES:
            with self.subTest(case.what), tempfile.TemporaryDirectory() as folder:
                root = Path(folder)
                (root / "CONTRIBUTING.md").write_text(case.guide)
                for name in case.files:
                    (root / name).parent.mkdir(parents=True, exist_ok=True)
                    (root / name).write_text("")
                run = subprocess.run([sys.executable, str(SCRIPT), str(root)],
                                     capture_output=True, text=True)
                self.assertEqual(run.returncode, case.code, run.stdout + run.stderr)
                self.assertEqual(run.stdout.splitlines(), case.says)

    def test_the_repository_guide(self):
        run = subprocess.run([sys.executable, str(SCRIPT)], capture_output=True, text=True)
        self.assertEqual(run.returncode, 0, run.stdout)


if __name__ == "__main__":
    unittest.main()
