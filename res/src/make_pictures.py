#!/usr/bin/env python3
"""Redraws every picture of the album program's main window into res/.

    python3 res/src/make_pictures.py            # writes the BMP files into res/
    python3 res/src/make_pictures.py --preview DIR
                                                # also writes PNG previews and a
                                                # mock-up of the window into DIR
                                                # (needs /usr/bin/convert)

The output is the same on every run (no randomness, no dates).
"""

import math
import os
import subprocess
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from raster import (Canvas, box, circle, polygon, polyline, segment, strip,  # noqa: E402
                    vgrad, hgrad, union, rgb, mix, halfplane_y)

import transport_pictures  # noqa: E402

RES = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CONVERT = "/usr/bin/convert"

# One accent family (blue) and neutrals.
INK = "#1b4a8a"      # icon outlines
ACC = "#2f7fe0"      # accent
ACC_D = "#2264bd"    # accent, shaded side
ACC_L = "#74adf0"    # accent, lit side
TINT = "#cfe2fa"     # light fill
PALE = "#edf4fe"     # lightest fill
EDGE = "#a9c2e4"     # panel and tab outlines
WHITE = "#ffffff"

# Panel geometry (pixels of the 150-wide left panel).
PANEL_W = 150
TAB_H = 240          # height of the page-tab picture
STRIP_H = 60         # the tab strip: clicks at y <= 60 switch pages
CARD_R = 147         # right edge of the white page card (2-px outline in 145..146)
SHADE = 3            # soft shade right of and below the card
EDGE_W = 11          # width of the right edge picture, height of the bottom edge picture
CORNER = 7           # radius of the card's lower right corner

# ================================================================ icons


def badge(c, kind):
    """A round accent badge in the lower right corner of an icon."""
    cx, cy, r = 24.0, 24.0, 7.0
    c.fill(circle(cx, cy, r + 2), WHITE)
    c.fill(circle(cx, cy, r), vgrad(cy - r, cy + r, ACC_L, ACC_D))
    if kind == "in":        # arrow into the object: opening
        c.fill(segment(24, 19.5, 24, 28, 2), WHITE)
        c.fill(polyline([(20.5, 24.5), (24, 28), (27.5, 24.5)], 2), WHITE)
    elif kind == "out":     # arrow out of the object: saving, sending
        c.fill(segment(24, 20, 24, 28.5, 2), WHITE)
        c.fill(polyline([(20.5, 23.5), (24, 20), (27.5, 23.5)], 2), WHITE)
    elif kind == "gear":
        teeth = []
        for k in range(8):
            a = k * math.pi / 4 + math.pi / 8
            teeth.append(segment(cx + math.cos(a) * 3.5, cy + math.sin(a) * 3.5,
                                 cx + math.cos(a) * 5.0, cy + math.sin(a) * 5.0, 2.4))
        c.fill(union(circle(cx, cy, 4.2), *teeth), WHITE)
        c.fill(circle(cx, cy, 1.8), ACC_D)


def landscape(c, x0, y0, x1, y1):
    """Sky, sun and two hills inside the box (the picture motif)."""
    w, h = x1 - x0, y1 - y0
    c.fill(box(x0, y0, x1, y1), vgrad(y0, y1, PALE, TINT))
    c.fill(circle(x0 + w * 0.70, y0 + h * 0.30, max(1.6, h * 0.16)), ACC_L)
    back = polygon([(x0, y1), (x0, y0 + h * 0.62), (x0 + w * 0.28, y0 + h * 0.30),
                    (x0 + w * 0.62, y1)])
    front = polygon([(x0 + w * 0.22, y1), (x0 + w * 0.58, y0 + h * 0.50),
                     (x0 + w * 0.80, y0 + h * 0.70), (x1, y0 + h * 0.58), (x1, y1)])
    c.fill(back & box(x0, y0, x1, y1), ACC_L)
    c.fill(front & box(x0, y0, x1, y1), vgrad(y0 + h * 0.5, y1, ACC, ACC_D))


def photo(c, x0, y0, x1, y1):
    """A print: white frame with 2-px outline and the landscape inside."""
    c.fill(box(x0, y0, x1, y1, 2), WHITE)
    landscape(c, x0 + 3, y0 + 3, x1 - 3, y1 - 3)
    c.stroke(box(x0, y0, x1, y1, 2), 2, INK)


