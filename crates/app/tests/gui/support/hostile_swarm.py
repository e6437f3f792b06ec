#!/usr/bin/env python3
"""A hostile swarm behind a SOCKS5 proxy on 127.0.0.1 for the GUI checks. It writes a .torrent
whose name, comment and file names carry controls and a bidirectional override and whose
trackers on "tracker.invalid" carry them in their addresses. Every connection the program makes
through the proxy ends here, so nothing leaves this computer: one to the tracker's name gets an
HTTP refusal with control bytes in its failure reason, any other is a peer whose extension
handshake names its client with a terminal escape. The peer has every piece but keeps the
downloader choked, so the torrent stays live with the peer connected while a check looks.

Usage: hostile_swarm.py FOLDER; FOLDER/swarm.json tells the proxy's port and the info hash.
"""
import hashlib
import json
import os
import socket
import struct
import sys
import threading

CLIENT = b"\x1b]0;pwned\x07\x1b[31mEVIL"
FAILURE = b"\x1b]0;pwned\x07\x1b[31mREFUSED\x9b"
PIECE = 16384
TRACKER = "tracker.invalid"


def bencode(v):
    if isinstance(v, int):
        return b"i%de" % v
    if isinstance(v, str):
        v = v.encode()
    if isinstance(v, bytes):
        return b"%d:%s" % (len(v), v)
    if isinstance(v, list):
        return b"l" + b"".join(bencode(x) for x in v) + b"e"
    return b"d" + b"".join(bencode(k) + bencode(v[k]) for k in sorted(v)) + b"e"


def read(conn, n):
    data = b""
    while len(data) < n:
        part = conn.recv(n - len(data))
        if not part:
            raise EOFError
        data += part
    return data


def message(conn, kind, payload=b""):
    conn.sendall(struct.pack(">IB", len(payload) + 1, kind) + payload)


def tracker(conn):
    request = b""
    while b"\r\n\r\n" not in request:
        part = conn.recv(4096)
        if not part:
            return
        request += part
    body = bencode({b"failure reason": FAILURE})
    conn.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: %d\r\nConnection: close\r\n\r\n%s"
                 % (len(body), body))


def peer(conn, info_hash, pieces):
    head = read(conn, 68)
    if head[28:48] != info_hash:
        return
    reserved = bytearray(8)
    reserved[5] |= 0x10  # the extension protocol
    conn.sendall(b"\x13BitTorrent protocol" + bytes(reserved) + info_hash + b"-PY0001-hostile12345")
    message(conn, 20, b"\x00" + bencode({b"m": {}, b"v": CLIENT}))
    bits = bytearray((pieces + 7) // 8)
    for i in range(pieces):
        bits[i // 8] |= 0x80 >> (i % 8)
    message(conn, 5, bytes(bits))
    while True:  # keeps the downloader choked: it stays live, the peer stays listed
        (length,) = struct.unpack(">I", read(conn, 4))
        read(conn, length)


def serve(conn, info_hash, pieces):
    try:
        _, methods = read(conn, 2)
        read(conn, methods)
        conn.sendall(b"\x05\x00")
        _, command, _, kind = read(conn, 4)
        if kind == 1:
            host = socket.inet_ntoa(read(conn, 4))
        elif kind == 3:
            host = read(conn, read(conn, 1)[0]).decode()
        else:
            host = read(conn, 16).hex()
        read(conn, 2)
        if command != 1:  # only CONNECT: uTP falls back to TCP
            conn.sendall(b"\x05\x07\x00\x01" + bytes(6))
            return
        conn.sendall(b"\x05\x00\x00\x01" + bytes(6))
        if host == TRACKER:
            tracker(conn)
        else:
            peer(conn, info_hash, pieces)
    except (EOFError, OSError):
        pass
    finally:
        conn.close()


def main():
    folder = sys.argv[1]
    files = [("plain.bin", 3 * PIECE), ("a\u202etxt.bin", PIECE + 5)]
    content = b"".join(bytes([i % 251]) * size for i, (_, size) in enumerate(files))
    hashes = b"".join(
        hashlib.sha1(content[at : at + PIECE]).digest() for at in range(0, len(content), PIECE)
    )
    info = {
        "name": "hostile\u202eevil",
        "piece length": PIECE,
        "pieces": hashes,
        "files": [{"length": size, "path": [name]} for name, size in files],
    }
    raw_tracker = b"http://%s:6969/\x1b]0;pwned\x07\x1b[31mRED" % TRACKER.encode()
    override_tracker = "http://%s:6969/announce\u202eevil" % TRACKER
    torrent = {
        "announce": raw_tracker,
        "announce-list": [[raw_tracker], [override_tracker]],
        "comment": b"\x1b]0;pwned\x07comment\x7f",
        "info": info,
    }
    with open(os.path.join(folder, "hostile.torrent"), "wb") as out:
        out.write(bencode(torrent))
    info_hash = hashlib.sha1(bencode(info)).digest()
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(8)
    ready = {"proxy": listener.getsockname()[1], "hash": info_hash.hex()}
    with open(os.path.join(folder, "swarm.json.part"), "w") as out:
        json.dump(ready, out)
    os.rename(os.path.join(folder, "swarm.json.part"), os.path.join(folder, "swarm.json"))
    pieces = len(hashes) // 20
    while True:
        conn, _ = listener.accept()
        threading.Thread(target=serve, args=(conn, info_hash, pieces), daemon=True).start()


if __name__ == "__main__":
    main()
