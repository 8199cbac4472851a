#!/usr/bin/env python3
"""Draws the application icon, a barometer dial, as 16-colour PNG images of 32x32 and 16x16.

The PNGs in ui/icons are made by this script and committed; run it again after changing the
picture:  python3 tools/make_icons.py
"""
import math
import struct
import zlib
from pathlib import Path

# Index 0 is transparent; the rest are opaque.
PALETTE = [
    (0, 0, 0), (20, 20, 24), (70, 70, 78), (128, 128, 136), (192, 192, 198), (250, 248, 238),
    (120, 84, 30), (184, 140, 56), (232, 200, 110), (200, 24, 24), (120, 10, 10),
    (30, 50, 110), (70, 110, 190), (225, 225, 215), (0, 0, 0), (255, 255, 255),
]
TRANSPARENT, INK, DARK, MID, LIGHT, FACE, BRASS_DARK, BRASS, BRASS_LIGHT, RED, RED_DARK, NAVY, \
    BLUE, SHADE, _, WHITE = range(16)


def segment_distance(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - (ax + t * dx), py - (ay + t * dy))


def colour_at(x, y, size):
    """The colour of the point (x, y) of the dial, in units where the icon is 1 wide."""
    c = 0.5
    r = math.hypot(x - c, y - c)
    if r > 0.49:
        return TRANSPARENT
    if r > 0.455:
        return BRASS_DARK
    if r > 0.41:
        # the bezel, lit from the top left
        return BRASS_LIGHT if (x - c) + (y - c) < -0.18 else BRASS
    if r > 0.395:
        return BRASS_DARK
    # the needle, pointing at "fair" on the right, with a short tail
    angle = math.radians(35)
    tip = (c + 0.33 * math.sin(angle), c - 0.33 * math.cos(angle))
    tail = (c - 0.09 * math.sin(angle), c + 0.09 * math.cos(angle))
    width = 0.035 if size > 16 else 0.05
    if r < (0.06 if size > 16 else 0.09):
        return INK
    if segment_distance(x, y, *tail, *tip) < width:
        return RED
    # ticks over a 270-degree arc, every 27 degrees; the long ones every 54
    if 0.28 < r < 0.37:
        theta = math.degrees(math.atan2(x - c, c - y))
        if -136 <= theta <= 136:
            step = 27
            nearest = round(theta / step) * step
            long_tick = nearest % 54 == 0
            if long_tick or r > 0.32:
                if abs(theta - nearest) * math.pi / 180 * r < (0.02 if size > 16 else 0.035):
                    return NAVY
    # the arc of fair weather in blue, of storm in red
    if 0.37 < r < 0.39 and y < c + 0.2:
        return BLUE if x > c else RED_DARK
    return FACE if (x - c) + (y - c) > -0.35 else WHITE


def render(size, samples=5):
    rows = []
    for j in range(size):
        row = []
        for i in range(size):
            votes = {}
            for sj in range(samples):
                for si in range(samples):
                    colour = colour_at((i + (si + 0.5) / samples) / size,
                                       (j + (sj + 0.5) / samples) / size, size)
                    votes[colour] = votes.get(colour, 0) + 1
            row.append(max(votes, key=votes.get))
        rows.append(row)
    return rows


def write_png(path, rows):
    size = len(rows)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    raw = b""
    for row in rows:
        packed = bytearray()
        for i in range(0, size, 2):
            packed.append((row[i] << 4) | row[i + 1])
        raw += b"\x00" + bytes(packed)
    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 4, 3, 0, 0, 0))
    png += chunk(b"PLTE", b"".join(bytes(c) for c in PALETTE))
    png += chunk(b"tRNS", b"\x00")
    png += chunk(b"IDAT", zlib.compress(raw, 9))
    png += chunk(b"IEND", b"")
    Path(path).write_bytes(png)


if __name__ == "__main__":
    folder = Path(__file__).resolve().parent.parent / "ui" / "icons"
    folder.mkdir(parents=True, exist_ok=True)
    for size in (32, 16):
        write_png(folder / f"velmarq-{size}.png", render(size))
