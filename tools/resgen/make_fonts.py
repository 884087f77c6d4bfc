#!/usr/bin/python3
"""Generates the six LCD font faces that the avionics module carries as resources 4105-4110.

Run with Debian's interpreter (/usr/bin/python3), which has python3-fonttools:

    /usr/bin/python3 tools/resgen/make_fonts.py [--output DIR]

The files are written to avionics/resources/fonts/ unless --output is given. The output is byte for byte
the same at every run: the head table carries a fixed date and nothing else depends on the clock.

Every glyph is built from the segments of an LCD cell (polygons with bevelled tips and a thin gap
between neighbours). Glyphs that share a cell use the very same segment polygons and the same advance
width, so a text drawn in the lit colour over the all-segments pattern drawn in the unlit colour covers
only unlit segments, pixel for pixel.
"""

import argparse
import math
import os
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.misc.timeTools import timestampFromString
from fontTools.pens.ttGlyphPen import TTGlyphPen

UNITS_PER_EM = 2048
ASCENT = 1640  # baseline 0.8 em below the top of the line: GDI+ puts the line's top at the text origin
DESCENT = 408  # ascent + descent = one em, no line gap
DIGIT_HEIGHT = 1352  # 0.66 em: the digits' cap height
FIXED_DATE = timestampFromString("Mon Jan  1 00:00:00 2024")
FONT_VERSION = "Version 1.000"

PRINTABLE_ASCII = [chr(code) for code in range(0x20, 0x7F)]


# --------------------------------------------------------------------------------------------------
# Polygons


def _bar(start, end, centre, thickness, flat, horizontal):
    """An LCD segment between two tips: a long hexagon whose pointed ends are cut by a small flat."""
    half = thickness / 2.0
    cut = min(flat, half)
    slope = half - cut
    if horizontal:
        points = [
            (start, centre - cut),
            (start, centre + cut),
            (start + slope, centre + half),
            (end - slope, centre + half),
            (end, centre + cut),
            (end, centre - cut),
            (end - slope, centre - half),
            (start + slope, centre - half),
        ]
    else:
        points = [
            (centre - cut, start),
            (centre - half, start + slope),
            (centre - half, end - slope),
            (centre - cut, end),
            (centre + cut, end),
            (centre + half, end - slope),
            (centre + half, start + slope),
            (centre + cut, start),
        ]
    return _dedupe(points)


def hbar(x0, x1, y, thickness, flat):
    return _bar(x0, x1, y, thickness, flat, True)


def vbar(y0, y1, x, thickness, flat):
    return _bar(y0, y1, x, thickness, flat, False)


def rect(x0, y0, x1, y1):
    return [(x0, y0), (x0, y1), (x1, y1), (x1, y0)]


def bevelled_square(cx, cy, size, bevel):
    h = size / 2.0
    b = min(bevel, h)
    return [
        (cx - h + b, cy - h),
        (cx - h, cy - h + b),
        (cx - h, cy + h - b),
        (cx - h + b, cy + h),
        (cx + h - b, cy + h),
        (cx + h, cy + h - b),
        (cx + h, cy - h + b),
        (cx + h - b, cy - h),
    ]


def _dedupe(points):
    out = []
    for p in points:
        if not out or abs(out[-1][0] - p[0]) > 1e-9 or abs(out[-1][1] - p[1]) > 1e-9:
            out.append(p)
    if len(out) > 1 and abs(out[0][0] - out[-1][0]) < 1e-9 and abs(out[0][1] - out[-1][1]) < 1e-9:
        out.pop()
    return out


def _clip(polygon, inside, intersect):
    out = []
    for i, current in enumerate(polygon):
        previous = polygon[i - 1]
        if inside(current):
            if not inside(previous):
                out.append(intersect(previous, current))
            out.append(current)
        elif inside(previous):
            out.append(intersect(previous, current))
    return out


