#!/usr/bin/env python3
"""Draws setup's dialog pictures as 16-colour Windows bitmaps (the standard VGA palette).

Run it from this folder to rewrite the .bmp files; the forms carry the small ones inline
(print_hex.py NAME.bmp gives the text for a form's Picture.Data)."""
import math
import struct
import sys

PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128),
    (0, 128, 128), (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255)]
BLACK, MAROON, GREEN, OLIVE, NAVY, PURPLE, TEAL, SILVER = range(8)
GREY, RED, LIME, YELLOW, BLUE, FUCHSIA, AQUA, WHITE = range(8, 16)


def write_bmp(path, pixels):
    height = len(pixels)
    width = len(pixels[0])
    row_bytes = ((width + 1) // 2 + 3) // 4 * 4
    data = bytearray()
    for row in reversed(pixels):
        line = bytearray()
        for x in range(0, width, 2):
            high = row[x]
            low = row[x + 1] if x + 1 < width else 0
            line.append(high << 4 | low)
        line.extend(b"\0" * (row_bytes - len(line)))
        data.extend(line)
    palette = b"".join(struct.pack("<BBBB", b, g, r, 0) for (r, g, b) in PALETTE)
    offset = 14 + 40 + len(palette)
    header = struct.pack("<2sIHHI", b"BM", offset + len(data), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 4, 0, len(data), 2835, 2835, 16, 0)
    with open(path, "wb") as f:
        f.write(header + info + palette + data)


def canvas(width, height, colour):
    return [[colour] * width for _ in range(height)]


def fill_rect(p, x0, y0, x1, y1, colour):
    for y in range(max(0, y0), min(len(p), y1)):
        for x in range(max(0, x0), min(len(p[0]), x1)):
            p[y][x] = colour


def fill_circle(p, cx, cy, r, colour):
    for y in range(len(p)):
        for x in range(len(p[0])):
            if (x - cx) ** 2 + (y - cy) ** 2 <= r * r:
                p[y][x] = colour


def line(p, x0, y0, x1, y1, colour, width=1):
    steps = max(abs(x1 - x0), abs(y1 - y0), 1)
    for i in range(steps + 1):
        x = x0 + (x1 - x0) * i / steps
        y = y0 + (y1 - y0) * i / steps
        fill_rect(p, round(x - width / 2), round(y - width / 2), round(x + width / 2) + 1,
                  round(y + width / 2) + 1, colour)


def status_picture():
    # A computer: grey case, a teal screen with a white progress line, a keyboard.
    p = canvas(32, 32, SILVER)
    fill_rect(p, 3, 3, 29, 21, GREY)
    fill_rect(p, 5, 5, 27, 19, TEAL)
    fill_rect(p, 8, 11, 20, 13, WHITE)
    fill_rect(p, 20, 11, 24, 13, NAVY)
    fill_rect(p, 13, 21, 19, 24, GREY)
    fill_rect(p, 4, 24, 28, 29, WHITE)
    fill_rect(p, 4, 28, 28, 29, GREY)
    for x in range(6, 27, 3):
        fill_rect(p, x, 25, x + 2, 27, GREY)
    return p


def unzip_picture():
    # An open yellow box with a green arrow coming down into it.
    p = canvas(36, 37, SILVER)
    fill_rect(p, 4, 20, 32, 35, OLIVE)
    fill_rect(p, 6, 22, 30, 33, YELLOW)
    line(p, 4, 20, 0, 14, OLIVE, 2)
    line(p, 31, 20, 35, 14, OLIVE, 2)
    fill_rect(p, 15, 2, 21, 16, GREEN)
    for i in range(8):
        fill_rect(p, 10 + i, 14 + i, 26 - i, 15 + i, GREEN)
    return p


def transfer_picture():
    # A blue globe with green land and a red arrow across it.
    p = canvas(37, 36, SILVER)
    fill_circle(p, 18, 18, 15, BLUE)
    fill_circle(p, 12, 13, 6, GREEN)
    fill_circle(p, 24, 24, 5, GREEN)
    line(p, 3, 32, 33, 6, RED, 2)
    line(p, 33, 6, 25, 7, RED, 2)
    line(p, 33, 6, 31, 14, RED, 2)
    return p


def cancel_glyph():
    # Two 16 x 16 states side by side on olive (the glyph's transparent colour): a red cross,
    # and the same cross in grey for the disabled button.
    p = canvas(32, 16, OLIVE)
    for offset, colour in ((0, RED), (16, GREY)):
        line(p, offset + 3, 3, offset + 12, 12, colour, 2)
        line(p, offset + 12, 3, offset + 3, 12, colour, 2)
    return p


def theme_picture():
    # 117 x 290: a dusk sky dithered from navy to blue, a yellow sun, green hills and a kestrel
    # hovering with spread wings.
    w, h = 117, 290
    p = canvas(w, h, NAVY)
    for y in range(h):
        share = y / (h - 1)
        for x in range(w):
            threshold = ((x * 7 + y * 3) % 8) / 8
            p[y][x] = BLUE if share > 0.25 and threshold < (share - 0.25) * 1.4 else NAVY
            if share > 0.7 and threshold < (share - 0.7) * 2.5:
                p[y][x] = PURPLE
    fill_circle(p, 80, 205, 22, YELLOW)
    for x in range(w):
        top = int(232 + 12 * math.sin(x / 17.0))
        fill_rect(p, x, top, x + 1, h, GREEN)
        fill_rect(p, x, int(258 + 8 * math.sin(x / 11.0 + 1)), x + 1, h, OLIVE)
    # The bird: a body, two swept wings and a fanned tail.
    fill_circle(p, 58, 92, 4, MAROON)
    line(p, 58, 90, 22, 74, MAROON, 3)
    line(p, 22, 74, 10, 82, MAROON, 2)
    line(p, 58, 90, 94, 74, MAROON, 3)
    line(p, 94, 74, 106, 82, MAROON, 2)
    for dx in (-4, 0, 4):
        line(p, 58, 94, 58 + dx, 112, MAROON, 2)
    fill_circle(p, 58, 85, 3, MAROON)
    fill_rect(p, 59, 84, 60, 85, YELLOW)
    return p


PICTURES = {
    "StatusPicture.bmp": status_picture,
    "UnzipPicture.bmp": unzip_picture,
    "TransferPicture.bmp": transfer_picture,
    "CancelGlyph.bmp": cancel_glyph,
    "INSTALLTHEME1.bmp": theme_picture,
}

if __name__ == "__main__":
    for name, draw in PICTURES.items():
        write_bmp(name, draw())
        print(name)
    sys.exit(0)
