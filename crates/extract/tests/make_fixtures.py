#!/usr/bin/env python3
"""Makes the archives the extraction tests read, with the tools that make them in the wild.

Usage: make_fixtures.py OUT_DIR. Each archive lands in OUT_DIR under the name its test uses.
"""
import gzip
import io
import os
import struct
import subprocess
import sys
import tarfile
import zipfile


def run(*args, cwd):
    subprocess.run(args, cwd=cwd, check=True, stdout=subprocess.DEVNULL)


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def zip_of(path, entries):
    with zipfile.ZipFile(path, "w") as z:
        for name, data in entries:
            z.writestr(zipfile.ZipInfo(name), data)


def overlapping_zip(path):
    # Two central-directory records naming one local header: a quoted-overlap bomb.
    name = b"a/"
    local = struct.pack("<IHHHHHIIIHH", 0x04034B50, 20, 0, 0, 0, 0, 0, 0, 0, len(name), 0) + name
    records = b""
    for cd_name in (b"a/", b"b/"):
        records += struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 20, 20, 0, 0, 0, 0, 0, 0, 0,
                               len(cd_name), 0, 0, 0, 0, 0x10, 0) + cd_name
    end = struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, 2, 2, len(records), len(local), 0)
    write(path, local + records + end)


def zip64_zip(path):
    # Every size, offset and count that allows it written in the ZIP64 records.
    limits = (zipfile.ZIP64_LIMIT, zipfile.ZIP_FILECOUNT_LIMIT)
    zipfile.ZIP64_LIMIT, zipfile.ZIP_FILECOUNT_LIMIT = 1, 1
    try:
        zip_of(path, [("a.txt", b"alpha"), ("b.txt", b"beta")])
    finally:
        zipfile.ZIP64_LIMIT, zipfile.ZIP_FILECOUNT_LIMIT = limits


def multidisk_zip(path):
    zip_of(path, [("a.txt", b"a")])
    with open(path, "r+b") as f:
        data = f.read()
        end = data.rindex(b"PK\x05\x06")
        f.seek(end + 4)
        f.write(struct.pack("<HH", 1, 1))


def lying_zip(path):
    # An entry that declares 10 bytes and holds 3 MiB.
    zip_of(path, [])
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("liar.bin", b"\0" * (3 << 20))
    with open(path, "r+b") as f:
        data = bytearray(f.read())
        for sig, at in ((b"PK\x03\x04", 22), (b"PK\x01\x02", 24)):
            start = data.index(sig)
            data[start + at:start + at + 4] = struct.pack("<I", 10)
        f.seek(0)
        f.write(data)


