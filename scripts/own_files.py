#!/usr/bin/env python3
"""Checks that the program opens the files of its own folders only through the guarded path.

The files of the data, configuration, helper and torrent folders are opened by
`kiln_os::read_own`, `open_own`, `write_own` (kiln-libs/crates/os) or the atomic writer: they
never wait on a FIFO, never read a device without end and tell what they refuse. Every other
open in the program's sources is listed below with the reason it may open as it does; a new one
fails this check until it takes the guarded path or is listed with its reason.

Usage: scripts/own_files.py [source folder]
"""

import re
import sys
from pathlib import Path

OPENS = re.compile(
    r"std::(?:i|o)?fstream\b|\bfopen\s*\(|(?<![\w:])::open\s*\(|::openat\s*\(|::creat\s*\(")

# Where an open of another kind belongs, and why (path -> (number of opens, reason)).
SYSTEM = "a file of the system or the desktop, not of the program's folders"
DOWNLOAD = "a file of the user's downloads or of an archive being extracted"
FRESH = "created with O_EXCL under a fresh name: nothing else can stand there"
HOOK = "named by a test switch only"
GUARD = "the guarded path itself"
PICKED = "a file the user picked in a dialog"
FOLDER = "a folder, opened as one (O_DIRECTORY)"
ALLOWED = {
    "crates/app/src/headless/main.cpp": (1, FRESH),
    "crates/crash/src/analyze/dwarf_names.cpp": (2, SYSTEM),
    "crates/crash/src/analyze/unwind.cpp": (1, SYSTEM),
    "crates/crash/src/dump/writer.cpp": (3, SYSTEM),
    "crates/crash/src/monitor/paths.cpp": (1, FRESH),
    "crates/crash/src/symbols/sym_file.cpp": (1, SYSTEM),
    "crates/engine/src/disk/file.cpp": (1, DOWNLOAD),
    "crates/engine/src/dns/hosts_file.cpp": (1, SYSTEM),
    "crates/engine/src/download/transfer/page_fill.cpp": (1, DOWNLOAD),
    "crates/engine/src/naming/part_lock.cpp": (1, DOWNLOAD),
    "crates/engine/src/state/resume_state.cpp": (2, DOWNLOAD),
    "crates/engine/src/verify/digest.cpp": (1, DOWNLOAD),
    "crates/extract/src/archive_stream.cpp": (1, DOWNLOAD),
    "crates/extract/src/child.cpp": (2, SYSTEM),
    "crates/extract/src/info_zip.cpp": (1, DOWNLOAD),
    "crates/extract/src/lib.cpp": (1, DOWNLOAD),
    "crates/extract/src/multi_file.cpp": (1, DOWNLOAD),
    "crates/extract/src/safe/at.cpp": (4, FOLDER),
    "crates/extract/src/safe/cut_off.cpp": (1, DOWNLOAD),
    "crates/extract/src/safe/move_out.cpp": (1, FOLDER),
    "crates/extract/src/safe/staging.cpp": (4, DOWNLOAD),
    "crates/extract/src/zip_fmt/stream.cpp": (1, DOWNLOAD),
    "crates/kit/text/src/winui/text/fit_audit.cpp": (1, HOOK),
    "crates/logs/src/lines.cpp": (1, SYSTEM),
    "crates/platform/src/adapters.cpp": (1, SYSTEM),
    "crates/platform/src/copy_keeping.cpp": (2, DOWNLOAD),
    "crates/platform/src/dial_up.cpp": (1, SYSTEM),
    "crates/platform/src/file_icons/file_icons.cpp": (2, SYSTEM),
    "crates/platform/src/file_icons/type_name.cpp": (1, SYSTEM),
    "crates/platform/src/process_tree/process_tree.cpp": (1, SYSTEM),
    "crates/platform/src/shell/desktop_entry.cpp": (1, SYSTEM),
    "crates/platform/src/shell/shell.cpp": (2, SYSTEM),
    "crates/platform/src/start_detached.cpp": (1, SYSTEM),
    "crates/platform/src/system_info.cpp": (1, SYSTEM),
    "crates/platform/src/user_seal.cpp": (1, FRESH),
    "crates/platform/src/volumes.cpp": (1, SYSTEM),
    "crates/remote/src/addrs.cpp": (1, SYSTEM),
    "crates/services/crash/src/crash/watchdog.cpp": (1, SYSTEM),
    "crates/services/torrents/src/fetch.cpp": (1, FRESH),
    "crates/services/trash/src/trash/trash.cpp": (1, FRESH),
    "crates/tools/src/pieces/download.cpp": (2, DOWNLOAD),
    "crates/tools/src/pieces/fetch.cpp": (4, DOWNLOAD),
    "crates/tools/src/proc/cookie_file.cpp": (1, FRESH),
    "crates/tools/src/video/attempt.cpp": (1, FRESH),
    "crates/tools/src/video/files.cpp": (1, DOWNLOAD),
    "crates/tools/src/video/supervise.cpp": (1, DOWNLOAD),
    "crates/tools/src/folder/workdir.cpp": (1, FRESH),
    "crates/toolkit/src/core/test_hooks.cpp": (2, HOOK),
    "crates/toolkit/text/src/font.cpp": (1, SYSTEM),
    "crates/windows/options/src/options/subs.cpp": (2, PICKED),
    "kiln-libs/crates/atomic/src/atomic_write.cpp": (2, GUARD),
    "kiln-libs/crates/os/src/regular_file.cpp": (2, GUARD),
}

# Not part of the programs: tests, their programs, build-time tools and benchmarks.
OUTSIDE = re.compile(r"/(tests?|testsupport|bench|fuzz|gallery)/|/(icons|geo|i18n)/tools/|_probe")


def opens_in(root: Path):
    found = {}
    for top in ("crates", "kiln-libs"):
        for path in sorted((root / top).rglob("*")):
            if path.suffix not in (".cpp", ".hpp", ".h") or not path.is_file():
                continue
            name = path.relative_to(root).as_posix()
            if OUTSIDE.search("/" + name):
                continue
            count = 0
            for line in path.read_text(errors="replace").splitlines():
                code = line.split("//", 1)[0]
                count += len(OPENS.findall(code))
            if count:
                found[name] = count
    return found


def problems(root: Path, allowed=None):
    allowed = ALLOWED if allowed is None else allowed
    found = opens_in(root)
    out = []
    for name, count in found.items():
        if name not in allowed:
            out.append(f"{name}: {count} open(s) outside the guarded path (kiln_os::read_own, "
                       "open_own, write_own or the atomic writer)")
        elif count != allowed[name][0]:
            out.append(f"{name}: {count} open(s) where {allowed[name][0]} are listed "
                       f"({allowed[name][1]})")
    for name in allowed:
        if name not in found:
            out.append(f"{name}: listed but opens nothing any more; take it off the list")
    return out


def main(argv):
    root = Path(argv[1]) if len(argv) > 1 else Path(__file__).resolve().parent.parent
    found = problems(root)
    for line in found:
        print(line)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
