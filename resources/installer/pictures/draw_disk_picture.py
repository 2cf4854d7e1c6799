#!/usr/bin/env python3
"""Draws the change-disk form's picture (DiskPicture.bmp) with the dialog pictures' palette;
print_hex.py DiskPicture.bmp gives the text of the form's Picture.Data."""
from draw_pictures import (BLACK, GREY, NAVY, SILVER, WHITE, canvas, fill_rect, write_bmp)


def disk_picture():
    # A navy floppy disk with its metal shutter and a white label.
    p = canvas(40, 40, SILVER)
    fill_rect(p, 2, 2, 38, 38, NAVY)
    fill_rect(p, 10, 2, 30, 14, GREY)
    fill_rect(p, 22, 4, 27, 12, BLACK)
    fill_rect(p, 7, 20, 33, 37, WHITE)
    for y in (24, 28, 32):
        fill_rect(p, 10, y, 30, y + 1, GREY)
    return p


if __name__ == "__main__":
    write_bmp("DiskPicture.bmp", disk_picture())
