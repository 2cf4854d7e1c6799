#!/usr/bin/env python3
"""Prints a bitmap file as the hex block of a form description's Picture.Data = { ... }."""
import sys

data = open(sys.argv[1], "rb").read().hex().upper()
indent = " " * int(sys.argv[2]) if len(sys.argv) > 2 else "        "
for i in range(0, len(data), 64):
    print(indent + data[i:i + 64])