def clip_to_rect(polygon, x0, y0, x1, y1):
    """Sutherland-Hodgman clipping of a convex polygon to an axis-aligned rectangle."""

    def at_x(x):
        return lambda p, q: (x, p[1] + (q[1] - p[1]) * (x - p[0]) / (q[0] - p[0]))

    def at_y(y):
        return lambda p, q: (p[0] + (q[0] - p[0]) * (y - p[1]) / (q[1] - p[1]), y)

    poly = polygon
    poly = _clip(poly, lambda p: p[0] >= x0, at_x(x0))
    poly = _clip(poly, lambda p: p[0] <= x1, at_x(x1))
    poly = _clip(poly, lambda p: p[1] >= y0, at_y(y0))
    poly = _clip(poly, lambda p: p[1] <= y1, at_y(y1))
    return _dedupe(poly)


def diagonal(x0, y0, x1, y1, thickness):
    """A diagonal segment filling the corner-to-corner band of the rectangle between (x0, y0) and
    (x1, y1), the band running from the first corner to the second; the rectangle's edges give the
    segment its bevelled ends."""
    dx, dy = x1 - x0, y1 - y0
    length = math.hypot(dx, dy)
    ux, uy = dx / length, dy / length
    nx, ny = -uy * thickness / 2.0, ux * thickness / 2.0
    ex, ey = ux * length, uy * length  # extend well past both corners before clipping
    band = [
        (x0 - ex + nx, y0 - ey + ny),
        (x1 + ex + nx, y1 + ey + ny),
        (x1 + ex - nx, y1 + ey - ny),
        (x0 - ex - nx, y0 - ey - ny),
    ]
    return clip_to_rect(band, min(x0, x1), min(y0, y1), max(x0, x1), max(y0, y1))


def triangle_up(cx, y0, y1, width):
    return [(cx - width / 2.0, y0), (cx, y1), (cx + width / 2.0, y0)]


def triangle_down(cx, y0, y1, width):
    return [(cx - width / 2.0, y1), (cx + width / 2.0, y1), (cx, y0)]


def diamond_outline(cx, cy, rx, ry, stroke):
    """A hollow diamond: the outer contour and the inner one (reversed, so it is a hole)."""
    edge_distance = rx * ry / math.hypot(rx, ry)
    scale = (edge_distance - stroke) / edge_distance
    ix, iy = rx * scale, ry * scale
    outer = [(cx, cy - ry), (cx - rx, cy), (cx, cy + ry), (cx + rx, cy)]
    inner = [(cx, cy - iy), (cx + ix, cy), (cx, cy + iy), (cx - ix, cy)]
    return [outer, ("hole", inner)]


# --------------------------------------------------------------------------------------------------
# Segment cells


class SegmentCell:
    """The segment layout of one character cell: seven segments a-g (the middle one also in two halves
    g1, g2) and, for alphanumeric cells, the centre verticals i, l and the diagonals h, j, k, m.

        --a--
       |\\ | /|      f h i j b
       f h i j b
       |  \\|/ |
        g1 g2
       |  /|\\ |
       e k l m c
       |/  |  \\|
        --d--
    """

    def __init__(self, left, width, height, thickness, gap, flat, centre_thickness=None, diagonal_thickness=None,
                 bottom=0.0):
        t = thickness
        self.thickness = t
        tc = centre_thickness if centre_thickness is not None else t
        td = diagonal_thickness if diagonal_thickness is not None else t * 0.8
        xl, xr = left + t / 2.0, left + width - t / 2.0
        xc = (xl + xr) / 2.0
        yb, yt = bottom + t / 2.0, bottom + height - t / 2.0
        ym = (yb + yt) / 2.0
        g = gap
        s = {}
        s["a"] = hbar(xl + g, xr - g, yt, t, flat)
        s["d"] = hbar(xl + g, xr - g, yb, t, flat)
        s["g"] = hbar(xl + g, xr - g, ym, t, flat)
        s["g1"] = hbar(xl + g, xc - g, ym, t, flat)
        s["g2"] = hbar(xc + g, xr - g, ym, t, flat)
        s["b"] = vbar(ym + g, yt - g, xr, t, flat)
        s["c"] = vbar(yb + g, ym - g, xr, t, flat)
        s["e"] = vbar(yb + g, ym - g, xl, t, flat)
        s["f"] = vbar(ym + g, yt - g, xl, t, flat)
        inner_gap = 2.5 * g + flat
        s["i"] = vbar(ym + g, yt - t / 2.0 - inner_gap, xc, tc, flat)
        s["l"] = vbar(yb + t / 2.0 + inner_gap, ym - g, xc, tc, flat)
        # Diagonals fill the four quadrants between the outer and centre segments.
        qx0, qx1 = xl + t / 2.0 + inner_gap, xc - tc / 2.0 - inner_gap
        qx2, qx3 = xc + tc / 2.0 + inner_gap, xr - t / 2.0 - inner_gap
        qy0, qy1 = yb + t / 2.0 + inner_gap, ym - t / 2.0 - inner_gap
        qy2, qy3 = ym + t / 2.0 + inner_gap, yt - t / 2.0 - inner_gap
        s["h"] = diagonal(qx0, qy3, qx1, qy2, td)
        s["j"] = diagonal(qx3, qy3, qx2, qy2, td)
        s["k"] = diagonal(qx0, qy0, qx1, qy1, td)
        s["m"] = diagonal(qx3, qy0, qx2, qy1, td)
        self.segments = s
        self.xl, self.xr, self.xc = xl, xr, xc
        self.yb, self.ym, self.yt = yb, ym, yt

    def shapes(self, names):
        return [self.segments[name] for name in names.split()]


