#!/usr/bin/env python3
"""Writes the install benchmark's payload into a folder: the same bytes on every run.

  make_payload.py FOLDER

kbench.vpk    14 MB, mostly incompressible (like a package of JPEG pictures): seeded noise
              with a few short runs of text between the blocks
uninstall.exe  9 MB of text (words and numbers in lines)
kbench.scr     2 MB like a program: headers, instruction-like bytes, string tables, zeros
"""
import os
import random
import sys

MB = 1024 * 1024
WORDS = ("screen saver picture install archive kestrel window music the and of to in is "
         "for with setup folder file system display settings slideshow transition").split()


def package(rng):
    out = bytearray()
    while len(out) < 14 * MB:
        out += rng.randbytes(rng.randrange(32 * 1024, 256 * 1024))
        out += " ".join(rng.choice(WORDS) for _ in range(rng.randrange(20, 200))).encode()
    return bytes(out[:14 * MB])


def text(rng):
    lines = []
    size = 0
    number = 0
    while size < 9 * MB:
        number += 1
        line = "%06d %s\r\n" % (number, " ".join(rng.choice(WORDS) for _ in range(rng.randrange(4, 16))))
        lines.append(line)
        size += len(line)
    return "".join(lines).encode()[:9 * MB]


def program(rng):
    out = bytearray(b"MZ" + bytes(58) + (128).to_bytes(4, "little") + bytes(64) + b"PE\0\0")
    opcodes = [rng.randbytes(rng.randrange(1, 8)) for _ in range(600)]  # a small instruction set
    while len(out) < 2 * MB:
        kind = rng.random()
        if kind < 0.70:    # code: common instructions, some with fresh operands
            for _ in range(rng.randrange(200, 2000)):
                out += rng.choice(opcodes) if rng.random() < 0.8 else rng.randbytes(4)
        elif kind < 0.85:  # strings
            for _ in range(rng.randrange(10, 100)):
                out += ("%s_%s\0" % (rng.choice(WORDS), rng.choice(WORDS))).encode()
        elif kind < 0.95:  # tables of addresses
            base = rng.randrange(0x400000, 0x500000)
            for _ in range(rng.randrange(50, 500)):
                out += (base + rng.randrange(0, 0x10000)).to_bytes(4, "little")
        else:              # section padding
            out += bytes(rng.randrange(512, 8192))
    return bytes(out[:2 * MB])


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    for name, make, seed in (("kbench.vpk", package, 1), ("uninstall.exe", text, 2),
                             ("kbench.scr", program, 3)):
        with open(os.path.join(folder, name), "wb") as f:
            f.write(make(random.Random(seed)))


if __name__ == "__main__":
    main()
