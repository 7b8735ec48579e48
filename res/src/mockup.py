"""A mock-up of the main window (left panel and a few thumbnail cells) to judge the
pictures together; written as PNG next to the previews, never shipped."""

import os
import subprocess

from raster import Canvas, box, circle, polygon, vgrad

CONVERT = "/usr/bin/convert"
FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"

IMPORT_CAPTIONS = ["Album", "Image", "Capture"]
EXPORT_CAPTIONS = ["Album", "Image", "E-mail", "Multi Image", "HTML Album", "Movie",
                   "Change Format", "Title Image"]
HIGHLIGHT = "#3399ff"


def fake_photo(k):
    """A few stand-in thumbnails of different colours and shapes."""
    skies = [("#9cc8f5", "#e8f3ff"), ("#f2b98a", "#fde8cf"), ("#a8d5c9", "#e9f7f2"),
             ("#c6b5e8", "#f1ebfb"), ("#8fb3d9", "#dbe9f6"), ("#f0d38f", "#fbf1d5")]
    w, h = (100, 75) if k % 4 != 3 else (56, 75)
    c = Canvas(w, h)
    top, bottom = skies[k % len(skies)]
    c.fill(box(0, 0, w, h), vgrad(0, h, top, bottom))
    c.fill(circle(w * (0.25 + 0.1 * k % 0.5), h * 0.3, 8), "#fff6d8")
    c.fill(polygon([(0, h), (0, h * 0.6), (w * 0.4, h * 0.35), (w * 0.8, h)]), "#5b7f6a")
    c.fill(polygon([(w * 0.3, h), (w * 0.7, h * 0.5), (w, h * 0.7), (w, h)]), "#3f634f")
    return c


def make(pics, outdir):
    for page in (0, 1):
        window(pics, page, os.path.join(outdir, "mockup_%s.png" % ("import", "export")[page]))
    zoom_icons(pics, os.path.join(outdir, "icons_x4.png"))


def window(pics, page, path, W=606, H=420):
    c = Canvas(W, H)
    tab = pics["ilPage.bmp"].crop(150 * page, 0, 150, 240)
    c.paste(tab, 0, 0)
    right = pics["imgPageR.bmp"]
    c.paste(right.scaled(11, H - 240 - 11), 139, 240)
    c.paste(pics["imgPageU.bmp"], 0, H - 11)
    icons = pics["ilImp.bmp" if page == 0 else "ilExp.bmp"]
    captions = IMPORT_CAPTIONS if page == 0 else EXPORT_CAPTIONS
    texts = []
    hover = 1
    for n in range(len(captions)):
        x = (n % 2) * 75 + 22
        y = (n // 2) * 75 + 90
        if n == hover:
            x, y = x - 1, y - 1
            bx, by = x + 1 - 20, y + 1 - 5
            c.fill(box(bx, by + 69, bx + 70, by + 70), "#a0a0a0")
            c.fill(box(bx + 69, by, bx + 70, by + 70), "#a0a0a0")
            c.fill(box(bx, by, bx + 70, by + 1), "#f0f0f0")
            c.fill(box(bx, by, bx + 1, by + 70), "#f0f0f0")
        c.paste(icons.crop(32 * n, 0, 32, 32), x, y)
        texts.append((x + 16, y + 36, captions[n], "#000000", True))
    texts.append((4 + 34, 38, "Import", "#000000", True))
    texts.append((77 + 35, 38, "Export", "#000000", True))
    # thumbnail cells
    back = pics["imgBack.bmp"]
    for k in range(6):
        col, row = k % 3, k // 3
        px, py = 150 + col * 118 + 3, row * 108 + 3
        selected = k == 4
        cell = Canvas(115, 105, bg=HIGHLIGHT if selected else "#ffffff")
        thumb = fake_photo(k)
        if not selected:
            cell.paste(back.scaled(thumb.w, thumb.h), 10, 10)
        cell.paste(thumb, 5, 5)
        c.paste(cell, px, py)
        texts.append((px + 10, py + 87, "%03d" % (k + 1),
                      "#ffffff" if selected else "#000000", False))
    ppm = path + ".ppm"
    c.save_ppm(ppm)
    cmd = [CONVERT, ppm, "-font", FONT, "-pointsize", "9"]
    for x, y, text, colour, centred in texts:
        if centred:
            cmd += ["-gravity", "North", "-fill", colour, "-annotate",
                    "%+d%+d" % (x - W // 2, y), text]
        else:
            cmd += ["-gravity", "NorthWest", "-fill", colour, "-annotate",
                    "%+d%+d" % (x, y), text]
    cmd += ["-gravity", "NorthWest", "-filter", "point", "-resize", "200%", path]
    subprocess.run(cmd, check=True)
    os.remove(ppm)


def zoom_icons(pics, path):
    rows = [pics["ilImp.bmp"], pics["ilExp.bmp"]]
    c = Canvas(max(r.w for r in rows) + 8, 32 * 2 + 12, bg="#ffffff")
    c.paste(rows[0], 4, 4)
    c.paste(rows[1], 4, 40)
    ppm = path + ".ppm"
    c.save_ppm(ppm)
    subprocess.run([CONVERT, ppm, "-filter", "point", "-resize", "400%", path], check=True)
    os.remove(ppm)
