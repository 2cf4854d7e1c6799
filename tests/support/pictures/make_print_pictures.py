#!/usr/bin/python3
"""Writes JPEGs as print and photo software write them, beside the pictures they were made from.

    make_print_pictures.py DIR

original.bmp       64 x 48: twelve blocks of 16 x 16 in colours that need all four inks, each
                   block a whole number of the JPEGs' 8 x 8 blocks, so a decode matches it
                   within rounding
cmyk.jpg           the original separated by ImageMagick (-colorspace CMYK), written by Pillow
                   as CMYK with Adobe's marker (inverted inks, as Adobe writes them)
original-63.bmp    63 x 48, the original less its last column: rows of odd width, and a last
                   block column that covers only part of the JPEGs' last 8 x 8 blocks
cmyk-unmarked.jpg  original-63.bmp separated the same way, written as CMYK without Adobe's
                   marker (the inks themselves), as software that does not follow Adobe writes it
ycck.jpg           the original as ImageMagick's `convert -colorspace CMYK` writes it: YCCK with
                   Adobe's marker
gray.jpg           the original in grey (Pillow), one component
gray.bmp           that grey as a bitmap

Each JPEG is checked to be of the kind named here, so that a tool writing another kind fails
this run instead of leaving the tests something else to decode.
"""
import io
import os
import struct
import subprocess
import sys

from PIL import Image

BLOCK = 16
COLOURS = [
    [0xE01010, 0x10C010, 0x1010E0, 0xE0E010],
    [0x804020, 0x206080, 0xFFFFFF, 0x000000],
    [0xC0C0C0, 0x602080, 0x40A0A0, 0xF08040],
]
QUALITY = 95


def original():
    width, height = BLOCK * len(COLOURS[0]), BLOCK * len(COLOURS)
    picture = Image.new("RGB", (width, height))
    for row, colours in enumerate(COLOURS):
        for column, colour in enumerate(colours):
            rgb = (colour >> 16, (colour >> 8) & 0xFF, colour & 0xFF)
            picture.paste(rgb, (column * BLOCK, row * BLOCK, (column + 1) * BLOCK, (row + 1) * BLOCK))
    return picture


def without_adobe_marker(jpeg):
    """The JPEG data with its Adobe segments (APP14) left out."""
    kept, at = [jpeg[:2]], 2
    while at + 4 <= len(jpeg) and jpeg[at] == 0xFF and jpeg[at + 1] != 0xDA:
        end = at + 2 + struct.unpack(">H", jpeg[at + 2:at + 4])[0]
        if jpeg[at + 1] != 0xEE:
            kept.append(jpeg[at:end])
        at = end
    kept.append(jpeg[at:])
    return b"".join(kept)


def separation(bmp):
    """The bitmap's CMYK separation by ImageMagick, 4 bytes a pixel, each the ink."""
    return subprocess.run(["convert", bmp, "-colorspace", "CMYK", "-depth", "8", "CMYK:-"],
                          check=True, capture_output=True).stdout


def jpeg_kind(path):
    """The number of components and Adobe's colour transform (None without the marker)."""
    with open(path, "rb") as f:
        data = f.read()
    components, transform = None, None
    at = 2
    while at + 4 <= len(data) and data[at] == 0xFF:
        marker = data[at + 1]
        length = struct.unpack(">H", data[at + 2:at + 4])[0]
        segment = data[at + 4:at + 2 + length]
        if marker == 0xEE and segment[:5] == b"Adobe" and len(segment) >= 12:
            transform = segment[11]
        elif marker in (0xC0, 0xC1, 0xC2):
            components = segment[5]
        elif marker == 0xDA:
            break
        at += 2 + length
    return components, transform


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_print_pictures.py DIR")
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    path = lambda name: os.path.join(out, name)

    rgb = original()
    rgb.save(path("original.bmp"))
    Image.frombytes("CMYK", rgb.size, separation(path("original.bmp"))).save(
        path("cmyk.jpg"), quality=QUALITY)
    narrow = rgb.crop((0, 0, rgb.width - 1, rgb.height))
    narrow.save(path("original-63.bmp"))
    # Pillow writes CMYK as Adobe does, inverting each sample and adding the marker: it is
    # given the inks inverted, so that the samples it stores are the inks themselves, and its
    # marker is cut out.
    inverted = bytes(255 - ink for ink in separation(path("original-63.bmp")))
    marked = io.BytesIO()
    Image.frombytes("CMYK", narrow.size, inverted).save(marked, "JPEG", quality=QUALITY)
    with open(path("cmyk-unmarked.jpg"), "wb") as f:
        f.write(without_adobe_marker(marked.getvalue()))
    subprocess.run(["convert", path("original.bmp"), "-colorspace", "CMYK", "-quality",
                    str(QUALITY), path("ycck.jpg")], check=True)
    grey = rgb.convert("L")
    grey.save(path("gray.bmp"))
    grey.save(path("gray.jpg"), quality=QUALITY)

    expected = {"cmyk.jpg": (4, 0), "cmyk-unmarked.jpg": (4, None), "ycck.jpg": (4, 2),
                "gray.jpg": (1, None)}
    for name, kind in expected.items():
        if jpeg_kind(path(name)) != kind:
            sys.exit("make_print_pictures.py: %s has (components, transform) %s, not %s"
                     % (name, jpeg_kind(path(name)), kind))


if __name__ == "__main__":
    main()
