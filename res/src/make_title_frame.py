#!/usr/bin/env python3
"""Draws the title frame, the picture a title image is laid on where its
cut-out pixels are white: data/QLN_TI.DAT, a 320 x 240 24-bit Windows bitmap.

    python3 res/src/make_title_frame.py

The output is the same on every run.
"""

import os
import struct

W, H = 320, 240
ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
OUT = os.path.join(ROOT, "data", "QLN_TI.DAT")


def pixel(x, y):
    # A sky from deep blue at the top to pale blue at the bottom, a white
    # double border and a row of small stars along the top edge.
    t = y / (H - 1)
    r = int(40 + 150 * t)
    g = int(90 + 130 * t)
    b = int(170 + 70 * t)
    edge = min(x, y, W - 1 - x, H - 1 - y)
    if edge in (4, 5) or edge == 9:
        return (255, 255, 255)
    if edge < 4:
        return (27, 74, 138)
    if 14 <= y <= 18 and (x - 20) % 28 < 5 and abs((x - 20) % 28 - 2) + abs(y - 16) <= 2:
        return (255, 240, 160)
    return (r, g, b)


def main():
    row = (W * 3 + 3) & ~3
    data = bytearray()
    for y in range(H - 1, -1, -1):
        line = bytearray()
        for x in range(W):
            r, g, b = pixel(x, y)
            line += bytes((b, g, r))
        line += b"\0" * (row - W * 3)
        data += line
    header = b"BM" + struct.pack("<IHHI", 54 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, W, H, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    with open(OUT, "wb") as f:
        f.write(header + info + bytes(data))


if __name__ == "__main__":
    main()
