#!/usr/bin/env python3
"""Every fuzz dictionary reads as libFuzzer reads it: a campaign given a dictionary it cannot
parse stops before its first input."""

import re
import sys
import unittest
from pathlib import Path

FUZZ = Path(__file__).resolve().parent.parent.parent / "fuzz"

# libFuzzer's entry: an optional name and '=', then a quoted text whose only escapes are \\, \"
# and \xHH.
ENTRY = re.compile(r'^(?:[A-Za-z0-9_]+=)?"((?:[^"\\]|\\\\|\\"|\\x[0-9A-Fa-f]{2})*)"$')


def faults(text):
    for number, line in enumerate(text.splitlines(), 1):
        line = line.strip()
        if not line or line.startswith("#"):
            continue
        if not ENTRY.match(line):
            yield number, line


class FuzzDictionaries(unittest.TestCase):
    def test_the_reader_takes_what_libfuzzer_takes(self):
        cases = [('"a"', True), ('kw1="a b"', True), ('"\\x0A\\"\\\\"', True),
                 ('"\\n"', False), ('"\\t"', False), ('"open', False), ("a", False)]
        for line, good in cases:
            with self.subTest(line=line):
                self.assertEqual(not list(faults(line)), good)

    def test_every_dictionary_parses(self):
        dicts = sorted(FUZZ.rglob("*.dict"))
        self.assertTrue(dicts, "no dictionary under " + str(FUZZ))
        for path in dicts:
            with self.subTest(dictionary=str(path.relative_to(FUZZ))):
                bad = list(faults(path.read_text(encoding="latin-1")))
                self.assertEqual(bad, [], "lines libFuzzer refuses")


if __name__ == "__main__":
    sys.exit(unittest.main())
