#!/usr/bin/env python3
"""Checks that the programs open files only through the guarded road of kiln_os.

kiln_os (kiln-libs/crates/os) opens without waiting, takes only a regular file and reads at most
a bound of the file's kind; the atomic writer (kiln-libs/crates/atomic) writes under a fresh
name. Every other open in the programs' sources fails this check unless the call itself shows
that nothing but what it expects can stand there:
  - it creates the file with O_EXCL (a fresh name: nothing stood there),
  - it opens a folder (O_DIRECTORY) or a place without its contents (O_PATH),
  - it names a file of the kernel's ("/proc/…", "/sys/…", "/dev/null"), where no FIFO can be put,
or the file is named below, one by one, with why it may open as it does.

Usage: scripts/own_files.py [source folder]
"""

import re
import sys
from pathlib import Path

# Every way the sources open a file by its name: streams, stdio, the system calls, and the
# libraries that open a path themselves.
OPENS = re.compile(
    r"std::(?:basic_)?(?:i|o)?fstream\b|std::(?:basic_)?filebuf\b"
    r"|\bf(?:re)?open(?:64)?\s*\("
    r"|(?<![\w:.>])::(?:open|open64|openat|openat2|creat)\s*\("
    r"|(?<![\w:.>])(?:open|open64|openat|openat2|creat)\s*\((?=[^;]*\bO_(?:RDONLY|WRONLY|RDWR)\b)"
    r"|\bFT_New_Face\b|\barchive_read_open_filename\w*|\bsqlite3_open\w*"
    r"|\b(?:basic|rotating|daily)_file_sink|CURLOPT_(?:CAINFO|CAPATH|COOKIEFILE|COOKIEJAR|SSLCERT|SSLKEY|CRLFILE)\b"
    r"(?!_BLOB)")

# What the call shows about the file it opens; a library told to open nothing opens nothing.
SHOWN = re.compile(
    r"\bO_EXCL\b|\bO_DIRECTORY\b|\bO_PATH\b|\"/(?:proc|sys)/|\"/dev/null\"|^CURLOPT_\w+,\s*nullptr\)")

# Files that open otherwise: path -> (number of such opens, why each may).
NAMED = {
    "kiln-libs/crates/os/src/regular_file.cpp": (2, "the guarded road itself"),
    "crates/crash/src/dump/writer.cpp": (
        1, "the crashed process's memory, /proc/<pid>/mem: a file of the kernel's"),
    "crates/engine/src/download/transfer/page_fill.cpp": (
        1, "reopens the part file it already holds through /proc/self/fd, for a description "
        "of its own"),
    "crates/engine/src/verify/digest.cpp": (
        1, "the file a user asks to check, hashed on a thread of its own: whatever stands "
        "there is read as it comes (the checks pace it through a FIFO)"),
    "crates/engine/src/http/client.cpp": (
        2, "the certificate bundle and folder the user names (SSL_CERT_FILE, SSL_CERT_DIR), "
        "which libcurl's TLS library reads itself"),
    "crates/tools/src/pieces/fetch.cpp": (
        1, "a piece written in the folder it holds open below the job's own (openat with "
        "O_NOFOLLOW and O_NONBLOCK, a regular file checked before the first byte)"),
    "crates/kit/text/src/winui/text/fit_audit.cpp": (
        1, "appends to the file a test names in JVR_FIT_AUDIT; no user sets it"),
    "crates/toolkit/src/core/test_hooks.cpp": (
        2, "the test hooks' own files, built only with JVR_TEST_HOOKS and named by the test"),
}

# Not part of the programs: tests, their programs, build-time tools and benchmarks.
OUTSIDE = re.compile(r"/(tests?|testsupport|bench|fuzz|gallery)/|/(icons|geo|i18n)/tools/|_probe")


def code_of(text):
    """The text without comments and with string literals' insides kept (the kernel paths)."""
    text = re.sub(r"/\*.*?\*/", lambda m: "\n" * m.group(0).count("\n"), text, flags=re.S)
    return "\n".join(line.split("//", 1)[0] if '"' not in line.split("//", 1)[0] or
                     line.count('"') % 2 == 0 else line for line in text.splitlines())


def opens_in(root: Path):
    """path -> list of (line number, the call's text) for each open the call does not vouch for."""
    found = {}
    for top in ("crates", "kiln-libs"):
        for path in sorted((root / top).rglob("*")):
            if path.suffix not in (".cpp", ".hpp", ".h", ".cc") or not path.is_file():
                continue
            name = path.relative_to(root).as_posix()
            if OUTSIDE.search("/" + name):
                continue
            code = code_of(path.read_text(errors="replace"))
            # The file's own flag constants, read into the calls that use them.
            consts = dict(re.findall(r"constexpr\s+int\s+(k\w+)\s*=([^;]*);", code))
            sites = []
            for m in OPENS.finditer(code):
                end = code.find(";", m.end())
                call = code[m.start():end if end >= 0 else m.end() + 400]
                call += " ".join(consts[k] for k in re.findall(r"\bk\w+", call) if k in consts)
                if SHOWN.search(call):
                    continue
                sites.append((code.count("\n", 0, m.start()) + 1, " ".join(call.split())[:120]))
            if sites:
                found[name] = sites
    return found


def problems(root: Path, named=None):
    named = NAMED if named is None else named
    found = opens_in(root)
    out = []
    for name, sites in found.items():
        where = ", ".join(f"line {n}: {call}" for n, call in sites)
        if name not in named:
            out.append(f"{name}: {len(sites)} open(s) outside kiln_os ({where})")
        elif len(sites) != named[name][0]:
            out.append(f"{name}: {len(sites)} open(s) where {named[name][0]} are named "
                       f"({named[name][1]}): {where}")
    for name in named:
        if name not in found:
            out.append(f"{name}: named but opens nothing outside kiln_os any more; take it off")
    return out


def main(argv):
    root = Path(argv[1]) if len(argv) > 1 else Path(__file__).resolve().parent.parent
    found = problems(root)
    for line in found:
        print(line)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