def flipped_aes(path, at):
    # The entry's data begin after the salt (16 bytes for AES-256) and the 2-byte verifier, and
    # end with the 10-byte authentication code.
    with zipfile.ZipFile(path) as z:
        info = z.infolist()[0]
    with open(path, "rb") as f:
        data = bytearray(f.read())
    name_len, extra_len = struct.unpack("<HH", data[info.header_offset + 26:info.header_offset + 30])
    start = info.header_offset + 30 + name_len + extra_len
    end = start + info.compress_size
    data[end - 5 if at == "code" else (start + 18 + end - 10) // 2] ^= 0x01
    return bytes(data)


def tar_of(path, members, mode="w", form=tarfile.GNU_FORMAT):
    with tarfile.open(path, mode, format=form) as t:
        for info, data in members:
            t.addfile(info, io.BytesIO(data) if data is not None else None)


def tar_info(name, kind=tarfile.REGTYPE, data=b"", link=""):
    info = tarfile.TarInfo(name)
    info.type = kind
    info.size = len(data) if kind == tarfile.REGTYPE else 0
    info.linkname = link
    return info, (data if kind == tarfile.REGTYPE else None)


def main(out):
    work = os.path.join(out, "work")
    os.makedirs(work, exist_ok=True)

    zip_of(os.path.join(out, "names.zip"), [
        ("../o.txt", b"o"), ("/abs.txt", b"abs"), ("\\x", b"b"), ("C:\\x", b"c"),
        ("x:stream", b"s"), ("a/../../x", b"x"), ("./a//b/./c", b"abc")])
    zip_of(os.path.join(out, "case.zip"), [("Readme.txt", b"lower"), ("README.TXT", b"upper")])

    write(os.path.join(work, "lnk", "real.txt"), b"real")
    os.symlink("/etc/passwd", os.path.join(work, "lnk", "pw"))
    run("zip", "-q", "-y", os.path.join(out, "link.zip"), "real.txt", "pw",
        cwd=os.path.join(work, "lnk"))

    tar_of(os.path.join(out, "devices.tar"), [
        tar_info("fifo", tarfile.FIFOTYPE), tar_info("sym", tarfile.SYMTYPE, link="/etc"),
        tar_info("kept.txt", data=b"kept"), tar_info("hard", tarfile.LNKTYPE, link="kept.txt"),
        tar_info("chr", tarfile.CHRTYPE)])
    long_name = "l" * 120 + "/" + "n" * 120
    tar_of(os.path.join(out, "gnulong.tar"), [tar_info(long_name, data=b"gnu")])
    tar_of(os.path.join(out, "pax.tar"), [tar_info("\u00fcber/" + long_name, data=b"pax")],
           form=tarfile.PAX_FORMAT)
    lying_zip(os.path.join(out, "liar.zip"))
    tar_of(os.path.join(out, "many.tar"),
           [tar_info(f"d/f{i}", data=b"m" * 4096) for i in range(2000)])
    tar_of(os.path.join(out, "linkdir.tar"), [
        tar_info("d", tarfile.SYMTYPE, link="../outside"), tar_info("d/f", data=b"f")])

    overlapping_zip(os.path.join(out, "overlap.zip"))
    zip64_zip(os.path.join(out, "zip64.zip"))
    multidisk_zip(os.path.join(out, "multidisk.zip"))
    # A stored entry whose data no longer match their checksum.
    zip_of(os.path.join(out, "crc.zip"), [("good.txt", b"good"), ("bad.txt", b"checksum")])
    with open(os.path.join(out, "crc.zip"), "r+b") as f:
        data = f.read()
        f.seek(data.index(b"checksum"))
        f.write(b"CHECKSUM")

    write(os.path.join(work, "secret", "s.txt"), b"secret text")
    run("zip", "-q", "-0", "-P", "right", os.path.join(out, "pkware.zip"), "s.txt",
        cwd=os.path.join(work, "secret"))
    write(os.path.join(work, "secret", "a.txt"), b"a")
    write(os.path.join(work, "secret", "b.txt"), b"b")
    run("zip", "-q", os.path.join(out, "third.zip"), "a.txt", "b.txt",
        cwd=os.path.join(work, "secret"))
    run("zip", "-q", "-0", "-P", "right", os.path.join(out, "third.zip"), "s.txt",
        cwd=os.path.join(work, "secret"))
    run("7zz", "a", "-bd", "-tzip", "-mx=0", "-mem=AES256", "-pright",
        os.path.join(out, "aes.zip"), "s.txt", cwd=os.path.join(work, "secret"))

    # AES entries of the sizes users have, each beside its source: random bytes 7-Zip stores,
    # text it deflates.
    aes = os.path.join(out, "aes")
    write(os.path.join(aes, "random.bin"), os.urandom(1200 * 1024))
    write(os.path.join(aes, "text.txt"), os.urandom(768 * 1024).hex().encode())
    for bits in (128, 256):
        for form, name, level in (("stored", "random.bin", "-mx=0"), ("deflated", "text.txt", "-mx=5")):
            run("7zz", "a", "-bd", "-tzip", level, f"-mem=AES{bits}", "-ps3cret",
                os.path.join(aes, f"{bits}-{form}.zip"), name, cwd=aes)
    # One byte changed past the password check: of the encrypted data (stored or deflated), or
    # of the authentication code that closes the entry.
    for made, source, at in (("tampered.zip", "256-stored.zip", "data"),
                             ("tampered-code.zip", "256-stored.zip", "code"),
                             ("tampered-deflated.zip", "256-deflated.zip", "data")):
        write(os.path.join(aes, made), flipped_aes(os.path.join(aes, source), at))

    # Deflated text whose compressed bytes were overwritten halfway.
    with zipfile.ZipFile(os.path.join(out, "inflate.zip"), "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("text.txt", os.urandom(150 * 1024).hex().encode())
    with open(os.path.join(out, "inflate.zip"), "r+b") as f:
        f.seek(os.path.getsize(os.path.join(out, "inflate.zip")) // 2)
        f.write(b"\xff" * 64)
    # An Info-ZIP split set: span.z01, span.z02... then span.zip with the central directory.
    write(os.path.join(out, "span", "r.bin"), os.urandom(300 * 1024))
    run("zip", "-q", "-s", "100k", "span.zip", "r.bin", cwd=os.path.join(out, "span"))
    os.remove(os.path.join(out, "span", "r.bin"))
    # The same set without its second part.
    os.makedirs(os.path.join(out, "spangap"))
    for name in os.listdir(os.path.join(out, "span")):
        if name != "span.z02":
            os.link(os.path.join(out, "span", name), os.path.join(out, "spangap", name))

    write(os.path.join(work, "big", "random.bin"), os.urandom(200 * 1024))
    os.makedirs(os.path.join(out, "vol"))
    run("7zz", "a", "-bd", "-tzip", "-mx=0", "-v64k", os.path.join(out, "vol", "set.zip"),
        "random.bin", cwd=os.path.join(work, "big"))
    os.makedirs(os.path.join(out, "gap"))
    for name in os.listdir(os.path.join(out, "vol")):
        if not name.endswith(".002"):
            os.link(os.path.join(out, "vol", name), os.path.join(out, "gap", name))
    write(os.path.join(work, "d64", "text.txt"), b"deflate64 " * 5000)
    run("7zz", "a", "-bd", "-tzip", "-mm=Deflate64", os.path.join(out, "d64.zip"), "text.txt",
        cwd=os.path.join(work, "d64"))
    # A method the ZIP library knows but this reader leaves alone: the entry before it is read.
    write(os.path.join(work, "bz", "a.txt"), b"plain")
    write(os.path.join(work, "bz", "z.txt"), b"bzip2 " * 5000)
    run("zip", "-q", "-0", os.path.join(out, "bzip2.zip"), "a.txt", cwd=os.path.join(work, "bz"))
    run("zip", "-q", "-Z", "bzip2", os.path.join(out, "bzip2.zip"), "z.txt",
        cwd=os.path.join(work, "bz"))

    write(os.path.join(out, "members.txt.gz"), gzip.compress(b"first ") + gzip.compress(b"second"))
    os.makedirs(os.path.join(out, "odd"))
    write(os.path.join(out, "odd", "c.bin"), gzip.compress(b"c"))
    write(os.path.join(out, "odd", ".gz"), gzip.compress(b"dot"))
    write(os.path.join(work, "xz", "note.txt"), b"xz text")
    run("xz", "-k", "note.txt", cwd=os.path.join(work, "xz"))
    os.rename(os.path.join(work, "xz", "note.txt.xz"), os.path.join(out, "note.txt.xz"))

    src = os.path.join(work, "7z")
    write(os.path.join(src, "a.txt"), b"seven")
    write(os.path.join(src, "con"), b"device")
    os.symlink("/etc/passwd", os.path.join(src, "pw"))
    run("7zz", "a", "-bd", "-snl", os.path.join(out, "links.7z"), "a.txt", "con", "pw", cwd=src)
    run("7zz", "a", "-bd", "-pright", os.path.join(out, "enc.7z"), "a.txt", cwd=src)
    with open(os.path.join(out, "links.7z"), "rb") as f:
        write(os.path.join(out, "trunc.7z"), f.read(100))

    zip_of(os.path.join(out, "photo.jpg"), [("inside.txt", b"zip")])
    write(os.path.join(work, "t", "in.txt"), b"tar")
    run("tar", "-cf", os.path.join(out, "x.zip"), "in.txt", cwd=os.path.join(work, "t"))
    run("tar", "-czf", os.path.join(out, "tree.TGZ"), "in.txt", cwd=os.path.join(work, "t"))
    run("tar", "-cJf", os.path.join(out, "tree.tar.xz"), "in.txt", cwd=os.path.join(work, "t"))
    write(os.path.join(out, "three.bin"), b"abc")

    with open(os.path.join(out, "zeros.gz"), "wb") as f:
        subprocess.run("head -c 33554432 /dev/zero | gzip -c", shell=True, check=True, stdout=f)
    zip_of(os.path.join(out, "eleven.zip"), [(f"f{i}.txt", b"x") for i in range(11)])

    zip_of(os.path.join(out, "two.zip"), [("a.txt", b"a"), ("b.txt", b"b")])
    zip_of(os.path.join(out, "one.zip"), [("only.txt", b"only")])
    zip_of(os.path.join(out, "empty.zip"), [])

    subprocess.run(["rm", "-rf", work], check=True)


if __name__ == "__main__":
    main(os.path.abspath(sys.argv[1]))
