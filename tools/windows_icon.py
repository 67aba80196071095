#!/usr/bin/env python3
"""Draws korvale's Windows icon and writes it as an .ico file.

The picture: the program's own screen in small, a blue field with a light
double frame, and on it a navigation exercise's track, three legs between
yellow turning points. Sizes 16, 24, 32, 48 (32-bit bitmaps) and 256 (PNG),
each drawn from its own geometry with 4x4 samples a pixel.

    python3 tools/windows_icon.py cmake/windows/korvale.ico
"""
import math
import struct
import sys
import zlib

BLUE = (0x00, 0x00, 0xAA)
FRAME = (0xAA, 0xAA, 0xAA)
TRACK = (0xFF, 0xFF, 0xFF)
POINT = (0xFF, 0xFF, 0x55)
SHADOW = (0x00, 0x00, 0x55)

# The route in the unit square: a triangle flown from the lower left.
ROUTE = [(0.30, 0.70), (0.50, 0.32), (0.71, 0.63), (0.30, 0.70)]


def segment_distance(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - (ax + t * dx), py - (ay + t * dy))


def colour_at(x, y, size):
    """The colour and coverage (0 or 1) of the point (x, y) of the unit square."""
    radius = 0.12
    # Rounded square.
    cx, cy = min(max(x, radius), 1 - radius), min(max(y, radius), 1 - radius)
    if math.hypot(x - cx, y - cy) > radius:
        return None
    # A frame of two lines (one on the smallest sizes).
    edge = min(x, y, 1 - x, 1 - y)
    line = max(0.028, 1.1 / size)
    if 0.06 <= edge < 0.06 + line:
        return FRAME
    if size >= 32 and 0.06 + 2 * line <= edge < 0.06 + 3 * line:
        return FRAME
    # Turning points, then the legs.
    dot = max(0.055, 1.5 / size)
    for (px, py) in ROUTE[:3]:
        if math.hypot(x - px, y - py) <= dot:
            return POINT
    width = max(0.025, 0.9 / size)
    for (ax, ay), (bx, by) in zip(ROUTE, ROUTE[1:]):
        if segment_distance(x, y, ax, ay, bx, by) <= width:
            return TRACK
    for (ax, ay), (bx, by) in zip(ROUTE, ROUTE[1:]):
        if segment_distance(x - 0.02, y - 0.02, ax, ay, bx, by) <= width:
            return SHADOW
    return BLUE


def draw(size):
    """Rows of (r, g, b, a) from the top, 4x4 samples a pixel."""
    rows = []
    n = 4
    for j in range(size):
        row = []
        for i in range(size):
            r = g = b = a = 0
            for sj in range(n):
                for si in range(n):
                    c = colour_at((i + (si + 0.5) / n) / size, (j + (sj + 0.5) / n) / size, size)
                    if c is not None:
                        r, g, b, a = r + c[0], g + c[1], b + c[2], a + 1
            if a:
                row.append((r // a, g // a, b // a, a * 255 // (n * n)))
            else:
                row.append((0, 0, 0, 0))
        rows.append(row)
    return rows


def bitmap(rows):
    """A 32-bit icon bitmap: header, BGRA rows from the bottom, an empty AND mask."""
    size = len(rows)
    header = struct.pack("<IiiHHIIiiII", 40, size, 2 * size, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = b"".join(bytes((b, g, r, a)) for row in reversed(rows) for (r, g, b, a) in row)
    mask_row = ((size + 31) // 32) * 4
    return header + pixels + bytes(mask_row * size)


def png(rows):
    size = len(rows)
    raw = b"".join(b"\0" + bytes(v for px in row for v in px) for row in rows)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main():
    sizes = [16, 24, 32, 48, 256]
    images = [png(draw(s)) if s == 256 else bitmap(draw(s)) for s in sizes]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for s, data in zip(sizes, images):
        out += struct.pack("<BBBBHHII", s % 256, s % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    out += b"".join(images)
    with open(sys.argv[1], "wb") as f:
        f.write(out)


if __name__ == "__main__":
    main()