# Seven-segment spellings (segment names separated by blanks). The middle segment is written g; cells
# that also carry the centre verticals split it into g1 and g2 (see expand_middle).
SEVEN_DIGITS = {
    "0": "a b c d e f",
    "1": "b c",
    "2": "a b g e d",
    "3": "a b g c d",
    "4": "f g b c",
    "5": "a f g c d",
    "6": "a f g e d c",
    "7": "a b c",
    "8": "a b c d e f g",
    "9": "a b c d f g",
}

# The radio and clock faces spell letters with seven segments, the way such displays do; letters that
# seven segments cannot draw take the customary stand-ins.
SEVEN_LETTERS = {
    "A": "a b c e f g", "B": "c d e f g", "C": "a d e f", "D": "b c d e g", "E": "a d e f g",
    "F": "a e f g", "G": "a c d e f", "H": "b c e f g", "I": "e f", "J": "b c d e",
    "K": "a c e f g", "L": "d e f", "M": "a c e g", "N": "a b c e f", "O": "a b c d e f",
    "P": "a b e f g", "Q": "a b c f g", "R": "e g", "S": "a c d f g", "T": "d e f g",
    "U": "b c d e f", "V": "c d e", "W": "b d f", "X": "b c e f g", "Y": "b c d f g", "Z": "a b d e g",
    "a": "a b c d e g", "b": "c d e f g", "c": "d e g", "d": "b c d e g", "e": "a b d e f g",
    "f": "a e f g", "g": "a b c d f g", "h": "c e f g", "i": "c", "j": "c d", "k": "a c e f g",
    "l": "e f", "m": "c e g", "n": "c e g", "o": "c d e g", "p": "a b e f g", "q": "a b c f g",
    "r": "e g", "s": "a c d f g", "t": "d e f g", "u": "c d e", "v": "c d e", "w": "c d e",
    "x": "b c e f g", "y": "b c d f g", "z": "a b d e g",
}

SEVEN_PUNCTUATION = {
    "-": "g", "_": "d", "=": "g d", "\"": "b f", "'": "b", "`": "f", "^": "a b f", "~": "a",
    "[": "a d e f", "]": "a b c d", "(": "a d e f", ")": "a b c d", "{": "a d e f", "}": "a b c d",
    "<": "d e g", ">": "c d g", "/": "b e g", "\\": "c f g", "|": "b c", "?": "a b e g",
    "!": "b c", "#": "b c e f g", "$": "a c d f g", "%": "b e g", "&": "a b c d e f g",
    "*": "a b f g", "+": "e f g", "@": "a b d e f g",
}