def icon_album(kind):
    c = Canvas(32, 32)
    cover = box(6, 3, 27, 29, (2, 3, 3, 2))
    c.fill(cover, vgrad(3, 29, ACC_L, ACC_D))
    c.fill(box(6, 3, 11, 29, (2, 0, 0, 2)), vgrad(3, 29, ACC, ACC_D))
    c.stroke(cover, 2, INK)
    c.fill(box(10, 3, 12, 29), INK)                     # spine fold
    c.fill(box(14, 8, 24, 17, 1), WHITE)                # picture on the cover
    landscape(c, 15, 9, 23, 16)
    badge(c, kind)
    return c


def icon_image(kind):
    c = Canvas(32, 32)
    c.fill(box(7, 3, 29, 21, 2), TINT)                  # a second print behind
    c.stroke(box(7, 3, 29, 21, 2), 2, INK)
    photo(c, 3, 8, 25, 27)
    badge(c, kind)
    return c


def icon_capture():
    c = Canvas(32, 32)
    body = box(2, 10, 22, 26, 3)
    c.fill(box(5, 5, 13, 11, (2, 2, 0, 0)), vgrad(5, 11, ACC_L, ACC))  # viewfinder
    c.stroke(box(5, 5, 13, 11, (2, 2, 0, 0)), 2, INK)
    c.fill(body, vgrad(10, 26, ACC_L, ACC_D))
    c.stroke(body, 2, INK)
    lens = polygon([(21, 15), (30, 10), (30, 26), (21, 21)])
    c.fill(lens, vgrad(10, 26, TINT, ACC_L))
    c.stroke(lens, 2, INK)
    c.fill(circle(11, 18, 5), vgrad(13, 23, WHITE, TINT))
    c.fill(circle(11, 18, 2.2), ACC_D)
    c.fill(circle(10.2, 17.2, 0.8), WHITE)
    c.stroke(circle(11, 18, 5), 2, INK)
    return c


def icon_mail():
    c = Canvas(32, 32)
    env = box(2, 7, 30, 26, 2)
    c.fill(env, vgrad(7, 26, WHITE, TINT))
    c.fill(polygon([(3, 25), (13.5, 16), (18.5, 16), (29, 25)]), vgrad(16, 26, TINT, ACC_L))
    c.fill(polygon([(3, 8), (16, 18.5), (29, 8)]), vgrad(8, 18, PALE, TINT))
    c.fill(polyline([(3.5, 9), (16, 19), (28.5, 9)], 2), INK)
    c.stroke(env, 2, INK)
    badge(c, "out")
    return c


def icon_multi():
    c = Canvas(32, 32)
    sheet = box(5, 2, 27, 30, 2)
    c.fill(sheet, vgrad(2, 30, WHITE, PALE))
    c.stroke(sheet, 2, INK)
    for x in (9, 17):
        for y in (6, 15):
            landscape(c, x, y, x + 6, y + 7)
    c.fill(box(9, 25, 23, 26), ACC_L)
    return c


def icon_html():
    c = Canvas(32, 32)
    win = box(2, 4, 30, 28, 2)
    c.fill(win, WHITE)
    c.fill(box(2, 4, 30, 11, (2, 2, 0, 0)), vgrad(4, 11, ACC_L, ACC))
    c.fill(box(2, 10, 30, 12), INK)
    for x in (6.5, 10.5, 14.5):
        c.fill(circle(x, 7.5, 1.3), WHITE)
    landscape(c, 6, 15, 17, 24)
    for y in (15, 19):
        c.fill(box(19, y, 27, y + 2), TINT)
    c.fill(box(19, 23, 24, 25), TINT)
    c.stroke(win, 2, INK)
    return c


def icon_movie():
    c = Canvas(32, 32)
    film = box(2, 5, 30, 27, 2)
    c.fill(film, vgrad(5, 27, ACC, ACC_D))
    for x in range(5, 29, 5):
        c.fill(box(x, 7, x + 2, 9), WHITE)
        c.fill(box(x, 23, x + 2, 25), WHITE)
    frame = box(5, 11, 27, 21, 1)
    c.fill(frame, vgrad(11, 21, PALE, TINT))
    c.fill(polygon([(13.5, 12.5), (20.5, 16), (13.5, 19.5)]), INK)
    c.stroke(film, 2, INK)
    return c


def icon_format():
    c = Canvas(32, 32)
    photo(c, 3, 4, 27, 24)
    badge(c, "gear")
    return c


