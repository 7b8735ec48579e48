#!/usr/bin/env python3
"""Draws the pictures of the image viewer's button bar into res/ and the
splash pictures and their clip into data/.

    python3 res/src/make_viewer_pictures.py

res/vw*.bmp      the button glyphs: 32 x 16 strips of two 16 x 16 pictures
                 (normal, disabled) on olive, which the buttons draw
                 transparent (their bottom-left pixel)
data/qln10_e.dat the splash picture (430 x 210, a 24-bit BMP file), English
data/qln10_j.dat the same picture with the Japanese subtitle
data/qln10_m.dat the clip played over the picture: an uncompressed AVI of
                 10 frames, 242 x 95, the picture's own pixels at (6, 96)
                 with a light sweeping over the name

Python 3 standard library only; the output is the same on every run.
"""

import math
import os
import struct
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from raster import (Canvas, box, circle, polygon, polyline, segment, union,  # noqa: E402
                    vgrad, rgb, mix)

TOP = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
RES = os.path.join(TOP, "res")
DATA = os.path.join(TOP, "data")

INK = "#1b4a8a"
ACC = "#2f7fe0"
ACC_L = "#74adf0"
RUN = "#1f9a4a"      # the slide-show button while the show runs
OLIVE = (128, 128, 0)
GREY = "#8c8c8c"
LIGHT = "#ffffff"

# ================================================================ glyphs


def crisp(shapes_colours, size=16):
    """A glyph without anti-aliasing (so that no pixel mixes with the key
    colour): each pixel takes the colour of the last shape covering it."""
    c = Canvas(size, size)
    for j in range(size):
        for i in range(size):
            px = OLIVE
            for shape, colour in shapes_colours:
                if shape.fn(i + 0.5, j + 0.5) <= 0.0:
                    px = rgb(colour)
            c.px[j][i] = px
    return c


def glyph_pair(shapes, colour):
    """Normal and disabled pictures side by side; the disabled one is grey
    with a white relief one pixel down and right."""
    normal = crisp([(s, colour) for s in shapes])
    relief = [(s, LIGHT) for s in shapes]
    moved = []
    for s in shapes:
        moved.append((shift(s, 1, 1), LIGHT))
    disabled = crisp(moved + [(s, GREY) for s in shapes])
    del relief
    out = Canvas(32, 16)
    out.paste(normal, 0, 0)
    out.paste(disabled, 16, 0)
    return out


def shift(shape, dx, dy):
    from raster import Shape
    x0, y0, x1, y1 = shape.bbox
    return Shape(lambda x, y: shape.fn(x - dx, y - dy), (x0 + dx, y0 + dy, x1 + dx, y1 + dy))


def tri_left(x0, x1):
    return polygon([(x1, 3), (x1, 13), (x0, 8)])


def tri_right(x0, x1):
    return polygon([(x0, 3), (x0, 13), (x1, 8)])


def glyphs():
    first = [box(3, 3, 5, 13), tri_left(5, 12)]
    prev = [tri_left(4, 11)]
    stop = [box(4, 4, 12, 12)]
    nxt = [tri_right(5, 12)]
    last = [tri_right(4, 11), box(11, 3, 13, 13)]
    # The slide show: a picture frame with a play mark in it.
    frame = box(1, 2, 15, 14).band(1.6)
    play = polygon([(6, 5), (6, 11), (11, 8)])
    ss = [frame, play]
    return [
        ("vwFirst.bmp", glyph_pair(first, INK)),
        ("vwPrev.bmp", glyph_pair(prev, INK)),
        ("vwStop.bmp", glyph_pair(stop, INK)),
        ("vwSSStop.bmp", glyph_pair(ss, INK)),
        ("vwSSRun.bmp", glyph_pair(ss, RUN)),
        ("vwNext.bmp", glyph_pair(nxt, INK)),
        ("vwLast.bmp", glyph_pair(last, INK)),
    ]

# ================================================================ lettering

# Stroke letters on a grid 4 wide and 6 tall (y down).


def arc(cx, cy, rx, ry, a0, a1, n=10):
    return [(cx + rx * math.cos(math.radians(a0 + (a1 - a0) * k / n)),
             cy + ry * math.sin(math.radians(a0 + (a1 - a0) * k / n))) for k in range(n + 1)]


