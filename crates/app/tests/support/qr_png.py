#!/usr/bin/env python3
"""Draws a QR code given as text art (two module rows a line) as a PNG, for a barcode reader.

Usage: qr_png.py <out.png> < text
Each character holds an upper and a lower module: a block is light, a blank dark.
"""
import sys

from PIL import Image

SCALE = 8
MODULES = {"\u2588": (1, 1), "\u2580": (1, 0), "\u2584": (0, 1), " ": (0, 0)}


def main():
    lines = [line for line in sys.stdin.read().split("\n") if line]
    width = len(lines[0])
    image = Image.new("L", (width * SCALE, len(lines) * 2 * SCALE), 255)
    for y, line in enumerate(lines):
        for x, char in enumerate(line):
            for half, light in enumerate(MODULES[char]):
                if not light:
                    top = (2 * y + half) * SCALE
                    image.paste(0, (x * SCALE, top, (x + 1) * SCALE, top + SCALE))
    image.save(sys.argv[1])


if __name__ == "__main__":
    main()