# Alphanumeric (fourteen-segment) spellings for the autopilot faces. Digits keep the seven-segment
# shapes (with the middle bar as g1 g2) so that "8" is the numeric cell's all-segments pattern.
FOURTEEN_LETTERS = {
    "A": "a b c e f g1 g2", "B": "a b c d i l g2", "C": "a d e f", "D": "a b c d i l",
    "E": "a d e f g1 g2", "F": "a e f g1", "G": "a c d e f g2", "H": "b c e f g1 g2",
    "I": "a d i l", "J": "b c d e", "K": "e f g1 j m", "L": "d e f", "M": "b c e f h j",
    "N": "b c e f h m", "O": "a b c d e f", "P": "a b e f g1 g2", "Q": "a b c d e f m",
    "R": "a b e f g1 g2 m", "S": "a c d f g1 g2", "T": "a i l", "U": "b c d e f", "V": "e f k j",
    "W": "b c e f k m", "X": "h j k m", "Y": "h j l", "Z": "a d j k",
}

FOURTEEN_PUNCTUATION = {
    "-": "g1 g2", "_": "d", "=": "g1 g2 d", "+": "g1 g2 i l", "*": "g1 g2 h i j k l m",
    "/": "j k", "<": "j m", ">": "h k", "[": "a d e f", "]": "a b c d", "(": "j m", "{": "j m",
    "}": "h k", "\"": "b f", "'": "i", "`": "h", "^": "k m", "~": "g1", "?": "a b g2 l",
    "!": "i l", "#": "b c d g1 g2 i l", "$": "a c d f g1 g2 i l", "%": "c f j k", "&": "a d e h g1 m",
    "@": "a b d e f g2 i",
}

ALL_FOURTEEN = "a b c d e f g1 g2 h i j k l m"
SEVEN_WITH_CENTRE = "a b c d e f g1 g2 i l"


def expand_middle(spelling):
    """Seven-segment spelling -> the same segments in a cell whose middle bar is split in two."""
    return " ".join("g1 g2" if name == "g" else name for name in spelling.split())


# --------------------------------------------------------------------------------------------------
# Glyph assembly


class GlyphShape:
    """One glyph: its advance width and its contours (font units, y up, before slant)."""

    def __init__(self, advance, contours=()):
        self.advance = advance
        self.contours = list(contours)


def slanted(contour, slant):
    return [(x + y * slant, y) for (x, y) in contour]


def to_glyph(shape, slant):
    pen = TTGlyphPen(None)
    for contour in shape.contours:
        hole = False
        if isinstance(contour, tuple) and contour[0] == "hole":
            hole, contour = True, contour[1]
        points = [(int(round(x)), int(round(y))) for (x, y) in slanted(contour, slant)]
        points = _dedupe(points)
        if len(points) < 3:
            continue
        area = sum(points[i - 1][0] * points[i][1] - points[i][0] * points[i - 1][1] for i in range(len(points)))
        clockwise = area < 0
        # TrueType fills clockwise contours; holes run the other way.
        if clockwise == hole:
            points.reverse()
        pen.moveTo(points[0])
        for p in points[1:]:
            pen.lineTo(p)
        pen.closePath()
    glyph = pen.glyph()
    if glyph.numberOfContours > 0:
        glyph.flags[0] |= 0x40  # OVERLAP_SIMPLE: the contours of a glyph may overlap
    return glyph


def notdef_shape(advance, height):
    stroke = 90
    x0, x1 = 120, advance - 120
    return GlyphShape(advance, [rect(x0, 0, x1, height), ("hole", rect(x0 + stroke, stroke, x1 - stroke, height - stroke))])


