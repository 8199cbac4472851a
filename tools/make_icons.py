#!/usr/bin/env python3
"""Draws the application icon, a barometer dial, from one description of the picture:

- the window icon, 16-colour PNG images of 32x32 and 16x16 (velmarq-32.png, velmarq-16.png);
- the same dial for the icon theme, smooth RGBA PNG images of 64, 128 and 256 pixels
  (velmarq-64.png, ...) and a scalable SVG (velmarq.svg).

The files in ui/icons are made by this script and committed; run it again after changing the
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

# The dial, in units where the icon is 1 wide, centred on (CENTRE, CENTRE). Rings by radius:
CENTRE = 0.5
OUTER_RIM = 0.49  # brass, dark
BEZEL = 0.455  # brass, lit from the top left
INNER_RIM = 0.41  # brass, dark
FACE_EDGE = 0.395
# The bezel is lit where (x - c) + (y - c) < BEZEL_LIGHT_SPLIT; the face is white where the same
# sum is below FACE_LIGHT_SPLIT, cream elsewhere.
BEZEL_LIGHT_SPLIT = -0.18
FACE_LIGHT_SPLIT = -0.35
# The weather arc: fair in blue on the right, storm in red on the left, above y = c + ARC_FLOOR.
ARC_INNER, ARC_OUTER, ARC_FLOOR = 0.37, 0.39, 0.2
# Ticks over a 270-degree arc, every 27 degrees; the long ones every 54.
TICK_STEP, TICK_LIMIT = 27, 136
TICK_OUTER, SHORT_TICK_INNER, LONG_TICK_INNER = 0.37, 0.32, 0.28
# The needle points at "fair" on the right, with a short tail; the hub lies over it.
NEEDLE_ANGLE = 35
NEEDLE_TIP, NEEDLE_TAIL = 0.33, 0.09


def small(size):
    """Below 17 pixels the thin parts are drawn thicker, so that they still show."""
    return size <= 16


def tick_half_width(size):
    return 0.035 if small(size) else 0.02


def needle_half_width(size):
    return 0.05 if small(size) else 0.035


def hub_radius(size):
    return 0.09 if small(size) else 0.06


def needle_ends():
    angle = math.radians(NEEDLE_ANGLE)
    tip = (CENTRE + NEEDLE_TIP * math.sin(angle), CENTRE - NEEDLE_TIP * math.cos(angle))
    tail = (CENTRE - NEEDLE_TAIL * math.sin(angle), CENTRE + NEEDLE_TAIL * math.cos(angle))
    return tail, tip


def tick_angles():
    first = -(TICK_LIMIT // TICK_STEP)
    return [k * TICK_STEP for k in range(first, -first + 1)]


def segment_distance(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - (ax + t * dx), py - (ay + t * dy))


def colour_at(x, y, size):
    """The palette index of the point (x, y) of the dial, in units where the icon is 1 wide."""
    c = CENTRE
    r = math.hypot(x - c, y - c)
    if r > OUTER_RIM:
        return TRANSPARENT
    if r > BEZEL:
        return BRASS_DARK
    if r > INNER_RIM:
        return BRASS_LIGHT if (x - c) + (y - c) < BEZEL_LIGHT_SPLIT else BRASS
    if r > FACE_EDGE:
        return BRASS_DARK
    if r < hub_radius(size):
        return INK
    tail, tip = needle_ends()
    if segment_distance(x, y, *tail, *tip) < needle_half_width(size):
        return RED
    if LONG_TICK_INNER < r < TICK_OUTER:
        theta = math.degrees(math.atan2(x - c, c - y))
        if -TICK_LIMIT <= theta <= TICK_LIMIT:
            nearest = round(theta / TICK_STEP) * TICK_STEP
            long_tick = nearest % (2 * TICK_STEP) == 0
            if long_tick or r > SHORT_TICK_INNER:
                if abs(theta - nearest) * math.pi / 180 * r < tick_half_width(size):
                    return NAVY
    if ARC_INNER < r < ARC_OUTER and y < c + ARC_FLOOR:
        return BLUE if x > c else RED_DARK
    return FACE if (x - c) + (y - c) > FACE_LIGHT_SPLIT else WHITE


def render_indexed(size, samples=5):
    """Each pixel takes the palette colour that most of its samples fall on."""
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


def render_rgba(size, samples=4):
    """Each pixel is the average of its samples, transparent ones included: smooth edges."""
    rows = []
    n = samples * samples
    for j in range(size):
        row = bytearray()
        for i in range(size):
            red = green = blue = opaque = 0
            for sj in range(samples):
                for si in range(samples):
                    colour = colour_at((i + (si + 0.5) / samples) / size,
                                       (j + (sj + 0.5) / samples) / size, size)
                    if colour != TRANSPARENT:
                        r, g, b = PALETTE[colour]
                        red, green, blue, opaque = red + r, green + g, blue + b, opaque + 1
            if opaque:
                row += bytes((round(red / opaque), round(green / opaque), round(blue / opaque),
                              round(255 * opaque / n)))
            else:
                row += bytes(4)
        rows.append(bytes(row))
    return rows


def png(size, colour_type, bit_depth, raw_rows, extra_chunks=b""):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    raw = b"".join(b"\x00" + row for row in raw_rows)
    return (b"\x89PNG\r\n\x1a\n" +
            chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, bit_depth, colour_type, 0, 0, 0)) +
            b"".join(chunk(kind, data) for kind, data in extra_chunks) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def indexed_png(rows):
    packed = [bytes((row[i] << 4) | row[i + 1] for i in range(0, len(row), 2)) for row in rows]
    palette = b"".join(bytes(c) for c in PALETTE)
    return png(len(rows), 3, 4, packed, [(b"PLTE", palette), (b"tRNS", b"\x00")])


def rgba_png(rows):
    return png(len(rows), 6, 8, rows)


def svg():
    """The same dial as vector shapes in a 256-unit square, with the widths of the larger images.
    Later shapes cover earlier ones, in the order in which colour_at decides."""
    unit = 256
    size = unit
    c = CENTRE

    def u(value):
        return f"{value * unit:.3f}".rstrip("0").rstrip(".")

    def fill(index):
        return "#%02x%02x%02x" % PALETTE[index]

    def top_left_of_diagonal(name, split):
        """Clips to the side of the line (x - c) + (y - c) = split towards the top left."""
        k = 2 * c + split
        return f'<clipPath id="{name}"><path d="M0 0 H{u(k)} L0 {u(k)} Z"/></clipPath>'

    def ring(outer, inner, colour, clip=""):
        clip_attr = f' clip-path="url(#{clip})"' if clip else ""
        return (f'<circle cx="{u(c)}" cy="{u(c)}" r="{u((outer + inner) / 2)}" fill="none" '
                f'stroke="{fill(colour)}" stroke-width="{u(outer - inner)}"{clip_attr}/>')

    def disc(radius, colour, clip=""):
        clip_attr = f' clip-path="url(#{clip})"' if clip else ""
        return f'<circle cx="{u(c)}" cy="{u(c)}" r="{u(radius)}" fill="{fill(colour)}"{clip_attr}/>'

    def half_circle(radius, sweep):
        """From the bottom to the top of a circle, through the left (sweep 1) or the right (0)."""
        return (f"M{u(c)} {u(c + radius)} A{u(radius)} {u(radius)} 0 0 {sweep} "
                f"{u(c)} {u(c - radius)}")

    def polar(radius, degrees):
        a = math.radians(degrees)
        return f"{u(c + radius * math.sin(a))} {u(c - radius * math.cos(a))}"

    arc_radius, arc_width = (ARC_INNER + ARC_OUTER) / 2, ARC_OUTER - ARC_INNER
    ticks = " ".join(
        f"M{polar(LONG_TICK_INNER if theta % (2 * TICK_STEP) == 0 else SHORT_TICK_INNER, theta)}"
        f" L{polar(TICK_OUTER, theta)}" for theta in tick_angles())
    (tail_x, tail_y), (tip_x, tip_y) = needle_ends()
    lines = [
        f'<svg xmlns="http://www.w3.org/2000/svg" width="{unit}" height="{unit}" '
        f'viewBox="0 0 {unit} {unit}">',
        "<title>Velmarq</title>",
        "<defs>",
        top_left_of_diagonal("bezel-lit", BEZEL_LIGHT_SPLIT),
        top_left_of_diagonal("face-lit", FACE_LIGHT_SPLIT),
        f'<clipPath id="above-arc-floor"><rect width="{unit}" height="{u(c + ARC_FLOOR)}"/>'
        "</clipPath>",
        "</defs>",
        disc(OUTER_RIM, BRASS_DARK),
        ring(BEZEL, INNER_RIM, BRASS),
        ring(BEZEL, INNER_RIM, BRASS_LIGHT, "bezel-lit"),
        disc(FACE_EDGE, FACE),
        disc(FACE_EDGE, WHITE, "face-lit"),
        f'<g fill="none" stroke-width="{u(arc_width)}" clip-path="url(#above-arc-floor)">',
        f'<path d="{half_circle(arc_radius, 1)}" stroke="{fill(RED_DARK)}"/>',
        f'<path d="{half_circle(arc_radius, 0)}" stroke="{fill(BLUE)}"/>',
        "</g>",
        f'<path d="{ticks}" fill="none" stroke="{fill(NAVY)}" '
        f'stroke-width="{u(2 * tick_half_width(size))}"/>',
        f'<path d="M{u(tail_x)} {u(tail_y)} L{u(tip_x)} {u(tip_y)}" fill="none" '
        f'stroke="{fill(RED)}" stroke-width="{u(2 * needle_half_width(size))}" '
        'stroke-linecap="round"/>',
        disc(hub_radius(size), INK),
        "</svg>",
    ]
    return "\n".join(lines) + "\n"


if __name__ == "__main__":
    folder = Path(__file__).resolve().parent.parent / "ui" / "icons"
    folder.mkdir(parents=True, exist_ok=True)
    for size in (32, 16):
        (folder / f"velmarq-{size}.png").write_bytes(indexed_png(render_indexed(size)))
    for size in (64, 128, 256):
        (folder / f"velmarq-{size}.png").write_bytes(rgba_png(render_rgba(size)))
    (folder / "velmarq.svg").write_text(svg())
