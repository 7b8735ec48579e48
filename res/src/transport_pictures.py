"""The skin of the transport window (frmAvCtl): its oval body, the close
button pictures and one image-list strip of five states per button.

States, left to right in every strip: 0 normal, 1 pressed, 2 lit (the deck is
in this button's mode), 3 lit and pressed, 4 disabled. Each picture is the
button's rectangle of the skin, drawn over the body, so the images join the
background without a seam. Called by make_pictures.py.
"""

import math

from raster import Canvas, Shape, box, circle, polygon, vgrad, rgb, mix

W, H = 312, 203

BODY_TOP = "#46586f"
BODY_BOTTOM = "#1b2431"
RIM = "#9fb3cc"
OUTSIDE = "#000000"
LCD = "#061820"
LCD_EDGE = "#5d7894"
FACE_TOP = "#6b7f99"
FACE_BOTTOM = "#2e3a49"
FACE_EDGE = "#111820"
INK = "#eef3fa"
LAMP = "#ffb020"
LAMP_GLOW = "#ffd77a"
DIM_TOP = "#47525f"
DIM_BOTTOM = "#343d48"
DIM_INK = "#76808c"

# Component rectangles (left, top, width, height) and ellipse semi-axes.
BUTTONS = {
    "Rev": (16, 74, 31, 25), "Play": (51, 71, 53, 29), "FF": (108, 74, 31, 25),
    "RSlow": (37, 110, 31, 25), "Pause": (73, 107, 53, 29), "FSlow": (129, 110, 31, 25),
    "RFrame": (73, 146, 31, 25), "Stop": (108, 143, 53, 29), "FFrame": (165, 146, 31, 25),
}
CPT = (175, 62, 53, 60)
AUTO = (229, 62, 50, 60)
CLOSE = (239, 33, 31, 25)
COUNTER = (92, 20, 198, 49)


def ellipse(cx, cy, a, b):
    """Signed distance (first order) to an axis-aligned ellipse."""
    def fn(x, y):
        dx, dy = x - cx, y - cy
        k = math.sqrt((dx / a) ** 2 + (dy / b) ** 2)
        if k < 1e-9:
            return -min(a, b)
        g = math.sqrt((dx / (a * a)) ** 2 + (dy / (b * b)) ** 2) / k
        return (k - 1.0) / g
    return Shape(fn, (cx - a, cy - b, cx + a, cy + b))


def body():
    c = Canvas(W, H, OUTSIDE)
    oval = ellipse(W / 2.0, H / 2.0, W / 2.0, H / 2.0)
    c.fill(oval, vgrad(0, H, BODY_TOP, BODY_BOTTOM))
    c.stroke(oval, 3, RIM, alpha=0.55)
    c.stroke(oval.grow(-3), 1, "#0d131b", alpha=0.6)
    # The time code window; the counter label writes on it.
    x0, y0, x1, y1 = COUNTER
    panel = box(x0, y0, x1, y1, 5)
    c.fill(panel.grow(1), "#0a0f16")
    c.fill(panel, LCD)
    c.stroke(panel, 1, LCD_EDGE)
    # Wells under the buttons.
    for (x, y, w, h) in BUTTONS.values():
        a, b = (25, 13) if w == 53 else (14, 11)
        c.fill(ellipse(x + w / 2.0, y + h / 2.0 + 1, a + 2, b + 2), "#121922", alpha=0.8)
    c.fill(ellipse(228.5, 96, 52, 27), "#121922", alpha=0.8)
    c.fill(ellipse(254.5, 46, 16, 13), "#121922", alpha=0.8)
    return c


def tri(cx, cy, size, right=True, hollow=False):
    s = size
    if right:
        pts = [(cx - s * 0.55, cy - s), (cx + s * 0.85, cy), (cx - s * 0.55, cy + s)]
    else:
        pts = [(cx + s * 0.55, cy - s), (cx - s * 0.85, cy), (cx + s * 0.55, cy + s)]
    shape = polygon(pts)
    if hollow:
        return shape.band(1.4)
    return shape


def symbol(name, cx, cy):
    if name == "Play":
        return tri(cx, cy, 6.5)
    if name == "Pause":
        return box(cx - 5, cy - 6, cx - 1.5, cy + 6) | box(cx + 1.5, cy - 6, cx + 5, cy + 6)
    if name == "Stop":
        return box(cx - 5.5, cy - 5.5, cx + 5.5, cy + 5.5, 1)
    if name == "FF":
        return tri(cx - 3.5, cy, 4.5) | tri(cx + 3.5, cy, 4.5)
    if name == "Rev":
        return tri(cx - 3.5, cy, 4.5, False) | tri(cx + 3.5, cy, 4.5, False)
    if name == "FSlow":
        return tri(cx + 1, cy, 5, hollow=True) | box(cx - 6, cy - 4.5, cx - 4, cy + 4.5)
    if name == "RSlow":
        return tri(cx - 1, cy, 5, False, hollow=True) | box(cx + 4, cy - 4.5, cx + 6, cy + 4.5)
    if name == "FFrame":
        return tri(cx - 1.5, cy, 4.5) | box(cx + 3.5, cy - 5, cx + 5.5, cy + 5)
    if name == "RFrame":
        return tri(cx + 1.5, cy, 4.5, False) | box(cx - 5.5, cy - 5, cx - 3.5, cy + 5)
    if name == "Cpt":
        cam = box(cx - 9, cy - 5, cx + 9, cy + 8, 2) | box(cx - 4, cy - 8, cx + 3, cy - 4, 1)
        return cam - circle(cx, cy + 1.5, 4.2) | circle(cx, cy + 1.5, 2.2)
    if name == "Auto":
        front = box(cx - 6, cy - 4, cx + 10, cy + 8, 1.5)
        back = box(cx - 10, cy - 8, cx + 6, cy + 4, 1.5).band(1.6)
        return (back - front.grow(1.5)) | front - circle(cx + 2, cy + 2, 3.2) | circle(cx + 2, cy + 2, 1.6)
    raise ValueError(name)