def glyph_name(char):
    if char == " ":
        return "space"
    names = {
        "!": "exclam", "\"": "quotedbl", "#": "numbersign", "$": "dollar", "%": "percent", "&": "ampersand",
        "'": "quotesingle", "(": "parenleft", ")": "parenright", "*": "asterisk", "+": "plus", ",": "comma",
        "-": "hyphen", ".": "period", "/": "slash", ":": "colon", ";": "semicolon", "<": "less",
        "=": "equal", ">": "greater", "?": "question", "@": "at", "[": "bracketleft", "\\": "backslash",
        "]": "bracketright", "^": "asciicircum", "_": "underscore", "`": "grave", "{": "braceleft",
        "|": "bar", "}": "braceright", "~": "asciitilde",
    }
    digits = ["zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine"]
    if char in names:
        return names[char]
    if char.isdigit():
        return digits[int(char)]
    return char


class FaceDesign:
    """Everything one face needs: names, metrics, the glyph shapes by character, and the slant."""

    def __init__(self, family, resource_id, shapes, slant_degrees, bold=False):
        self.family = family
        self.resource_id = resource_id
        self.shapes = shapes
        self.slant = math.tan(math.radians(slant_degrees))
        self.bold = bold


# --------------------------------------------------------------------------------------------------
# Radio faces ("ZarnLCD", resources 4105 and 4107) and the clock face ("Clock", 4110)


def seven_segment_face(cell_width, narrow_width, box_width, thickness, six_segment_six_nine, narrow_chars,
                       blank_is_narrow):
    gap, flat = 12, 20
    left = (cell_width - box_width) / 2.0
    cell = SegmentCell(left, box_width, DIGIT_HEIGHT, thickness, gap, flat)
    point_size = 160 if thickness < 200 else 200
    narrow_centre = narrow_width / 2.0
    digits = dict(SEVEN_DIGITS)
    if not six_segment_six_nine:
        digits["6"] = "f g e d c"  # no top segment
        digits["9"] = "a b c f g"  # no bottom segment
    shapes = {}
    for char in PRINTABLE_ASCII:
        if char == " ":
            shapes[char] = GlyphShape(narrow_width if blank_is_narrow else cell_width)
        elif char == ".":
            shapes[char] = GlyphShape(narrow_width, [bevelled_square(narrow_centre, point_size / 2.0, point_size, 24)])
        elif char == ",":
            shapes[char] = GlyphShape(narrow_width)  # the decimal point's cell, unlit
        elif char in (":", ";"):
            lower = DIGIT_HEIGHT * 0.27
            upper = DIGIT_HEIGHT * 0.73
            shapes[char] = GlyphShape(narrow_width, [bevelled_square(narrow_centre, lower, point_size, 24),
                                                     bevelled_square(narrow_centre, upper, point_size, 24)])
        elif char in narrow_chars:
            shapes[char] = GlyphShape(narrow_width)
        elif char in digits:
            shapes[char] = GlyphShape(cell_width, cell.shapes(digits[char]))
        elif char in SEVEN_LETTERS:
            shapes[char] = GlyphShape(cell_width, cell.shapes(SEVEN_LETTERS[char]))
        elif char in SEVEN_PUNCTUATION:
            shapes[char] = GlyphShape(cell_width, cell.shapes(SEVEN_PUNCTUATION[char]))
        else:
            raise ValueError("no spelling for %r" % char)
    shapes[".notdef"] = notdef_shape(cell_width, DIGIT_HEIGHT)
    return shapes


RADIO_CELL = 1232  # about 0.6 em: six digit cells and a point cell fill a 46 px frequency window
RADIO_NARROW = 448
RADIO_BOX = 860
RADIO_THICKNESS = 184


def radio_face(six_segment_six_nine):
    return seven_segment_face(RADIO_CELL, RADIO_NARROW, RADIO_BOX, RADIO_THICKNESS, six_segment_six_nine,
                              narrow_chars="", blank_is_narrow=False)


CLOCK_CELL = 1232
CLOCK_NARROW = 512
CLOCK_BOX = 900
CLOCK_THICKNESS = 232


def clock_face():
    # The third cell of the upper line is the point cell; a blank there must keep the layout, so the
    # blank is as narrow as the point.
    return seven_segment_face(CLOCK_CELL, CLOCK_NARROW, CLOCK_BOX, CLOCK_THICKNESS, True, narrow_chars="",
                              blank_is_narrow=True)


