#!/usr/bin/python3
"""Generates the bitmap resources of both modules as 24-bit BMP files.

    /usr/bin/python3 tools/resgen/make_bitmaps.py [--avionics DIR] [--illumination DIR]

Avionics module (avionics/resources/bitmaps/ by default):
  4104_layout.bmp       1024 x 447  layout sheet: magenta ground, one labelled box per unit
  4111_clock_face.bmp    280 x 185  the clock's LCD face, unlit
  4112_clock_glow.bmp    280 x 184  the clock's backlight glow
  4113_clock_lit.bmp     280 x 185  the clock's LCD face lit by the flood light
Illumination module (illumination/resources/ by default):
  101_element.bmp          2 x 2    all black, the gauges' own element image

The files are written by this script alone (no imaging library), with integer and plain floating-point
arithmetic only, so that every run gives the same bytes.
"""

import argparse
import os
import struct
import sys

PIXELS_PER_METRE = 2835  # 72 dots per inch


def bmp_bytes(width, height, pixel):
    """A bottom-up 24-bit BI_RGB bitmap file; pixel(x, y) gives (r, g, b) with y = 0 the top row."""
    row_size = (width * 3 + 3) & ~3
    image_size = row_size * height
    rows = []
    for y in range(height - 1, -1, -1):
        row = bytearray()
        for x in range(width):
            r, g, b = pixel(x, y)
            row += bytes((b, g, r))
        row += b"\0" * (row_size - len(row))
        rows.append(bytes(row))
    file_header = struct.pack("<2sIHHI", b"BM", 14 + 40 + image_size, 0, 0, 14 + 40)
    info_header = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, image_size, PIXELS_PER_METRE,
                              PIXELS_PER_METRE, 0, 0)
    return file_header + info_header + b"".join(rows)


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as out:
        out.write(data)
    print("wrote %s (%d bytes)" % (path, len(data)))


def clamp8(value):
    return 0 if value < 0 else 255 if value > 255 else int(value + 0.5)


def mix(a, b, t):
    return tuple(clamp8(a[i] + (b[i] - a[i]) * t) for i in range(3))


def smoothstep(t):
    t = 0.0 if t < 0 else 1.0 if t > 1 else t
    return t * t * (3 - 2 * t)


# --------------------------------------------------------------------------------------------------
# Layout sheet 4104

# A 5 x 7 pixel font for the unit labels.
FONT_5X7 = {
    "A": ["01110", "10001", "10001", "11111", "10001", "10001", "10001"],
    "C": ["01110", "10001", "10000", "10000", "10000", "10001", "01110"],
    "D": ["11110", "10001", "10001", "10001", "10001", "10001", "11110"],
    "E": ["11111", "10000", "10000", "11110", "10000", "10000", "11111"],
    "F": ["11111", "10000", "10000", "11110", "10000", "10000", "10000"],
    "I": ["01110", "00100", "00100", "00100", "00100", "00100", "01110"],
    "K": ["10001", "10010", "10100", "11000", "10100", "10010", "10001"],
    "L": ["10000", "10000", "10000", "10000", "10000", "10000", "11111"],
    "M": ["10001", "11011", "10101", "10101", "10001", "10001", "10001"],
    "N": ["10001", "11001", "10101", "10011", "10001", "10001", "10001"],
    "O": ["01110", "10001", "10001", "10001", "10001", "10001", "01110"],
    "P": ["11110", "10001", "10001", "11110", "10000", "10000", "10000"],
    "R": ["11110", "10001", "10001", "11110", "10100", "10010", "10001"],
    "S": ["01111", "10000", "10000", "01110", "00001", "00001", "11110"],
    "T": ["11111", "00100", "00100", "00100", "00100", "00100", "00100"],
    "U": ["10001", "10001", "10001", "10001", "10001", "10001", "01110"],
    "V": ["10001", "10001", "10001", "10001", "10001", "01010", "00100"],
    "1": ["00100", "01100", "00100", "00100", "00100", "00100", "01110"],
    "2": ["01110", "10001", "00001", "00010", "00100", "01000", "11111"],
    "/": ["00001", "00010", "00010", "00100", "01000", "01000", "10000"],
}

MAGENTA = (0xFF, 0x00, 0xFF)
OUTLINE = (0x00, 0x00, 0x00)
LABEL = (0x00, 0x00, 0x00)

# One box per unit, where the devices sit on the 1024 x 447 surface: (label, x, y, width, height).
UNITS = [
    ("COMM1/NAV1", 0, 0, 726, 94),
    ("COMM2/NAV2", 0, 94, 726, 94),
    ("CLOCK", 726, 1, 280, 185),
    ("ADF", 0, 189, 500, 74),
    ("DME", 500, 189, 524, 74),
    ("TRANSPONDER", 0, 273, 427, 174),
    ("AUTOPILOT", 427, 263, 597, 184),
]


