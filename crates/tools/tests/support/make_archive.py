#!/usr/bin/env python3
"""Writes a ZIP, tar.xz or tar.gz archive that a test describes as JSON on standard input."""
import io
import json
import random
import sys
import tarfile
import zipfile

spec = json.load(sys.stdin)


def content(member):
    if "random" in member:
        return random.Random(member["random"]).randbytes(member["size"])
    return member.get("content", "").encode()


def write_zip(path, members):
    with zipfile.ZipFile(path, "w", zipfile.ZIP_STORED) as out:
        for m in members:
            info = zipfile.ZipInfo(m["name"])
            mode = {"file": 0o100644, "exec": 0o100755, "dir": 0o40755,
                    "symlink": 0o120777}[m["kind"]]
            info.external_attr = mode << 16
            info.create_system = 3
            out.writestr(info, content(m) if m["kind"] != "symlink" else m["target"].encode())


def write_tar(path, members, compression):
    with tarfile.open(path, "w:" + compression) as out:
        for m in members:
            info = tarfile.TarInfo(m["name"])
            data = b""
            if m["kind"] == "dir":
                info.type = tarfile.DIRTYPE
                info.mode = 0o755
            elif m["kind"] == "symlink":
                info.type = tarfile.SYMTYPE
                info.linkname = m["target"]
            elif m["kind"] == "hardlink":
                info.type = tarfile.LNKTYPE
                info.linkname = m["target"]
            else:
                data = content(m)
                info.size = len(data)
                info.mode = 0o755 if m["kind"] == "exec" else 0o644
            out.addfile(info, io.BytesIO(data) if data else None)


if spec["format"] == "zip":
    write_zip(spec["path"], spec["members"])
else:
    write_tar(spec["path"], spec["members"], "gz" if spec["format"] == "tar.gz" else "xz")