# --------------------------------------------------------------------------------------------------
# Autopilot faces ("KAP140" 4108, mode and numeric fields; "KAP140_2" 4109, armed fields)


def autopilot_face(cell_width, narrow_width, box_width, height, thickness, bottom):
    gap, flat = 10, 12
    left = (cell_width - box_width) / 2.0
    cell = SegmentCell(left, box_width, height, thickness, gap, flat, centre_thickness=thickness * 0.85,
                       diagonal_thickness=thickness * 0.95, bottom=bottom)
    narrow_centre = narrow_width / 2.0
    point = thickness * 1.05
    shapes = {}

    def lit(names):
        return GlyphShape(cell_width, cell.shapes(names))

    for char in PRINTABLE_ASCII:
        if char == " ":
            shapes[char] = GlyphShape(cell_width)
        elif char == ",":
            # The lit separator: a point with a short tail, the separator segment of the numeric field.
            cx = narrow_centre
            dot = bevelled_square(cx, bottom + point / 2.0, point, point * 0.15)
            tail = [(cx + point * 0.5, bottom + point * 0.2), (cx - point * 0.15, bottom - point * 0.95),
                    (cx - point * 0.6, bottom - point * 0.95), (cx - point * 0.05, bottom + point * 0.2)]
            shapes[char] = GlyphShape(narrow_width, [dot, tail])
        elif char == ".":
            shapes[char] = GlyphShape(narrow_width)  # the separator cell, unlit
        elif char in (":", ";"):
            shapes[char] = GlyphShape(narrow_width, [
                bevelled_square(narrow_centre, bottom + height * 0.27, point, point * 0.15),
                bevelled_square(narrow_centre, bottom + height * 0.73, point, point * 0.15)])
        elif char == "\\":
            shapes[char] = lit(ALL_FOURTEEN)  # every segment of an alphanumeric cell
        elif char in (")", "|"):
            shapes[char] = lit(SEVEN_WITH_CENTRE)  # every segment of a cell without diagonals
        elif char in SEVEN_DIGITS:
            shapes[char] = lit(expand_middle(SEVEN_DIGITS[char]))
        elif char.upper() in FOURTEEN_LETTERS:
            shapes[char] = lit(FOURTEEN_LETTERS[char.upper()])
        elif char in FOURTEEN_PUNCTUATION:
            shapes[char] = lit(FOURTEEN_PUNCTUATION[char])
        else:
            raise ValueError("no spelling for %r" % char)
    shapes[".notdef"] = notdef_shape(cell_width, height)
    return shapes


def autopilot_mode_face():
    return autopilot_face(cell_width=1152, narrow_width=448, box_width=980, height=DIGIT_HEIGHT, thickness=124,
                          bottom=0)


def autopilot_armed_face():
    # Smaller letters on the same baseline: the armed line sits under the mode line.
    return autopilot_face(cell_width=896, narrow_width=384, box_width=740, height=920, thickness=96, bottom=0)


# --------------------------------------------------------------------------------------------------
# Course-deviation face ("ZarnLCD2", 4106)

CDI_SCALE = 1344  # scale and centre cells
CDI_NARROW = 896  # end cells: two thirds of a scale cell, so the 31 needle positions are evenly spaced
CDI_NEEDLE = 120
# Lower than the digits: the top of the line stays clear for the OBS label beside the centre cell.
CDI_HEIGHT = 1150