def icon_title_card():
    c = Canvas(32, 32)
    card = polygon([(6, 2), (21, 2), (27, 8), (27, 30), (6, 30)])
    c.fill(card, vgrad(2, 30, ACC_L, ACC_D))
    for x in (10, 13, 16, 19):
        c.fill(box(x, 4, x + 2, 9), vgrad(4, 9, PALE, TINT))
    c.fill(box(9, 12, 24, 27, 1), WHITE)
    landscape(c, 10, 13, 23, 22)
    c.fill(box(11, 23.5, 22, 25.5), ACC)                # the title line
    c.stroke(card, 2, INK)
    return c


def import_icons():
    return [icon_album("in"), icon_image("in"), icon_capture()]


def export_icons():
    return [icon_album("out"), icon_image("out"), icon_mail(), icon_multi(), icon_html(),
            icon_movie(), icon_format(), icon_title_card()]


# ================================================================ panel


def card_shape(bottom=None):
    """The white page card in panel coordinates; open downwards unless `bottom` is given."""
    if bottom is None:
        return box(-20, STRIP_H - 2, CARD_R, 100000)
    return box(-20, STRIP_H - 2, CARD_R, bottom, (0, 0, CORNER, 0))


def draw_card(c, bottom=None):
    card = card_shape(bottom)
    c.shadow(card, SHADE + 0.5, "#8ea6c6", 0.45)
    c.fill(card, WHITE)
    c.stroke(card, 2, EDGE)


TAB_TOP_ON = 28
TAB_TOP_OFF = 32
TABS = ((2, 74), (77, CARD_R))   # Import tab, Export tab (x edges)


def page_tab_picture(current):
    """150 x 240: the tab strip with the `current` tab (0 Import, 1 Export) in front."""
    c = Canvas(PANEL_W, TAB_H)
    # Backdrop of the strip: a soft accent band fading into a pale tint.
    c.fill(box(0, 0, PANEL_W, STRIP_H), vgrad(0, STRIP_H, "#5d9be6", "#dfeafa"))
    c.fill(box(0, 0, PANEL_W, 3), "#3f86dc")
    for cx, cy, r, a in ((18, 6, 9, 0.10), (44, 14, 5, 0.10), (120, 4, 12, 0.09),
                         (95, 16, 4, 0.10), (138, 20, 6, 0.08), (70, 2, 6, 0.08)):
        c.fill(circle(cx, cy, r), WHITE, alpha=a)
    above = halfplane_y(STRIP_H - 2)          # the strip, above the card's top outline
    x0, x1 = TABS[current]
    front = box(x0, TAB_TOP_ON, x1, STRIP_H + 20, (6, 6, 0, 0))
    c.shadow(front & above, 3.5, "#4f7fb9", 0.25)
    draw_card(c)
    # the other tab, behind: tinted, lower, closed by the card's outline
    bx0, bx1 = TABS[1 - current]
    back = box(bx0, TAB_TOP_OFF, bx1, STRIP_H, (6, 6, 0, 0))
    c.fill(back, vgrad(TAB_TOP_OFF, STRIP_H, "#f4f8fe", "#d6e4f6"))
    c.stroke(back, 2, EDGE)
    c.fill(box(bx0, STRIP_H - 2, bx1, STRIP_H), EDGE)
    # the current tab: white, open into the card, with an accent bar on top
    c.fill(front & halfplane_y(STRIP_H), WHITE)
    c.fill(front.band(2) & above, EDGE)
    c.fill(box(x0, TAB_TOP_ON, x1, TAB_TOP_ON + 4, (6, 6, 0, 0)), hgrad(x0, x1, ACC, ACC_L))
    return c


def page_right_picture():
    """11 x 16: the card's right edge below the tab picture (stretched downwards)."""
    c = Canvas(EDGE_W, 16, ox=PANEL_W - EDGE_W, oy=1000)
    draw_card(c)
    return c


def page_bottom_picture():
    """150 x 11: the card's bottom edge with its rounded corner (aligned to the bottom)."""
    oy = 1000
    c = Canvas(PANEL_W, EDGE_W, oy=oy)
    draw_card(c, bottom=oy + EDGE_W - SHADE - 1)
    return c


# ================================================================ thumbnails