LETTERS = {
    "Q": [arc(2, 3, 2, 3, 0, 360, 24), [(2.6, 4.4), (4.3, 6.4)]],
    "U": [[(0, 0), (0, 4)] + arc(2, 4, 2, 2, 180, 0, 8)[::-1][::-1] + [(4, 0)]],
    "I": [[(2, 0), (2, 6)]],
    "L": [[(0.5, 0), (0.5, 6), (4, 6)]],
    "O": [arc(2, 3, 2, 3, 0, 360, 24)],
    "N": [[(0, 6), (0, 0), (4, 6), (4, 0)]],
    "P": [[(0, 6), (0, 0), (2.5, 0)] + arc(2.5, 1.6, 1.6, 1.6, -90, 90, 8) + [(0, 3.2)]],
    "H": [[(0, 0), (0, 6)], [(4, 0), (4, 6)], [(0, 3), (4, 3)]],
    "T": [[(0, 0), (4, 0)], [(2, 0), (2, 6)]],
    "A": [[(0, 6), (2, 0), (4, 6)], [(0.8, 4), (3.2, 4)]],
    "B": [[(0, 6), (0, 0), (2.4, 0)] + arc(2.4, 1.45, 1.45, 1.45, -90, 90, 8) + [(0, 2.9)],
          [(0, 2.9), (2.6, 2.9)] + arc(2.6, 4.45, 1.55, 1.55, -90, 90, 8) + [(0, 6)]],
    "M": [[(0, 6), (0, 0), (2, 4), (4, 0), (4, 6)]],
    " ": [],
    # Katakana of the Japanese subtitle.
    "フ": [[(0.3, 1), (4, 1), (3.6, 3), (2.6, 4.7), (1, 6)]],
    "ォ": [[(0.6, 2.6), (3.8, 2.6)], [(2.6, 1.6), (2.6, 6), (2.0, 5.7)], [(2.4, 3.2), (0.6, 5.4)]],
    "ト": [[(1.5, 0), (1.5, 6)], [(1.5, 2.4), (3.8, 3.6)]],
    "ア": [[(0.3, 0.9), (4, 0.9), (3.4, 2.2), (2.6, 3)], [(2.1, 2.2), (2.1, 3.8), (1.4, 5.2),
                                                       (0.4, 6)]],
    "ル": [[(1.3, 0.8), (1.3, 3.6), (0.3, 6)], [(2.6, 0.6), (2.6, 5.9), (4.1, 4.6)]],
    "バ": [[(1.4, 1.6), (0.2, 5.6)], [(2.7, 1.6), (4, 5.6)], [(3.4, -0.3), (3.7, 0.7)],
          [(4.2, -0.5), (4.5, 0.5)]],
    "ム": [[(1.9, 0.4), (0.5, 5.4), (4, 5.0)], [(3.0, 3.4), (4.2, 6)]],
}


def lettering(text, x, y, scale, width, gap=1.6):
    """The strokes of the text from (x, y), letters `scale` pixels a grid
    unit; returns the shape and the right end."""
    parts = []
    for ch in text:
        for stroke in LETTERS[ch]:
            pts = [(x + px * scale, y + py * scale) for px, py in stroke]
            parts.append(polyline(pts, width))
        x += (4 + gap) * scale if ch != " " else 3 * scale
    return union(*parts) if parts else None, x

# ================================================================ splash

W, H = 430, 210
CLIP_X, CLIP_Y, CLIP_W, CLIP_H = 6, 96, 242, 95
NAME_X, NAME_Y, NAME_S = 22, 112, 5.0


def photo(c, cx, cy, w, h, angle, tint):
    """A white-bordered photo turned by the angle (degrees) about its centre."""
    a = math.radians(angle)
    ca, sa = math.cos(a), math.sin(a)

    def pts(hw, hh):
        return [(cx + x * ca - y * sa, cy + x * sa + y * ca)
                for x, y in ((-hw, -hh), (hw, -hh), (hw, hh), (-hw, hh))]
    outer = polygon(pts(w / 2, h / 2))
    c.shadow(outer, 8, "#06152e", 0.45)
    c.fill(outer, "#fbfcfe")
    inner = polygon(pts(w / 2 - 5, h / 2 - 5))
    c.fill(inner, vgrad(cy - h / 2, cy + h / 2, "#d9e9fb", tint))
    # hills and a sun inside the photo, in its own turned frame
    sun = circle(cx + (w * 0.2) * ca - (-h * 0.15) * sa, cy + (w * 0.2) * sa + (-h * 0.15) * ca,
                 h * 0.11)
    c.fill(sun & inner, "#ffd36a")
    hill = polygon(pts(w / 2 - 5, h / 2 - 5)[2:] + [
        (cx + (-w / 2 + 5) * ca - (h * 0.05) * sa, cy + (-w / 2 + 5) * sa + (h * 0.05) * ca),
        (cx + (-w * 0.1) * ca - (-h * 0.12) * sa, cy + (-w * 0.1) * sa + (-h * 0.12) * ca),
        (cx + (w / 2 - 5) * ca - (h * 0.12) * sa, cy + (w / 2 - 5) * sa + (h * 0.12) * ca)])
    c.fill(hill & inner, "#3f8f5a")