def cdi_face():
    s, n, h = CDI_SCALE, CDI_NARROW, CDI_HEIGHT
    third = s / 3.0
    needle_x = [third / 2.0, third * 1.5, third * 2.5]  # left, middle, right third of a scale cell
    end_needle_x = [third / 2.0, third * 1.5]  # left and right half of an end cell
    flat = 20

    def needle(x, y0=0.0, y1=h):
        return vbar(y0, y1, x, CDI_NEEDLE, flat)

    dot = bevelled_square(s / 2.0, h / 2.0, 150, 24)
    end_bar = vbar(h * 0.25, h * 0.75, n / 2.0, 110, flat)
    # Marker band of the centre cell; the middle needle stops short of it above and below.
    band_lo, band_hi = h * 0.28, h * 0.72
    band_gap = 60
    marker_width = 2 * (needle_x[2] - needle_x[1]) - CDI_NEEDLE - 2 * 50
    to_triangle = triangle_up(s / 2.0, band_lo, band_hi, marker_width)
    from_triangle = triangle_down(s / 2.0, band_lo, band_hi, marker_width)
    localizer = diamond_outline(s / 2.0, h / 2.0, marker_width * 0.42, (band_hi - band_lo) * 0.46, 80)
    centre_needles = [[needle(needle_x[0])],
                      [needle(needle_x[1], 0.0, band_lo - band_gap), needle(needle_x[1], band_hi + band_gap, h)],
                      [needle(needle_x[2])]]

    def centre_needle(i):
        return centre_needles[i]

    # Letter segments of the scale cell: their verticals stand on the left and right needle positions.
    letter_t = 150
    letters = SegmentCell(needle_x[0] - letter_t / 2.0, needle_x[2] - needle_x[0] + letter_t, h, letter_t, 12, flat)

    shapes = {}
    blank_scale = GlyphShape(s)
    for char in PRINTABLE_ASCII:
        shapes[char] = blank_scale
    # Scale cells.
    shapes["-"] = GlyphShape(s, [dot])
    shapes["["] = GlyphShape(s, [dot, needle(needle_x[0])])
    shapes["|"] = GlyphShape(s, [dot, needle(needle_x[1])])
    shapes["]"] = GlyphShape(s, [dot, needle(needle_x[2])])
    scale_all = [dot] + [needle(x) for x in needle_x]
    shapes["W"] = GlyphShape(s, scale_all)
    shapes["#"] = GlyphShape(s, scale_all + letters.shapes("a b c d e f g"))
    # End cells.
    shapes["_"] = GlyphShape(n, [end_bar])
    shapes["{"] = GlyphShape(n, [end_bar, needle(end_needle_x[0])])
    shapes["}"] = GlyphShape(n, [end_bar, needle(end_needle_x[1])])
    shapes["H"] = GlyphShape(n, [end_bar] + [needle(x) for x in end_needle_x])
    shapes["~"] = GlyphShape(n)
    # Centre cell.
    markers = {"x": localizer, "^": [to_triangle], "v": [from_triangle]}
    shapes["x"] = GlyphShape(s, markers["x"])
    shapes["^"] = GlyphShape(s, markers["^"])
    shapes["v"] = GlyphShape(s, markers["v"])
    for base, marker in (("0", "x"), ("3", "^"), ("6", "v")):
        for i in range(3):
            shapes[chr(ord(base) + i)] = GlyphShape(s, markers[marker] + centre_needle(i))
    centre_all = markers["x"] + markers["^"] + markers["v"] + centre_needle(0) + centre_needle(1) + centre_needle(2)
    shapes["X"] = GlyphShape(s, centre_all)
    shapes[" "] = GlyphShape(s)
    # Letters of the flag ("FLAG") and of any other text, on the letter segments of a scale cell.
    for char in PRINTABLE_ASCII:
        if char.isalpha() and char not in "HXWxv":
            spelling = SEVEN_LETTERS.get(char.upper())
            shapes[char] = GlyphShape(s, letters.shapes(spelling))
    shapes[".notdef"] = notdef_shape(s, h)
    return shapes


# --------------------------------------------------------------------------------------------------
# Font files


def faces():
    return [
        FaceDesign("ZarnLCD", 4105, radio_face(six_segment_six_nine=False), slant_degrees=5),
        FaceDesign("ZarnLCD2", 4106, cdi_face(), slant_degrees=0),
        FaceDesign("ZarnLCD", 4107, radio_face(six_segment_six_nine=True), slant_degrees=5),
        FaceDesign("KAP140", 4108, autopilot_mode_face(), slant_degrees=5),
        FaceDesign("KAP140_2", 4109, autopilot_armed_face(), slant_degrees=5),
        FaceDesign("Clock", 4110, clock_face(), slant_degrees=0, bold=True),
    ]


