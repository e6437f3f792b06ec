#!/usr/bin/env python3
"""The unwinder check on small programs it builds: libunwind ahead of libgcc_s fails, behind it
passes, and a program that loads no C++ at all is left alone."""

import importlib.util
import shutil
import subprocess
import tempfile
import unittest
from pathlib import Path

SCRIPT = Path(__file__).resolve().parent.parent / "unwinder.py"
spec = importlib.util.spec_from_file_location("unwinder", SCRIPT)
unwinder = importlib.util.module_from_spec(spec)
spec.loader.exec_module(unwinder)

THROWS = "#include <stdexcept>\nint main() { try { throw 1; } catch (...) {} }\n"
PLAIN = "int main(void) { return 0; }\n"
KEPT = ["-Wl,--no-as-needed"]
GCC_FIRST = ["-Wl,--push-state,--no-as-needed", "-lgcc_s", "-Wl,--pop-state"]

CASES = [
    # (program, compiler, source, link flags, whether the check names it)
    ("unwind_first", "c++", THROWS, KEPT + ["-lunwind"], True),
    ("gcc_first", "c++", THROWS, GCC_FIRST + KEPT + ["-lunwind"], False),
    ("no_unwind", "c++", THROWS, [], False),
    ("plain_c", "cc", PLAIN, [], False),
]


@unittest.skipUnless(shutil.which("c++") and shutil.which("cc") and shutil.which("ldd"),
                     "needs a compiler and ldd")
class UnwinderCheck(unittest.TestCase):
    def test_programs_are_named_by_their_first_unwinder(self):
        with tempfile.TemporaryDirectory() as tmp:
            build = Path(tmp)
            (build / "CMakeFiles").mkdir()
            for name, compiler, source, flags, _ in CASES:
                src = build / (name + (".cpp" if compiler == "c++" else ".c"))
                src.write_text(source)
                subprocess.run([compiler, str(src), "-o", str(build / name), *flags], check=True)
            # What CMake keeps of its own is not a program of the build.
            shutil.copy(build / "unwind_first", build / "CMakeFiles" / "probe")
            named = {line.split(":", 1)[0] for line in unwinder.problems(build)}
            self.assertEqual(named, {name for name, *_, bad in CASES if bad})


if __name__ == "__main__":
    unittest.main()
