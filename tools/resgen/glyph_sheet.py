#!/usr/bin/python3
"""Renders the LCD faces to PNG sheets so that the look can be judged by eye.

    /usr/bin/python3 tools/resgen/glyph_sheet.py [--fonts DIR] [--bitmaps DIR] [--output DIR]

Writes to build/res/sheets/ by default:
  faces.png    every glyph of every face, lit over its cell's all-segments pattern
  devices.png  each display's all-segments pattern in the unlit colour with lit texts over it,
               at the device's pixel size
  panel.png    the whole 1024 x 447 surface as the module lays it out: dark panel, every unlit
               segment, a set of lit texts, and the clock face
  clock.png    the clock's faces composed at a few light-knob settings

Text is placed the way GDI+ places it for a layout box (x, y, 0, 0): the top of the line at y, the
baseline one cell ascent lower, 1/6 em of padding at the start of a near-aligned line and at the end
of a far-aligned one, trailing blanks not counted when centring.
"""

import argparse
import os
import sys

from PIL import Image, ImageDraw, ImageFont

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))

PANEL = (0x04, 0x00, 0x00)
LIT = (0xDB, 0x12, 0x00)
UNLIT = (0x16, 0x04, 0x00)
CLOCK_TEXT = (0x11, 0x11, 0x11)
LABEL = (0x90, 0x90, 0x90)

FACES = {
    4105: "4105_ZarnLCD.ttf",
    4106: "4106_ZarnLCD2.ttf",
    4107: "4107_ZarnLCD.ttf",
    4108: "4108_KAP140.ttf",
    4109: "4109_KAP140_2.ttf",
    4110: "4110_Clock.ttf",
}

LABEL_FONT_FILES = [
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
    "/usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf",
]


class Faces:
    def __init__(self, folder):
        self.folder = folder
        self.cache = {}

    def get(self, resource_id, size):
        key = (resource_id, size)
        if key not in self.cache:
            path = os.path.join(self.folder, FACES[resource_id])
            self.cache[key] = ImageFont.truetype(path, size, layout_engine=ImageFont.Layout.BASIC)
        return self.cache[key]


def label_font(size):
    for path in LABEL_FONT_FILES:
        if os.path.exists(path):
            return ImageFont.truetype(path, size, layout_engine=ImageFont.Layout.BASIC)
    return ImageFont.load_default()


def ascent_of(font):
    return font.getmetrics()[0]


def advance(font, text):
    return font.getlength(text)


def draw_text(draw, font, x, y, text, fill, align="left"):
    """GDI+'s DrawString into the layout box (x, y, 0, 0)."""
    size = font.size
    lines = text.split("\n")
    line_pitch = sum(font.getmetrics())
    for number, line in enumerate(lines):
        width = advance(font, line.rstrip(" "))
        if align == "left":
            left = x + size / 6.0
        elif align == "right":
            left = x - size / 6.0 - width
        else:
            left = x - width / 2.0
        baseline = y + ascent_of(font) + number * line_pitch
        draw.text((left, baseline), line, font=font, fill=fill, anchor="ls")


# Each device: its fields (face, size, offset, alignment, all-segments pattern, sample lit texts).
# Offsets and patterns are those the displays use; the samples are texts they can show.
DEVICES = [
    ("COM (ZarnLCD 4105)", (-5, 0), [
        (4105, 46, (-2, 0), "left", "188.888", ["118.27 ", "136.97 ", "121.50 "]),
        (4105, 46, (175, 0), "left", "188.888", [" --,- ", "124.85 ", "119.10 "]),
        (4105, 46, (234, 37), "left", "88", ["12", " 7", "32"]),
    ]),
    ("NAV (ZarnLCD 4105, ZarnLCD2 4106)", (362, 0), [
        (4105, 46, (-6, 0), "left", "188.88", ["110.50", "117.95", "109.10"]),
        (4105, 46, (162, 0), "left", "188.88", ["  L,OC", "  0,45", "  2:05"]),
        (4106, 44, (3, 38), "left", "H####XWWWWH", ["_----7----_", "~FLAG ----_", "{----1----_"]),
    ]),
    ("ADF (ZarnLCD 4107)", (0, 189), [
        (4107, 46, (90, 7), "left", "1888", ["1750", " 350", " 890"]),
        (4107, 46, (290, 7), "left", "88:88", [" 3,50", "12,34", "  :45"]),
    ]),
    ("Transponder (ZarnLCD 4107)", (0, 273), [
        (4107, 46, (140, 7), "right", "-888", ["045", "-005", "-888"]),
        (4107, 46, (275, 7), "left", "8888", ["1200", "76--", "7000"]),
    ]),
    ("DME (ZarnLCD 4107)", (500, 189), [
        (4107, 46, (80, 4), "centre", "888", ["123", " 54", "---"]),
        (4107, 46, (145, 4), "left", "888.", ["113.", "---", "999"]),
        (4107, 46, (280, 4), "centre", "88", ["15", "--", "99"]),
        (4107, 46, (96, 4), "centre", ".", [".", ".", "."]),
    ]),
    ("Autopilot (KAP140 4108, KAP140_2 4109)", (427, 252), [
        (4108, 46, (1, 14), "left", "\\)\\", ["ROL", "HDG", "AP "]),
        (4109, 46, (50, 52), "centre", "\\8\\", ["NAV", "APR", " GS"]),
        (4108, 46, (180, 14), "centre", "8\\|", [" VS", "ALT", "PFT"]),
        (4109, 46, (180, 52), "centre", "|8|", ["ALT", "", "ALT"]),
        (4108, 46, (252, 14), "left", "88,888", [" 1,500", "29,92 ", " 0,500"]),
    ]),
]


