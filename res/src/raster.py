"""A small anti-aliased rasteriser for the main window's pictures.

Shapes are signed distance functions (negative inside) in pixel units; pixel
(i, j) covers the square [i, i+1) x [j, j+1) and is sampled at its centre, so a
shape whose edges lie on whole numbers gives crisp, pixel-snapped edges and a
2-pixel stroke on such an edge covers exactly two pixel rows.
"""

import math
import struct


def rgb(text):
    """'#rrggbb' -> (r, g, b) as floats 0..255."""
    text = text.lstrip("#")
    return tuple(float(int(text[i:i + 2], 16)) for i in (0, 2, 4))


def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


def clamp(v, lo=0.0, hi=1.0):
    return lo if v < lo else hi if v > hi else v


# ---------------------------------------------------------------- shapes


class Shape:
    """A distance function with a bounding box (x0, y0, x1, y1)."""

    def __init__(self, fn, bbox):
        self.fn = fn
        self.bbox = bbox

    def __call__(self, x, y):
        return self.fn(x, y)

    def __or__(self, other):
        return union(self, other)

    def __and__(self, other):
        a, b = self.bbox, other.bbox
        box_ = (max(a[0], b[0]), max(a[1], b[1]), min(a[2], b[2]), min(a[3], b[3]))
        return Shape(lambda x, y: max(self.fn(x, y), other.fn(x, y)), box_)

    def __sub__(self, other):
        return Shape(lambda x, y: max(self.fn(x, y), -other.fn(x, y)), self.bbox)

    def grow(self, r):
        b = self.bbox
        return Shape(lambda x, y: self.fn(x, y) - r, (b[0] - r, b[1] - r, b[2] + r, b[3] + r))

    def band(self, width, inside=True):
        """The outline of the shape: `width` pixels inside its edge (or centred on it)."""
        f = self.fn
        if inside:
            return Shape(lambda x, y: max(f(x, y), -f(x, y) - width), self.bbox)
        h = width / 2.0
        b = self.bbox
        return Shape(lambda x, y: abs(f(x, y)) - h, (b[0] - h, b[1] - h, b[2] + h, b[3] + h))


def union(*shapes):
    fns = [s.fn for s in shapes]
    box_ = (min(s.bbox[0] for s in shapes), min(s.bbox[1] for s in shapes),
            max(s.bbox[2] for s in shapes), max(s.bbox[3] for s in shapes))
    return Shape(lambda x, y: min(f(x, y) for f in fns), box_)


def box(x0, y0, x1, y1, r=0.0):
    """Rectangle with edges at x0, x1, y0, y1; r is one radius or (tl, tr, br, bl)."""
    radii = r if isinstance(r, tuple) else (r, r, r, r)
    cx, cy = (x0 + x1) / 2.0, (y0 + y1) / 2.0
    hx, hy = (x1 - x0) / 2.0, (y1 - y0) / 2.0

    def fn(x, y):
        px, py = x - cx, y - cy
        if py < 0:
            rr = radii[0] if px < 0 else radii[1]
        else:
            rr = radii[3] if px < 0 else radii[2]
        qx = abs(px) - hx + rr
        qy = abs(py) - hy + rr
        return min(max(qx, qy), 0.0) + math.hypot(max(qx, 0.0), max(qy, 0.0)) - rr

    return Shape(fn, (x0, y0, x1, y1))


def circle(cx, cy, r):
    return Shape(lambda x, y: math.hypot(x - cx, y - cy) - r, (cx - r, cy - r, cx + r, cy + r))


def segment(ax, ay, bx, by, width):
    """A line of the given width with round ends."""
    h = width / 2.0
    dx, dy = bx - ax, by - ay
    ll = dx * dx + dy * dy or 1e-9

    def fn(x, y):
        t = clamp(((x - ax) * dx + (y - ay) * dy) / ll)
        return math.hypot(x - ax - dx * t, y - ay - dy * t) - h

    return Shape(fn, (min(ax, bx) - h, min(ay, by) - h, max(ax, bx) + h, max(ay, by) + h))


def polyline(points, width):
    return union(*[segment(*points[i], *points[i + 1], width) for i in range(len(points) - 1)])


def polygon(points):
    pts = [(float(x), float(y)) for x, y in points]
    n = len(pts)

    def fn(x, y):
        d = (x - pts[0][0]) ** 2 + (y - pts[0][1]) ** 2
        s = 1.0
        j = n - 1
        for i in range(n):
            vix, viy = pts[i]
            vjx, vjy = pts[j]
            ex, ey = vjx - vix, vjy - viy
            wx, wy = x - vix, y - viy
            t = clamp((wx * ex + wy * ey) / (ex * ex + ey * ey))
            bx, by = wx - ex * t, wy - ey * t
            d = min(d, bx * bx + by * by)
            c1 = y >= viy
            c2 = y < vjy
            c3 = ex * wy > ey * wx
            if (c1 and c2 and c3) or not (c1 or c2 or c3):
                s = -s
            j = i
        return s * math.sqrt(d)

    xs = [p[0] for p in pts]
    ys = [p[1] for p in pts]
    return Shape(fn, (min(xs), min(ys), max(xs), max(ys)))


def halfplane_y(y0):
    """Everything at or above the line y = y0."""
    return Shape(lambda x, y: y - y0, (-1e4, -1e4, 1e4, y0))


# ---------------------------------------------------------------- paints


