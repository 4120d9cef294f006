#!/usr/bin/env python3
"""Writes quorvex.ico, the program icon, next to this script.

A white Q on a page-blue rounded square, its tail a stroke of the button cyan
across the ring. ImageMagick picks each ICO entry's depth by itself, so the
entries, palette ones (1, 4 and 8 bits) included, are laid out here by hand.

    python3 app/pictures/make_icon.py
"""

import math
import os
import struct
import zlib

BLUE = (42, 65, 133)
WHITE = (255, 255, 255)
CYAN = (6, 174, 219)
BLACK = (0, 0, 0)

# (size, bits per pixel), in directory order. 8 bits serve a 256-colour display and
# Windows XP; 4- and 1-bit images would serve none that the installer starts on.
ENTRIES = [(16, 8), (16, 32),
           (32, 8), (32, 32),
           (48, 8), (48, 32),
           (128, 32)]

SAMPLES = 4  # per axis; 16 per pixel keeps every blend on the 8-bit palette grid

# The design, in a unit square with y down.
CORNER = 0.16
RING_CENTRE = (0.5, 0.46)
RING_OUTER, RING_INNER = 0.31, 0.185
TAIL = ((0.56, 0.59), (0.77, 0.81))
TAIL_RADIUS = 0.075


def in_rounded_square(x, y):
    # Distance to the square shrunk by CORNER, then compare with CORNER.
    dx = max(abs(x - 0.5) - (0.5 - CORNER), 0.0)
    dy = max(abs(y - 0.5) - (0.5 - CORNER), 0.0)
    return dx * dx + dy * dy <= CORNER * CORNER


def in_ring(x, y):
    d = math.hypot(x - RING_CENTRE[0], y - RING_CENTRE[1])
    return RING_INNER <= d <= RING_OUTER


def in_tail(x, y):
    (ax, ay), (bx, by) = TAIL
    vx, vy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((x - ax) * vx + (y - ay) * vy) / (vx * vx + vy * vy)))
    return math.hypot(x - (ax + t * vx), y - (ay + t * vy)) <= TAIL_RADIUS


def sample(x, y):
    """Colour at a point, or None outside the icon."""
    if not in_rounded_square(x, y):
        return None
    if in_tail(x, y):
        return CYAN
    if in_ring(x, y):
        return WHITE
    return BLUE


def render(size):
    """Rows top-down of (r, g, b, coverage); colour averaged over covered samples."""
    rows = []
    n = SAMPLES
    for py in range(size):
        row = []
        for px in range(size):
            acc = [0, 0, 0]
            hits = 0
            for sy in range(n):
                for sx in range(n):
                    c = sample((px + (sx + 0.5) / n) / size, (py + (sy + 0.5) / n) / size)
                    if c is not None:
                        hits += 1
                        for i in range(3):
                            acc[i] += c[i]
            if hits:
                row.append((acc[0] / hits, acc[1] / hits, acc[2] / hits, hits / (n * n)))
            else:
                row.append((0.0, 0.0, 0.0, 0.0))
        rows.append(row)
    return rows


def blends(steps):
    """Every mix of the three design colours in 1/steps parts."""
    out = []
    for a in range(steps + 1):
        for b in range(steps + 1 - a):
            c = steps - a - b
            out.append(tuple(round((a * BLUE[i] + b * WHITE[i] + c * CYAN[i]) / steps)
                             for i in range(3)))
    return out


def palette_for(bits):
    if bits == 1:
        return [BLACK, WHITE]
    if bits == 4:
        pal = blends(4)           # 15 colours
    else:
        pal = blends(16)          # 153 colours
    return pal + [BLACK] * ((1 << bits) - len(pal))


def nearest(pal, rgb):
    return min(range(len(pal)),
               key=lambda i: sum((pal[i][k] - rgb[k]) ** 2 for k in range(3)))


def pack_bits(indices, bits):
    """One row of palette indices, packed high bits first, padded to 4 bytes."""
    out = bytearray()
    per_byte = 8 // bits
    for i in range(0, len(indices), per_byte):
        byte = 0
        for j, v in enumerate(indices[i:i + per_byte]):
            byte |= v << (8 - bits * (j + 1))
        out.append(byte)
    while len(out) % 4:
        out.append(0)
    return bytes(out)


def dib(size, bits):
    pixels = render(size)
    opaque = [[p[3] >= 0.5 for p in row] for row in pixels]
    xor_rows = []
    if bits == 32:
        for row in pixels:
            xor_rows.append(b"".join(
                bytes((round(b), round(g), round(r), round(a * 255))) if a > 0 else bytes(4)
                for r, g, b, a in row))
        palette = b""
    else:
        pal = palette_for(bits)
        cache = {}
        for y, row in enumerate(pixels):
            idx = []
            for x, (r, g, b, _) in enumerate(row):
                if not opaque[y][x]:
                    idx.append(0)  # black under a set mask bit leaves the screen as it is
                    continue
                rgb = (round(r), round(g), round(b))
                if bits == 1:
                    # Two colours: the whole Q white, the square black.
                    v = 0 if nearest([BLUE, WHITE, CYAN], rgb) == 0 else 1
                else:
                    if rgb not in cache:
                        cache[rgb] = nearest(pal, rgb)
                    v = cache[rgb]
                idx.append(v)
            xor_rows.append(pack_bits(idx, bits))
        palette = b"".join(bytes((b, g, r, 0)) for r, g, b in pal)
    and_rows = [pack_bits([0 if o else 1 for o in row], 1) for row in opaque]
    # DIB rows run bottom-up; the height counts the XOR and AND halves.
    image = b"".join(reversed(xor_rows)) + b"".join(reversed(and_rows))
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, bits, 0,
                         len(image), 0, 0, 0, 0)
    return header + palette + image


def png(size):
    """A 32-bit RGBA PNG: the way icons keep their large images (a 128-pixel DIB would
    weigh 64 KB in every copy of the installer)."""
    rows = b"".join(b"\0" + b"".join(bytes((round(r), round(g), round(b), round(a * 255))) if a > 0
                                      else bytes(4) for r, g, b, a in row)
                    for row in render(size))

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


def build():
    images = [png(size) if size >= 128 else dib(size, bits) for size, bits in ENTRIES]
    out = bytearray(struct.pack("<HHH", 0, 1, len(images)))
    offset = 6 + 16 * len(images)
    for (size, bits), data in zip(ENTRIES, images):
        colours = 1 << bits if bits < 8 else 0
        out += struct.pack("<BBBBHHII", size % 256, size % 256, colours, 0, 1, bits,
                           len(data), offset)
        offset += len(data)
    for data in images:
        out += data
    return bytes(out)


if __name__ == "__main__":
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "quorvex.ico")
    with open(path, "wb") as f:
        f.write(build())