def splash(subtitle):
    c = Canvas(W, H)
    c.fill(box(0, 0, W, H), vgrad(0, H, "#0d2a55", "#2a6fc9"))
    # a soft glow behind the photos
    c.shadow(circle(330, 100, 40), 110, "#6fb0ff", 0.35)
    photo(c, 300, 118, 120, 88, -9, "#9cc6f2")
    photo(c, 352, 96, 120, 88, 7, "#b9d8f7")
    # the shutter mark (the hot spot that plays the clip again)
    c.fill(circle(65, 78, 17), "#ffffff", 0.15)
    c.fill(circle(65, 78, 15).band(2.2), LIGHT)
    for k in range(6):
        a = math.radians(60 * k)
        c.fill(segment(65 + 5 * math.cos(a), 78 + 5 * math.sin(a),
                       65 + 13 * math.cos(a + 1.0), 78 + 13 * math.sin(a + 1.0), 1.8), LIGHT)
    # the name and the subtitle, inside the clip's area
    name, _ = lettering("QUILLON", NAME_X, NAME_Y, NAME_S, 3.2)
    c.fill(name, LIGHT)
    sub, _ = lettering(subtitle, NAME_X + 2, 194.5, 1.5, 1.3, 1.9)
    c.fill(sub, ACC_L)
    c.fill(segment(NAME_X, 152, 232, 152, 1.2), ACC_L, 0.8)
    return c


def clip_frames(base):
    """Frame 1 and the last frame are the picture itself; between them a
    light band sweeps over the name."""
    frames = []
    n = 10
    for k in range(n):
        f = base.crop(CLIP_X, CLIP_Y, CLIP_W, CLIP_H)
        if 0 < k < n - 1:
            centre = -30 + (CLIP_W + 60) * (k / (n - 1.0))
            for j in range(CLIP_H):
                for i in range(CLIP_W):
                    d = abs((i - centre) + (j - CLIP_H / 2) * 0.45)
                    if d < 26:
                        t = (1 - d / 26.0) ** 2 * 0.55
                        f.px[j][i] = mix(f.px[j][i], rgb("#ffffff"), t)
        frames.append(f)
    return frames


def bmp_file(c):
    data = c.bytes_bgr_bottom_up()
    header = struct.pack("<2sIHHI", b"BM", 14 + 40 + len(data), 0, 0, 14 + 40)
    info = struct.pack("<IiiHHIIiiII", 40, c.w, c.h, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    return header + info + data


def chunk(tag, data):
    pad = b"\0" if len(data) % 2 else b""
    return tag + struct.pack("<I", len(data)) + data + pad


def lst(kind, *chunks):
    body = kind + b"".join(chunks)
    return b"LIST" + struct.pack("<I", len(body)) + body


def avi(frames, fps=10):
    """An uncompressed 24-bit AVI clip without sound."""
    w, h = frames[0].w, frames[0].h
    images = [f.bytes_bgr_bottom_up() for f in frames]
    size = len(images[0])
    avih = struct.pack("<IIIIIIIIII4I", 1000000 // fps, size * fps, 0, 0x10, len(frames), 0, 1,
                       size, w, h, 0, 0, 0, 0)
    strh = struct.pack("<4s4sIHHIIIIIIIIhhhh", b"vids", b"DIB ", 0, 0, 0, 0, 1, fps, 0,
                       len(frames), size, 0xFFFFFFFF, 0, 0, 0, w, h)
    strf = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, size, 0, 0, 0, 0)
    hdrl = lst(b"hdrl", chunk(b"avih", avih), lst(b"strl", chunk(b"strh", strh),
                                                  chunk(b"strf", strf)))
    movi_chunks = [chunk(b"00db", img) for img in images]
    movi = lst(b"movi", *movi_chunks)
    index = b""
    offset = 4
    for c in movi_chunks:
        index += struct.pack("<4sIII", b"00db", 0x10, offset, size)
        offset += len(c)
    body = b"AVI " + hdrl + movi + chunk(b"idx1", index)
    return b"RIFF" + struct.pack("<I", len(body)) + body


def main():
    for name, pic in glyphs():
        pic.save_bmp(os.path.join(RES, name))
        print("%-14s %3d x %3d" % (name, pic.w, pic.h))
    english = splash("PHOTO ALBUM")
    japanese = splash("フォトアルバム")
    with open(os.path.join(DATA, "qln10_e.dat"), "wb") as f:
        f.write(bmp_file(english))
    with open(os.path.join(DATA, "qln10_j.dat"), "wb") as f:
        f.write(bmp_file(japanese))
    with open(os.path.join(DATA, "qln10_m.dat"), "wb") as f:
        f.write(avi(clip_frames(english)))
    print("qln10_e.dat qln10_j.dat %d x %d, qln10_m.dat %d x %d" % (W, H, CLIP_W, CLIP_H))


if __name__ == "__main__":
    main()