def file_name(face):
    return "%d_%s.ttf" % (face.resource_id, face.family)


def build_font(face):
    order = [".notdef"] + [glyph_name(c) for c in PRINTABLE_ASCII]
    fb = FontBuilder(UNITS_PER_EM, isTTF=True)
    fb.setupGlyphOrder(order)
    cmap = {ord(c): glyph_name(c) for c in PRINTABLE_ASCII}
    cmap[0xA0] = "space"  # no-break space draws as a blank cell
    fb.setupCharacterMap(cmap)
    glyphs = {".notdef": to_glyph(face.shapes[".notdef"], face.slant)}
    advances = {".notdef": face.shapes[".notdef"].advance}
    for c in PRINTABLE_ASCII:
        glyphs[glyph_name(c)] = to_glyph(face.shapes[c], face.slant)
        advances[glyph_name(c)] = face.shapes[c].advance
    fb.setupGlyf(glyphs)
    glyf = fb.font["glyf"]
    metrics = {}
    for name in order:
        glyph = glyf[name]
        lsb = glyph.xMin if glyph.numberOfContours else 0
        metrics[name] = (advances[name], lsb)
    fb.setupHorizontalMetrics(metrics)
    fb.setupHorizontalHeader(ascent=ASCENT, descent=-DESCENT, lineGap=0)
    style = "Bold" if face.bold else "Regular"
    full = face.family if not face.bold else "%s Bold" % face.family
    ps = face.family if not face.bold else "%s-Bold" % face.family
    fb.setupNameTable({
        "familyName": face.family,
        "styleName": style,
        "uniqueFontIdentifier": "Zarn:%s:%s:%d" % (face.family, style, face.resource_id),
        "fullName": full,
        "version": FONT_VERSION,
        "psName": ps,
    })
    fs_selection = (0x20 if face.bold else 0x40) | 0x80  # bold or regular; use the typo metrics
    fb.setupOS2(
        version=4,
        usWeightClass=700 if face.bold else 400,
        fsType=0,  # installable: a private font collection may load it from memory
        achVendID="ZARN",
        fsSelection=fs_selection,
        sTypoAscender=ASCENT,
        sTypoDescender=-DESCENT,
        sTypoLineGap=0,
        usWinAscent=ASCENT,
        usWinDescent=DESCENT,
        sxHeight=DIGIT_HEIGHT,
        sCapHeight=DIGIT_HEIGHT,
        ulUnicodeRange1=1,  # Basic Latin
        ulCodePageRange1=1,  # Latin 1
        usFirstCharIndex=0x20,
        usLastCharIndex=0xA0,
        yStrikeoutSize=RADIO_THICKNESS,
        yStrikeoutPosition=DIGIT_HEIGHT // 2,
    )
    italic_angle = -math.degrees(math.atan(face.slant))
    fb.setupPost(keepGlyphNames=True, italicAngle=round(italic_angle, 2), underlinePosition=-200,
                 underlineThickness=100, isFixedPitch=0)
    fb.updateHead(created=FIXED_DATE, modified=FIXED_DATE, macStyle=1 if face.bold else 0, lowestRecPPEM=8)
    setup_gasp(fb.font)
    return fb.font


def setup_gasp(font):
    from fontTools.ttLib import newTable

    gasp = newTable("gasp")
    gasp.version = 1
    gasp.gaspRange = {0xFFFF: 0x000F}  # smooth at every size; the outlines carry no hinting
    font["gasp"] = gasp


def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    default_output = os.path.normpath(os.path.join(here, "..", "..", "avionics", "resources", "fonts"))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--output", default=default_output, help="folder for the .ttf files")
    args = parser.parse_args(argv)
    os.makedirs(args.output, exist_ok=True)
    for face in faces():
        font = build_font(face)
        path = os.path.join(args.output, file_name(face))
        font.save(path)
        print("wrote %s (%s, %d glyphs)" % (path, face.family, len(font.getGlyphOrder())))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
