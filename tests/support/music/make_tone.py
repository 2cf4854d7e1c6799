#!/usr/bin/env python3
"""Writes a test tone as STEM.wav (16-bit stereo PCM) and STEM.mp3 (lame, 128 kbit/s CBR).

    make_tone.py STEM [--frequency HZ] [--tone SECONDS] [--silence SECONDS] [--rate HZ]

The tone is a sine at FREQUENCY for TONE seconds followed by SILENCE seconds of silence, so a
listener (a test reading the sound sink) can tell one play from the next.
"""
import argparse
import math
import os
import struct
import subprocess
import wave


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("stem")
    parser.add_argument("--frequency", type=float, default=440.0)
    parser.add_argument("--tone", type=float, default=0.6)
    parser.add_argument("--silence", type=float, default=0.4)
    parser.add_argument("--rate", type=int, default=44100)
    args = parser.parse_args()

    os.makedirs(os.path.dirname(os.path.abspath(args.stem)), exist_ok=True)
    tone_frames = int(args.tone * args.rate)
    silent_frames = int(args.silence * args.rate)
    frames = bytearray()
    for i in range(tone_frames):
        sample = int(12000 * math.sin(2 * math.pi * args.frequency * i / args.rate))
        frames += struct.pack("<hh", sample, sample)
    frames += bytes(4 * silent_frames)

    with wave.open(args.stem + ".wav", "wb") as out:
        out.setnchannels(2)
        out.setsampwidth(2)
        out.setframerate(args.rate)
        out.writeframes(bytes(frames))
    subprocess.run(["lame", "--quiet", "-b", "128", "--cbr", args.stem + ".wav", args.stem + ".mp3"],
                   check=True)


if __name__ == "__main__":
    main()