def back_picture():
    """105 x 80, shown stretched to the thumbnail's size 5 pixels right of and below it:
    a soft shadow whose visible part is the band along the thumbnail's right and bottom."""
    w, h = 105, 80
    sx, sy = w / 100.0, h / 75.0          # picture pixels per screen pixel at 100 x 75
    c = Canvas(w, h)
    # In screen pixels the thumbnail covers (-5, -5)..(95, 70) of the back image.
    # The shade is the thumbnail's outline moved 1.5 down and right, blurred over 4.5.
    rect = box(1.5 * sx, 1.5 * sy, 96.5 * sx, 71.5 * sy, 3 * sx)
    c.shadow(rect, 4.5 * sx, "#6f85a3", 0.55, power=1.6)
    c.fill(rect, mix(rgb(WHITE), rgb("#6f85a3"), 0.55))
    return c


def sample_picture():
    """100 x 75 placeholder thumbnail."""
    c = Canvas(100, 75)
    landscape(c, 0, 0, 100, 75)
    return c


# ================================================================ spin arrows


OLIVE = (128, 128, 0)   # the glyphs' transparent colour (bottom-left pixel)


class Glyph16:
    """A small 16-colour glyph: black triangle rows on olive."""

    PALETTE = [(0, 0, 0), (128, 0, 0), (0, 128, 0), OLIVE, (0, 0, 128), (128, 0, 128),
               (0, 128, 128), (128, 128, 128), (192, 192, 192), (255, 0, 0), (0, 255, 0),
               (255, 255, 0), (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255)]

    def __init__(self, w, h, rows):
        self.w, self.h, self.rows = w, h, rows      # rows: palette indices, top row first

    def save_bmp(self, path):
        """4-bit uncompressed Windows bitmap with the standard 16-colour palette."""
        import struct
        stride = ((self.w * 4 + 31) // 32) * 4
        data = bytearray()
        for row in reversed(self.rows):
            line = bytearray(stride)
            for i, v in enumerate(row):
                line[i // 2] |= v << (4 if i % 2 == 0 else 0)
            data += line
        pal = b"".join(bytes((b, g, r, 0)) for r, g, b in self.PALETTE)
        off = 14 + 40 + len(pal)
        header = struct.pack("<2sIHHI", b"BM", off + len(data), 0, 0, off)
        info = struct.pack("<IiiHHIIiiII", 40, self.w, self.h, 1, 4, 0, len(data),
                           2835, 2835, 16, 16)
        with open(path, "wb") as f:
            f.write(header + info + pal + bytes(data))


def spin_glyph(up):
    """9 x 6: a centred black triangle of rows 1, 3, 5, 7 between one-pixel margins."""
    w, h, olive = 9, 6, 3
    rows = [[olive] * w for _ in range(h)]
    widths = [1, 3, 5, 7] if up else [7, 5, 3, 1]
    for k, n in enumerate(widths):
        start = (w - n) // 2
        for i in range(start, start + n):
            rows[1 + k][i] = 0
    return Glyph16(w, h, rows)


# ================================================================ output


def pictures():
    imp, exp = page_tab_picture(0), page_tab_picture(1)
    return [
        ("ilPage.bmp", strip([imp, exp])),
        ("ilImp.bmp", strip(import_icons())),
        ("ilExp.bmp", strip(export_icons())),
        ("imgTab.bmp", imp),
        ("imgPageU.bmp", page_bottom_picture()),
        ("imgPageR.bmp", page_right_picture()),
        ("imgBack.bmp", back_picture()),
        ("imgTabLeft.bmp", imp.crop(0, 0, PANEL_W, 75)),
        ("imgTabRight.bmp", exp.crop(0, 0, PANEL_W, 75)),
        ("imgSampte.bmp", sample_picture()),
        ("spinUp.bmp", spin_glyph(True)),
        ("spinDown.bmp", spin_glyph(False)),
    ] + transport_pictures.pictures()


def main(argv):
    preview = None
    if len(argv) >= 3 and argv[1] == "--preview":
        preview = argv[2]
    made = pictures()
    for name, pic in made:
        pic.save_bmp(os.path.join(RES, name))
        print("%-16s %4d x %3d" % (name, pic.w, pic.h))
    if preview:
        import mockup
        os.makedirs(preview, exist_ok=True)
        for name, pic in made:
            png = os.path.join(preview, name[:-4] + ".png")
            subprocess.run([CONVERT, os.path.join(RES, name), png], check=True)
        mockup.make(dict(made), preview)


if __name__ == "__main__":
    main(sys.argv)
