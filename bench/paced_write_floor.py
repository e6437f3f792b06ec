#!/usr/bin/env python3
"""The disk's floor under the limited row of compare.sh: a minimal program that writes a file at
a paced rate in 256 KiB pieces, asks the kernel to start writing each piece out as a download
does (sync_file_range, SYNC_FILE_RANGE_WRITE), then flushes the file (fdatasync). It prints the
time the writing took and the time the closing flush took; their sum against size / rate is the
fraction of the ideal time that any program making its file durable reaches on that disk.

Usage: paced_write_floor.py FOLDER [MiB [MiB_per_second [rounds]]]   (256, 128, 3)
"""

import ctypes
import os
import sys
import time

SYNC_FILE_RANGE_WRITE = 2
PIECE = 256 << 10

libc = ctypes.CDLL("libc.so.6", use_errno=True)
libc.sync_file_range.argtypes = [ctypes.c_int, ctypes.c_longlong, ctypes.c_longlong, ctypes.c_uint]


def one_round(path, total, rate, start_writeback):
    piece = b"\x01" * PIECE
    fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
    try:
        began = time.monotonic()
        at = 0
        while at < total:
            os.pwrite(fd, piece, at)
            if start_writeback:
                libc.sync_file_range(fd, at, PIECE, SYNC_FILE_RANGE_WRITE)
            at += PIECE
            ahead = at / rate - (time.monotonic() - began)
            if ahead > 0:
                time.sleep(ahead)
        written = time.monotonic()
        os.fdatasync(fd)
        flushed = time.monotonic()
    finally:
        os.close(fd)
        os.unlink(path)
    return written - began, flushed - written


def main():
    folder = sys.argv[1]
    mib = int(sys.argv[2]) if len(sys.argv) > 2 else 256
    rate_mib = float(sys.argv[3]) if len(sys.argv) > 3 else 128
    rounds = int(sys.argv[4]) if len(sys.argv) > 4 else 3
    total, rate = mib << 20, rate_mib * (1 << 20)
    ideal = total / rate
    path = os.path.join(folder, f".paced-write-floor-{os.getpid()}")
    for _ in range(rounds):
        for start_writeback in (True, False):
            writing, flush = one_round(path, total, rate, start_writeback)
            print(f"{'with' if start_writeback else 'without'} sync_file_range: writing "
                  f"{writing:.2f} s, closing fdatasync {flush:.3f} s, "
                  f"{ideal / (writing + flush):.2f} of the ideal {ideal:.2f} s")


main()
