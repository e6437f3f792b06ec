#!/usr/bin/env python3
"""The English source catalog holds every text the code hands to the look-ups as it is written
(`i18n::t("…")`, `i18n::tc("context", "…")`, `i18n::tn(n, "one", "other")`): a translator who
starts from it meets every such text. Run with --add to append the ones it lacks."""

import re
import sys
import unittest
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent.parent
CATALOG = ROOT / "crates" / "i18n" / "catalogs" / "en.tsv"

# One C++ string literal, and a run of them that the compiler joins.
LITERAL = r'"(?:[^"\\\n]|\\.)*"'
RUN = rf"{LITERAL}(?:\s*{LITERAL})*"
CALLS = [
    ("", re.compile(rf"\bi18n::t\(\s*({RUN})\s*\)")),
    (None, re.compile(rf'\bi18n::tc\(\s*"([a-z]+)"\s*,\s*({RUN})\s*\)')),
    ("@plural", re.compile(rf"\bi18n::tn(?:_english)?\(\s*[^,()]+(?:\([^()]*\))?\s*,\s*({RUN})\s*,\s*({RUN})\s*\)")),
]
C_ESCAPES = {"n": "\n", "t": "\t", '"': '"', "\\": "\\", "'": "'", "?": "?", "0": "\0"}


def literal_text(run):
    """The text of a run of joined literals, its C escapes read."""
    out = []
    for piece in re.findall(LITERAL, run):
        body = piece[1:-1]
        i = 0
        while i < len(body):
            if body[i] == "\\" and i + 1 < len(body):
                out.append(C_ESCAPES.get(body[i + 1], "\\" + body[i + 1]))
                i += 2
            else:
                out.append(body[i])
                i += 1
    return "".join(out)


def catalog_escape(text):
    return text.replace("\\", "\\\\").replace("\n", "\\n").replace("\t", "\\t")


def keys_of(text):
    """The (context, catalog form) of every look-up of a literal text in a source text."""
    for context, pattern in CALLS:
        for m in pattern.finditer(text):
            if context is None:
                yield (m.group(1), catalog_escape(literal_text(m.group(2))))
            elif context == "@plural":
                yield (context, catalog_escape(literal_text(m.group(1))) + "|" +
                       catalog_escape(literal_text(m.group(2))))
            else:
                yield (context, catalog_escape(literal_text(m.group(1))))


def code_texts(root=ROOT):
    """(context, catalog form) -> the first file that hands it over, for every source file of
    the programs (not their tests)."""
    found = {}
    for path in sorted(root.glob("crates/**/src/**/*.[ch]pp")) + sorted(
            root.glob("crates/**/include/**/*.hpp")):
        for key in keys_of(path.read_text(encoding="utf-8", errors="replace")):
            found.setdefault(key, str(path.relative_to(root)))
    return found


def catalog_rows(text):
    rows = set()
    for line in text.splitlines():
        if not line or line.startswith("#"):
            continue
        parts = line.split("\t")
        if len(parts) >= 2:
            rows.add((parts[0], parts[1]))
    return rows


def missing(found, rows):
    return sorted((k for k in found if k not in rows), key=lambda k: (found[k], k))


class CatalogTexts(unittest.TestCase):
    def test_the_reader_finds_each_form_of_call(self):
        source = '''
          i18n::t("Plain"); i18n::t( "Joined " "over"
                                     " lines");
          i18n::t("Tab\\there, \\"quoted\\", a back\\\\slash\\n");
          i18n::tc("menu", "&File"); i18n::tn(count, "{n} file", "{n} files");
          i18n::tn_english(rows.size(), "{n} row", "{n} rows"); i18n::t(name);
        '''
        found = set(keys_of(source))
        self.assertEqual(found, {
            ("", "Plain"), ("", "Joined over lines"),
            ("", 'Tab\\there, "quoted", a back\\\\slash\\n'), ("menu", "&File"),
            ("@plural", "{n} file|{n} files"), ("@plural", "{n} row|{n} rows")})

    def test_every_text_of_the_code_is_in_the_catalog(self):
        found = code_texts()
        self.assertGreater(len(found), 100, "the reader found almost no texts")
        lacking = missing(found, catalog_rows(CATALOG.read_text(encoding="utf-8")))
        self.assertEqual(
            [f"{found[k]}: {k[0]}\t{k[1]}" for k in lacking], [],
            "texts the catalog lacks (scripts/tests/catalog_texts_test.py --add appends them)")


def add():
    text = CATALOG.read_text(encoding="utf-8")
    found = code_texts()
    lacking = missing(found, catalog_rows(text))
    if not lacking:
        return 0
    lines, folder = [], None
    for key in lacking:
        here = str(Path(found[key]).parent)
        if here != folder:
            lines.append(f"\n# {here}")
            folder = here
        lines.append(f"{key[0]}\t{key[1]}\t{key[1]}")
    CATALOG.write_text(text.rstrip("\n") + "\n" + "\n".join(lines) + "\n", encoding="utf-8")
    print(f"{len(lacking)} rows added to {CATALOG.relative_to(ROOT)}")
    return 0


if __name__ == "__main__":
    if sys.argv[1:] == ["--add"]:
        sys.exit(add())
    sys.exit(unittest.main())