def vgrad(y0, y1, c0, c1):
    a, b = rgb(c0), rgb(c1)
    return lambda x, y: mix(a, b, clamp((y - y0) / float(y1 - y0)))


def hgrad(x0, x1, c0, c1):
    a, b = rgb(c0), rgb(c1)
    return lambda x, y: mix(a, b, clamp((x - x0) / float(x1 - x0)))


# ---------------------------------------------------------------- canvas


class Canvas:
    """width x height pixels; pixel (i, j) shows drawing coordinates (i + ox, j + oy)."""

    def __init__(self, width, height, bg="#ffffff", ox=0, oy=0):
        self.w, self.h, self.ox, self.oy = width, height, ox, oy
        c = rgb(bg)
        self.px = [[c for _ in range(width)] for _ in range(height)]

    def _span(self, shape, grow=1.0):
        x0, y0, x1, y1 = shape.bbox
        i0 = max(0, int(math.floor(x0 - grow - self.ox)))
        i1 = min(self.w, int(math.ceil(x1 + grow - self.ox)))
        j0 = max(0, int(math.floor(y0 - grow - self.oy)))
        j1 = min(self.h, int(math.ceil(y1 + grow - self.oy)))
        return i0, i1, j0, j1

    def fill(self, shape, paint, alpha=1.0):
        const = None if callable(paint) else (rgb(paint) if isinstance(paint, str) else paint)
        i0, i1, j0, j1 = self._span(shape)
        for j in range(j0, j1):
            y = j + self.oy + 0.5
            row = self.px[j]
            for i in range(i0, i1):
                x = i + self.ox + 0.5
                a = 0.5 - shape.fn(x, y)
                if a <= 0.0:
                    continue
                a = (1.0 if a > 1.0 else a) * alpha
                c = const if const is not None else paint(x, y)
                row[i] = c if a >= 1.0 else mix(row[i], c, a)

    def stroke(self, shape, width, paint, inside=True, alpha=1.0):
        self.fill(shape.band(width, inside), paint, alpha)

    def shadow(self, shape, spread, colour, strength, power=2.0):
        """A soft shade outside `shape` fading to nothing `spread` pixels away."""
        c = rgb(colour)
        i0, i1, j0, j1 = self._span(shape, spread + 1)
        for j in range(j0, j1):
            y = j + self.oy + 0.5
            row = self.px[j]
            for i in range(i0, i1):
                x = i + self.ox + 0.5
                d = shape.fn(x, y)
                if d >= spread:
                    continue
                t = clamp(1.0 - d / spread) if d > 0 else 1.0
                row[i] = mix(row[i], c, strength * t ** power)

    def paste(self, other, x, y):
        for j in range(other.h):
            if 0 <= y + j < self.h:
                for i in range(other.w):
                    if 0 <= x + i < self.w:
                        self.px[y + j][x + i] = other.px[j][i]

    def crop(self, x, y, w, h):
        out = Canvas(w, h)
        for j in range(h):
            out.px[j] = list(self.px[y + j][x:x + w])
        return out

    def scaled(self, w, h):
        """Area-averaged resize (used only for mock-ups and previews)."""
        out = Canvas(w, h)
        sx, sy = self.w / float(w), self.h / float(h)
        for j in range(h):
            for i in range(w):
                acc = [0.0, 0.0, 0.0]
                n = 0
                for yy in range(int(j * sy), max(int(j * sy) + 1, int((j + 1) * sy))):
                    for xx in range(int(i * sx), max(int(i * sx) + 1, int((i + 1) * sx))):
                        p = self.px[min(yy, self.h - 1)][min(xx, self.w - 1)]
                        acc[0] += p[0]
                        acc[1] += p[1]
                        acc[2] += p[2]
                        n += 1
                out.px[j][i] = (acc[0] / n, acc[1] / n, acc[2] / n)
        return out

    def bytes_bgr_bottom_up(self):
        pad = (4 - (self.w * 3) % 4) % 4
        out = bytearray()
        for j in range(self.h - 1, -1, -1):
            for r, g, b in self.px[j]:
                out += bytes((int(round(clamp(b, 0, 255))), int(round(clamp(g, 0, 255))),
                              int(round(clamp(r, 0, 255)))))
            out += b"\0" * pad
        return bytes(out)

    def save_bmp(self, path):
        """24-bit uncompressed Windows bitmap with a plain BITMAPINFOHEADER."""
        data = self.bytes_bgr_bottom_up()
        header = struct.pack("<2sIHHI", b"BM", 14 + 40 + len(data), 0, 0, 14 + 40)
        info = struct.pack("<IiiHHIIiiII", 40, self.w, self.h, 1, 24, 0, len(data),
                           2835, 2835, 0, 0)
        with open(path, "wb") as f:
            f.write(header + info + data)

    def save_ppm(self, path):
        out = bytearray(b"P6 %d %d 255\n" % (self.w, self.h))
        for row in self.px:
            for r, g, b in row:
                out += bytes((int(round(clamp(r, 0, 255))), int(round(clamp(g, 0, 255))),
                              int(round(clamp(b, 0, 255)))))
        with open(path, "wb") as f:
            f.write(bytes(out))


def strip(canvases):
    """Image-list strip: the pictures side by side, left to right."""
    w = sum(c.w for c in canvases)
    out = Canvas(w, canvases[0].h)
    x = 0
    for c in canvases:
        out.paste(c, x, 0)
        x += c.w
    return out