def sheet_faces(faces, out, size=46, ids=None):
    rows = []
    for resource_id, name in sorted(FACES.items()):
        if ids and resource_id not in ids:
            continue
        font = faces.get(resource_id, size)
        chars = [chr(c) for c in range(0x20, 0x7F)]
        rows.append((resource_id, name, font, chars))
    cell_w, cell_h = int(size * 0.9) + 2, int(size * 1.25) + 20
    columns = max(8, 1000 // cell_w)
    height = 10
    for _, _, _, chars in rows:
        height += 28 + ((len(chars) + columns - 1) // columns) * cell_h
    image = Image.new("RGB", (columns * cell_w + 20, height), PANEL)
    draw = ImageDraw.Draw(image)
    small = label_font(12)
    title = label_font(16)
    y = 10
    for resource_id, name, font, chars in rows:
        draw.text((10, y), "%d  %s" % (resource_id, name), font=title, fill=LABEL)
        y += 24
        for i, char in enumerate(chars):
            cx = 10 + (i % columns) * cell_w
            cy = y + (i // columns) * cell_h
            draw.rectangle([cx, cy, cx + cell_w - 2, cy + cell_h - 4], outline=(0x20, 0x10, 0x10))
            draw.text((cx + 3, cy + 2), "%r" % char if char != " " else "' '", font=small, fill=LABEL)
            ghost = ghost_for(resource_id, char)
            if ghost:
                draw.text((cx + 4, cy + 16 + ascent_of(font)), ghost, font=font, fill=UNLIT, anchor="ls")
            draw.text((cx + 4, cy + 16 + ascent_of(font)), char, font=font, fill=LIT, anchor="ls")
            width = advance(font, char)
            draw.line([cx + 4, cy + cell_h - 8, cx + 4 + width, cy + cell_h - 8], fill=(0x50, 0x50, 0x50))
        y += ((len(chars) + columns - 1) // columns) * cell_h + 4
    image.save(out)


def ghost_for(resource_id, char):
    """The all-segments glyph of the cell a character is drawn in (for the glyph grid)."""
    if resource_id in (4105, 4107, 4110):
        return "8" if len(char.strip()) else ""
    if resource_id == 4106:
        if char in "_{}H~":
            return "H"
        if char in "x^v012345678X ":
            return "X"
        if char in "-[|]W":
            return "W"
        return "#"
    return "\\"


def field_left(faces, field):
    """Where a field's all-segments pattern starts, relative to the device origin."""
    resource_id, size, (dx, _), align, pattern, _ = field
    font = faces.get(resource_id, size)
    width = advance(font, pattern.rstrip(" "))
    if align == "left":
        return dx + size / 6.0
    if align == "right":
        return dx - size / 6.0 - width
    return dx - width / 2.0


def sheet_devices(faces, out):
    samples = 3
    row_height = 100
    width = 900
    height = 20 + len(DEVICES) * (samples * row_height + 30)
    image = Image.new("RGB", (width, height), PANEL)
    draw = ImageDraw.Draw(image)
    title = label_font(16)
    y = 10
    for name, origin, fields in DEVICES:
        draw.text((10, y), name, font=title, fill=LABEL)
        y += 24
        left_edge = min(field_left(faces, f) for f in fields)
        for sample in range(samples):
            x0 = 20 - left_edge
            for resource_id, size, (dx, dy), align, pattern, texts in fields:
                font = faces.get(resource_id, size)
                draw_text(draw, font, x0 + dx, y + dy, pattern, UNLIT, align)
                draw_text(draw, font, x0 + dx, y + dy, texts[sample], LIT, align)
            y += row_height
        y += 6
    image.save(out)


def load_bitmap(folder, name):
    path = os.path.join(folder, name)
    return Image.open(path).convert("RGB") if os.path.exists(path) else None


def compose_clock(face, glow, lit, panel_knob, glare_knob):
    """The clock's panel face and lightmap face as the display composes them."""
    w, h = glow.size
    p = min(1.0, max(0.0, int(panel_knob) * 0.03125 * 0.9))
    g = min(1.0, max(0.0, int(glare_knob) * 0.03125))
    panel = face.resize((w, h), Image.BICUBIC) if face.size != (w, h) else face.copy()
    panel = Image.blend(panel, glow, p)
    lightmap = Image.new("RGB", face.size, (0, 0, 0))
    lightmap = Image.blend(lightmap, lit, g)
    region = lightmap.crop((0, 0, w, h))
    lightmap.paste(Image.blend(region, glow, p), (0, 0))
    return panel, lightmap


def draw_clock_texts(draw, faces, x, y, top, bottom, colour, mode=1):
    font = faces.get(4110, 65)
    draw.line([int(x), int(y) + 92, int(x) + 280, int(y) + 92], fill=colour, width=4)
    draw_text(draw, font, x + 240, y + 15, top, colour, "right")
    draw_text(draw, font, x + 275, y + 96, bottom, colour, "right")
    labels = label_font(20)
    for text, (lx, ly) in (("UT", (30, 100)), ("LT", (65, 100)), ("FT", (30, 140)), ("ET", (65, 140))):
        draw_text(draw, labels, x + lx, y + ly, text, colour, "centre")
    arrows = [
        [(28, 124), (40, 130), (16, 130)],
        [(63, 124), (75, 130), (51, 130)],
        [(28, 164), (40, 170), (16, 170)],
        [(63, 164), (75, 170), (51, 170)],
    ]
    draw.polygon([(x + ax, y + ay) for ax, ay in arrows[mode]], fill=colour)


def sheet_clock(faces, bitmaps, out):
    face = load_bitmap(bitmaps, "4111_clock_face.bmp")
    glow = load_bitmap(bitmaps, "4112_clock_glow.bmp")
    lit = load_bitmap(bitmaps, "4113_clock_lit.bmp")
    if not (face and glow and lit):
        return False
    settings = [(0, 0), (8, 8), (20, 16), (32, 32)]
    image = Image.new("RGB", (len(settings) * 300 + 20, 2 * 205 + 40), PANEL)
    draw = ImageDraw.Draw(image)
    small = label_font(14)
    for i, (pk, gk) in enumerate(settings):
        panel, lightmap = compose_clock(face, glow, lit, pk, gk)
        x = 10 + i * 300
        image.paste(panel, (x, 30))
        draw_clock_texts(draw, faces, x, 30, "28.0E", "12:34", CLOCK_TEXT)
        image.paste(lightmap, (x, 245))
        grey = min(255, 2 * gk)
        draw_clock_texts(draw, faces, x, 245, " 5 9F", "01:05", (grey, grey, grey), mode=2)
        draw.text((x, 8), "panel %d, glareshield %d" % (pk, gk), font=small, fill=LABEL)
    image.save(out)
    return True


def panel_devices():
    """The devices as the surface holds them: the COM/NAV units twice, one above the other."""
    second_row = [(name + " 2", (ox, oy + 94), fields) for name, (ox, oy), fields in DEVICES[:2]]
    return DEVICES + second_row


def sheet_panel(faces, bitmaps, out, sample=0):
    image = Image.new("RGB", (1024, 447), PANEL)
    draw = ImageDraw.Draw(image)
    for _, (ox, oy), fields in panel_devices():
        for resource_id, size, (dx, dy), align, pattern, texts in fields:
            font = faces.get(resource_id, size)
            draw_text(draw, font, ox + dx, oy + dy, pattern, UNLIT, align)
    # Annunciator labels and shapes, in the unlit colour as the background has them.
    labels = [
        # COM 1 and 2
        ((-5 + 188, 12), "T\nR", 16), ((-5 + 226, 50), "CH", 16), ((-5 + 226, 68), "PG", 16),
        ((-5 + 188, 106), "T\nR", 16), ((-5 + 226, 144), "CH", 16), ((-5 + 226, 162), "PG", 16),
        # NAV 1 and 2
        ((362 + 166, 7), "O\nB\nS", 12), ((362 + 340, 10), "TO", 15), ((362 + 340, 30), "FR", 15),
        ((362 + 340, 50), "ET", 15), ((362 + 166, 101), "O\nB\nS", 12), ((362 + 340, 104), "TO", 15),
        ((362 + 340, 124), "FR", 15), ((362 + 340, 144), "ET", 15),
        # ADF
        ((70, 209), "ANT", 16), ((70, 229), "ADF", 16), ((240, 209), "BFO", 16), ((265, 229), "FRQ", 16),
        ((450, 209), "FLT", 16), ((454, 229), "ET", 16),
        # transponder
        ((180, 293), "ALT", 16), ((180, 313), "GND", 16), ((226, 293), "ON", 16), ((223, 313), "SBY", 16),
        ((270, 293), "R", 16), ((41, 318), "FL", 16),
        # DME
        ((555, 244), "NM", 16), ((720, 244), "MHZ", 16), ((670, 244), "KT", 16), ((620, 244), "RMT", 16),
        ((772, 244), "MIN", 16),
        # autopilot
        ((427 + 102, 302), "A\nR\nM", 15), ((427 + 232, 302), "A\nR\nM", 15), ((427 + 125, 283), "AP", 16),
        ((427 + 251, 300), "P\nT", 15), ((427 + 296, 317), "ALERT", 16), ((427 + 306, 336), "HPA", 16),
        ((427 + 384, 336), "IN HG", 16), ((427 + 360, 317), "FPM", 16), ((427 + 396, 317), "FT", 16),
        ((427 + 125, 310), "YD", 16),
    ]
    for (x, y), text, size in labels:
        draw_text(draw, label_font(size), x, y, text, UNLIT, "centre")
    ax, ay = 427, 252
    draw.rectangle([ax + 110, ay + 30, ax + 138, ay + 49], outline=UNLIT, width=2)
    draw.line([ax + 110, ay + 57, ax + 138, ay + 57], fill=UNLIT, width=2)
    draw.line([ax + 110, ay + 76, ax + 138, ay + 76], fill=UNLIT, width=2)
    draw.polygon([(ax + 250, ay + 30), (ax + 245, ay + 42), (ax + 255, ay + 42)], fill=UNLIT)
    draw.polygon([(ax + 250, ay + 97), (ax + 245, ay + 85), (ax + 255, ay + 85)], fill=UNLIT)
    face = load_bitmap(bitmaps, "4111_clock_face.bmp")
    glow = load_bitmap(bitmaps, "4112_clock_glow.bmp")
    lit_face = load_bitmap(bitmaps, "4113_clock_lit.bmp")
    if face and glow and lit_face:
        panel, _ = compose_clock(face, glow, lit_face, 16, 0)
        image.paste(panel, (726, 1))
        draw_clock_texts(draw, faces, 726, 1, "28.0E", "12:34", CLOCK_TEXT)
    # Live texts.
    for _, (ox, oy), fields in panel_devices():
        for resource_id, size, (dx, dy), align, pattern, texts in fields:
            font = faces.get(resource_id, size)
            draw_text(draw, font, ox + dx, oy + dy, texts[sample], LIT, align)
    lit_labels = [((-5 + 226, 50), "CH", 16), ((362 + 340, 10), "TO", 15), ((450, 209), "FLT", 16),
                  ((226, 293), "ON", 16), ((555, 244), "NM", 16), ((670, 244), "KT", 16),
                  ((772, 244), "MIN", 16), ((427 + 125, 283), "AP", 16), ((427 + 396, 317), "FT", 16),
                  ((427 + 102, 302), "A\nR\nM", 15)]
    for (x, y), text, size in lit_labels:
        draw_text(draw, label_font(size), x, y, text, LIT, "centre")
    draw.rectangle([ax + 110, ay + 30, ax + 138, ay + 49], outline=LIT, width=2)
    draw.line([362, 10, 362, 84], fill=LIT, width=2)
    draw.line([362, 104, 362, 178], fill=LIT, width=2)
    image.save(out)


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--fonts", default=os.path.join(ROOT, "avionics", "resources", "fonts"))
    parser.add_argument("--bitmaps", default=os.path.join(ROOT, "avionics", "resources", "bitmaps"))
    parser.add_argument("--output", default=os.path.join(ROOT, "build", "res", "sheets"))
    args = parser.parse_args(argv)
    os.makedirs(args.output, exist_ok=True)
    faces = Faces(args.fonts)
    sheet_faces(faces, os.path.join(args.output, "faces.png"))
    for resource_id in sorted(FACES):
        sheet_faces(faces, os.path.join(args.output, "face_%d_large.png" % resource_id), size=110,
                    ids=[resource_id])
    sheet_devices(faces, os.path.join(args.output, "devices.png"))
    for sample in range(3):
        sheet_panel(faces, args.bitmaps, os.path.join(args.output, "panel%d.png" % sample), sample)
    sheet_clock(faces, args.bitmaps, os.path.join(args.output, "clock.png"))
    print("sheets written to %s" % args.output)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