def draw_button(c, face, name, cx, cy, state):
    pressed = state in (1, 3)
    lit = state in (2, 3)
    disabled = state == 4
    top, bottom = (DIM_TOP, DIM_BOTTOM) if disabled else (FACE_TOP, FACE_BOTTOM)
    x0, y0, x1, y1 = face.bbox
    if pressed:
        top, bottom = bottom, mix(rgb(top), rgb(bottom), 0.5)
        top = "#%02x%02x%02x" % tuple(int(v) for v in rgb(top))
        bottom = "#%02x%02x%02x" % tuple(int(v) for v in bottom)
    if lit:
        c.fill(face.grow(1.5), LAMP_GLOW, alpha=0.75)
    c.fill(face, vgrad(y0, y1, top, bottom))
    c.stroke(face, 1, FACE_EDGE, alpha=0.9)
    if not pressed and not disabled:
        c.stroke(face.grow(-1), 1, "#ffffff", alpha=0.18)
    d = 1 if pressed else 0
    ink = DIM_INK if disabled else (LAMP if lit else INK)
    c.fill(symbol(name, cx + d, cy + d), ink)


def button_strip(background, name, rect, a, b, centre):
    x, y, w, h = rect
    cx, cy = centre
    pics = []
    for state in range(5):
        c = Canvas(w, h, ox=x, oy=y)
        c.paste(background.crop(x, y, w, h), 0, 0)
        draw_button(c, ellipse(cx, cy, a, b), name, cx, cy, state)
        pics.append(c)
    return pics


def capture_strips(background):
    """Capture and Automatic Capture: the halves of one 100 x 50 ellipse."""
    cx, cy = 228.5, 95.0
    out = []
    for name, rect, sx in (("Cpt", CPT, cx - 24), ("Auto", AUTO, cx + 24)):
        x, y, w, h = rect
        pics = []
        half = box(x, y, x + w, y + h)
        for state in range(5):
            c = Canvas(w, h, ox=x, oy=y)
            c.paste(background.crop(x, y, w, h), 0, 0)
            face = ellipse(cx, cy, 50, 25) & half
            face.bbox = (x, cy - 25, x + w, cy + 25)
            draw_button(c, face, name, sx, cy, state)
            pics.append(c)
        out.append(pics)
    return out


def close_picture(background, pressed):
    x, y, w, h = CLOSE
    cx, cy = x + w / 2.0, y + h / 2.0
    c = Canvas(w, h, ox=x, oy=y)
    c.paste(background.crop(x, y, w, h), 0, 0)
    face = ellipse(cx, cy, 14, 11)
    top, bottom = ("#7a2a2a", "#b04040") if pressed else ("#c85050", "#7a2424")
    c.fill(face, vgrad(cy - 11, cy + 11, top, bottom))
    c.stroke(face, 1, FACE_EDGE)
    d = 1 if pressed else 0
    from raster import segment
    c.fill(segment(cx - 4 + d, cy - 4 + d, cx + 4 + d, cy + 4 + d, 2.2) |
           segment(cx - 4 + d, cy + 4 + d, cx + 4 + d, cy - 4 + d, 2.2), INK)
    return c


def pictures():
    from raster import strip
    bg = body()
    made = [("imgMain.bmp", bg)]
    lists = {"Play": "ilPlay", "Pause": "ilPause", "Stop": "ilStop", "Rev": "ilRev",
             "FF": "ilFF", "RSlow": "ilRSlow", "FSlow": "ilFSlow", "RFrame": "ilRFrame",
             "FFrame": "ilFFrame"}
    for name, rect in BUTTONS.items():
        x, y, w, h = rect
        a, b = (25, 13) if w == 53 else (14, 11)
        pics = button_strip(bg, name, rect, a, b, (x + w // 2, y + h // 2))
        made.append((lists[name] + ".bmp", strip(pics)))
    cpt, auto = capture_strips(bg)
    made.append(("ilCpt.bmp", strip(cpt)))
    made.append(("ilAuto.bmp", strip(auto)))
    made.append(("imgCloseU.bmp", close_picture(bg, False)))
    made.append(("imgCloseD.bmp", close_picture(bg, True)))
    return made


def mockup(made, states=None):
    """The window as the user sees it: body, buttons in the given states
    (default all normal), close picture; outside the oval black."""
    pics = dict(made)
    c = Canvas(W, H)
    c.paste(pics["imgMain.bmp"], 0, 0)
    states = states or {}
    for name, rect in list(BUTTONS.items()) + [("Cpt", CPT), ("Auto", AUTO)]:
        x, y, w, h = rect
        key = "il" + name + ".bmp"
        s = states.get(name, 0)
        c.paste(pics[key].crop(s * w, 0, w, h), x, y)
    c.paste(pics["imgCloseU.bmp"], CLOSE[0], CLOSE[1])
    return c
