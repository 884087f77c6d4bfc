#!/usr/bin/python3
"""Generates a sample aircraft folder for the illumination module: aircraft.cfg and its night-lighting
textures, 1024 x 1024 24-bit BMP files as the gauges read them.

    /usr/bin/python3 tools/resgen/make_lighting_textures.py --out DIR [--title TITLE] [--variant NAME]

Writes (nothing is committed; run it into the build tree):
  DIR/aircraft.cfg                  two [fltsim.N] sections: TITLE with texture=NAME, and
                                    "TITLE (default)" without a texture variant
  DIR/texture/<file>.bmp            the ten lighting textures of the six gauges
  DIR/texture.NAME/tovi_c1_l.bmp    the variant's own texture for "c1" (blue-white instead of amber),
                                    so that a host flying TITLE shows which folder "c1" came from
The module itself goes into a folder directly below DIR (e.g. DIR/panel/Tovi_Illumination.so): it finds
aircraft.cfg as <module folder>/../aircraft.cfg.

Each texture is black where no light falls, with soft pools of light over labelled instrument areas; the
first bitmaps are amber flood light (they follow "GlareshieldLightKnob"), the second ones have a colour
of their own per knob. The same Pillow version gives the same bytes on every run.
"""

import argparse
import os
import sys

from PIL import Image, ImageChops, ImageDraw, ImageFilter, ImageFont

EDGE = 1024

AMBER = (255, 176, 92)
GREEN = (150, 255, 170)
CYAN = (120, 220, 255)
RED = (255, 90, 60)
BLUE_WHITE = (200, 220, 255)

# file name -> (light colour, label, pools of light as (x, y, radius))
TEXTURES = {
    "tovi_c2_l.bmp": (AMBER, "C2 GLARESHIELD", [(200, 300, 150), (520, 260, 170), (840, 300, 150)]),
    "tovi_c2_l_fuelselector.bmp": (RED, "FUEL SELECTOR", [(512, 760, 140)]),
    "tovi_c1_l.bmp": (AMBER, "C1 LEFT PANEL", [(260, 260, 180), (260, 700, 180), (720, 480, 220)]),
    "tovi_c5_l.bmp": (AMBER, "C5 RIGHT PANEL", [(300, 512, 200), (760, 300, 160), (760, 760, 160)]),
    "tovi_c7_l.bmp": (AMBER, "C7 CENTRE STACK", [(512, 200, 160), (512, 840, 160)]),
    "tovi_c7_l_radiostack.bmp": (GREEN, "RADIO STACK", [(512, 420, 120), (512, 600, 120)]),
    "vc_gxml_l1.bmp": (AMBER, "GXML FLOOD", [(300, 300, 200), (724, 724, 200)]),
    "vc_gxml_l2.bmp": (CYAN, "GXML PANEL", [(724, 300, 160), (300, 724, 160)]),
    "tovi_c9_l.bmp": (AMBER, "C9 PEDESTAL", [(512, 512, 260)]),
    "tovi_c9_l2.bmp": (CYAN, "C9 SWITCHES", [(200, 860, 110), (512, 860, 110), (824, 860, 110)]),
}

VARIANT_TEXTURE = "tovi_c1_l.bmp"


def lighting_texture(colour, label, pools):
    """Black ground, blurred pools of light, instrument rings and the label lit by the same light."""
    light = Image.new("L", (EDGE, EDGE), 0)
    draw = ImageDraw.Draw(light)
    for x, y, radius in pools:
        for step in range(8, 0, -1):
            r = radius * step / 8
            level = int(255 * (1 - (step - 1) / 8) ** 1.5)
            draw.ellipse((x - r, y - r, x + r, y + r), fill=level)
    light = light.filter(ImageFilter.GaussianBlur(radius=24))

    marks = Image.new("L", (EDGE, EDGE), 0)
    marks_draw = ImageDraw.Draw(marks)
    for x, y, radius in pools:
        ring = radius * 0.55
        marks_draw.ellipse((x - ring, y - ring, x + ring, y + ring), outline=255, width=6)
        marks_draw.rectangle((x - 3, y - ring - 18, x + 3, y - ring - 4), fill=255)
    marks_draw.text((24, 24), label, fill=255, font=ImageFont.load_default())
    marks_draw.rectangle((16, 16, EDGE - 17, EDGE - 17), outline=96, width=2)

    # Markings are lit where the light falls, and a little even outside it (backlit legends).
    backlight = light.point(lambda v: min(255, v + 64))
    amount = ImageChops.add(light, ImageChops.multiply(marks, backlight))
    channels = [amount.point(lambda v, c=c: v * c // 255) for c in colour]
    return Image.merge("RGB", channels)


def write_bmp(picture, path):
    picture.save(path, format="BMP")
    with open(path, "rb") as f:
        header = f.read(54)
    # The gauges read only uncompressed 24-bit "BM" files with their 3 MiB of pixels after the offset.
    if header[:2] != b"BM" or header[28] != 24 or header[30:34] != b"\0\0\0\0":
        sys.exit("unexpected BMP form written to " + path)


def aircraft_cfg(title, variant):
    return ("[fltsim.0]\r\n"
            "title=" + title + "   // the variant with its own lighting textures\r\n"
            "texture=" + variant + "\r\n"
            "\r\n"
            "[fltsim.1]\r\n"
            "title=" + title + " (default)\r\n"
            "texture=\r\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--out", required=True, help="the aircraft folder to write")
    parser.add_argument("--title", default="Zarnwing 172 Trainer", help="aircraft title of the variant section")
    parser.add_argument("--variant", default="night", help="texture variant of that section")
    args = parser.parse_args()

    texture_dir = os.path.join(args.out, "texture")
    variant_dir = os.path.join(args.out, "texture." + args.variant)
    os.makedirs(texture_dir, exist_ok=True)
    os.makedirs(variant_dir, exist_ok=True)
    for name, (colour, label, pools) in TEXTURES.items():
        write_bmp(lighting_texture(colour, label, pools), os.path.join(texture_dir, name))
    colour, label, pools = TEXTURES[VARIANT_TEXTURE]
    write_bmp(lighting_texture(BLUE_WHITE, label + " (" + args.variant.upper() + ")", pools),
              os.path.join(variant_dir, VARIANT_TEXTURE))
    with open(os.path.join(args.out, "aircraft.cfg"), "w", newline="") as f:
        f.write(aircraft_cfg(args.title, args.variant))
    return 0


if __name__ == "__main__":
    sys.exit(main())