def layout_sheet():
    width, height = 1024, 447
    canvas = [[MAGENTA] * width for _ in range(height)]

    def put(x, y, colour):
        if 0 <= x < width and 0 <= y < height:
            canvas[y][x] = colour

    for label, bx, by, bw, bh in UNITS:
        for t in range(2):  # a 2 px outline just inside the box
            for x in range(bx, bx + bw):
                put(x, by + t, OUTLINE)
                put(x, by + bh - 1 - t, OUTLINE)
            for y in range(by, by + bh):
                put(bx + t, y, OUTLINE)
                put(bx + bw - 1 - t, y, OUTLINE)
        scale = 3
        text_w = len(label) * 6 * scale - scale
        tx = bx + (bw - text_w) // 2
        ty = by + (bh - 7 * scale) // 2
        for i, char in enumerate(label):
            pattern = FONT_5X7[char]
            for row, bits in enumerate(pattern):
                for col, bit in enumerate(bits):
                    if bit == "1":
                        for dy in range(scale):
                            for dx in range(scale):
                                put(tx + (i * 6 + col) * scale + dx, ty + row * scale + dy, LABEL)
    return bmp_bytes(width, height, lambda x, y: canvas[y][x])


# --------------------------------------------------------------------------------------------------
# Clock faces 4111, 4112, 4113


def lcg_noise(seed):
    """Small deterministic grain for the LCD glass, in -1..1."""
    state = [seed & 0xFFFFFFFF]

    def next_value():
        state[0] = (state[0] * 1103515245 + 12345) & 0x7FFFFFFF
        return ((state[0] >> 8) & 0xFF) / 127.5 - 1.0

    return next_value


def edge_distance(x, y, width, height):
    return min(x, y, width - 1 - x, height - 1 - y)


def glass(x, y, width, height, top, bottom, rim, grain, noise):
    """The LCD glass: a vertical gradient, a dark rim where the bezel meets the glass, a soft inner
    shadow under the bezel's upper lip and a faint grain."""
    t = y / float(height - 1)
    colour = mix(top, bottom, t)
    d = edge_distance(x, y, width, height)
    if d < 2:
        colour = rim
    elif d < 6:
        colour = mix(rim, colour, smoothstep((d - 2) / 4.0))
    if y < 14:
        shade = 1.0 - 0.18 * (1.0 - y / 14.0)
        colour = tuple(clamp8(c * shade) for c in colour)
    n = noise() * grain
    return tuple(clamp8(c + n) for c in colour)


def clock_face_unlit():
    width, height = 280, 185
    noise = lcg_noise(4111)
    top, bottom, rim = (0x9A, 0xA4, 0x8E), (0x86, 0x90, 0x7C), (0x2A, 0x2C, 0x28)
    pixels = [[glass(x, y, width, height, top, bottom, rim, 1.5, noise) for x in range(width)]
              for y in range(height)]
    return bmp_bytes(width, height, lambda x, y: pixels[y][x])


def clock_glow():
    """The face as the backlight shows it: bright yellow-green in the middle, fading to the edges."""
    width, height = 280, 184
    noise = lcg_noise(4112)
    centre, edge, rim = (0xCF, 0xEA, 0x8A), (0x7E, 0x9C, 0x58), (0x30, 0x3A, 0x24)
    cx, cy = (width - 1) / 2.0, (height - 1) / 2.0

    def pixel(x, y):
        dx, dy = (x - cx) / (width * 0.62), (y - cy) / (height * 0.62)
        r2 = dx * dx + dy * dy
        colour = mix(centre, edge, smoothstep(r2 * 1.6))
        d = edge_distance(x, y, width, height)
        if d < 2:
            colour = rim
        elif d < 7:
            colour = mix(rim, colour, smoothstep((d - 2) / 5.0))
        n = noise() * 1.0
        return tuple(clamp8(c + n) for c in colour)

    pixels = [[pixel(x, y) for x in range(width)] for y in range(height)]
    return bmp_bytes(width, height, lambda x, y: pixels[y][x])


def clock_face_flood_lit():
    """The face under the glareshield flood light: light falls from above, so the top is brightest."""
    width, height = 280, 185
    noise = lcg_noise(4113)
    top, bottom, rim = (0xC8, 0xC4, 0xB2), (0x5E, 0x5C, 0x52), (0x1C, 0x1C, 0x1A)

    def pixel(x, y):
        t = smoothstep(y / float(height - 1) * 1.1)
        colour = mix(top, bottom, t)
        side = abs(x - (width - 1) / 2.0) / (width / 2.0)
        colour = tuple(clamp8(c * (1.0 - 0.12 * side * side)) for c in colour)
        d = edge_distance(x, y, width, height)
        if d < 2:
            colour = rim
        elif d < 6:
            colour = mix(rim, colour, smoothstep((d - 2) / 4.0))
        n = noise() * 1.0
        return tuple(clamp8(c + n) for c in colour)

    pixels = [[pixel(x, y) for x in range(width)] for y in range(height)]
    return bmp_bytes(width, height, lambda x, y: pixels[y][x])


def element_bitmap():
    return bmp_bytes(2, 2, lambda x, y: (0, 0, 0))


def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    root = os.path.normpath(os.path.join(here, "..", ".."))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--avionics", default=os.path.join(root, "avionics", "resources", "bitmaps"),
                        help="folder for the avionics module's bitmaps")
    parser.add_argument("--illumination", default=os.path.join(root, "illumination", "resources"),
                        help="folder for the illumination module's bitmap")
    args = parser.parse_args(argv)
    write(os.path.join(args.avionics, "4104_layout.bmp"), layout_sheet())
    write(os.path.join(args.avionics, "4111_clock_face.bmp"), clock_face_unlit())
    write(os.path.join(args.avionics, "4112_clock_glow.bmp"), clock_glow())
    write(os.path.join(args.avionics, "4113_clock_lit.bmp"), clock_face_flood_lit())
    write(os.path.join(args.illumination, "101_element.bmp"), element_bitmap())
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
