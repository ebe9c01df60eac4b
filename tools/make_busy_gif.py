#!/usr/bin/env python3
"""Writes the wait dialog's busy animation: a 32 x 32 GIF89a of 12 frames,
a ring of 12 spokes whose darkest spoke walks round clockwise.

Each frame covers the whole picture, has a transparent colour and disposal
method 3; the first eleven show for 10 hundredths, the twelfth has delay 0
(the player shows such frames for 100 ms too). Standard library only.

    python3 tools/make_busy_gif.py [output]   (default src/ui/busy.gif)
"""
import math
import os
import struct
import sys

SIZE = 32
FRAMES = 12
TRANSPARENT = 0
DARK = (24, 60, 140)
LIGHT = (208, 216, 230)


def palette():
    """16 colours: 0 transparent, 1..12 the spoke shades from dark to light."""
    colours = [(240, 240, 240)]
    for age in range(FRAMES):
        t = age / (FRAMES - 1)
        colours.append(tuple(round(d + (l - d) * t) for d, l in zip(DARK, LIGHT)))
    while len(colours) < 16:
        colours.append((255, 255, 255))
    return colours


def segment_distance(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - (ax + t * dx), py - (ay + t * dy))


def spoke_map():
    """For each pixel the spoke it belongs to, or -1."""
    centre = SIZE / 2
    inner, outer, half_width = 7.0, 13.5, 1.6
    spokes = []
    for i in range(FRAMES):
        angle = math.radians(i * 360 / FRAMES)
        sx, sy = math.sin(angle), -math.cos(angle)
        spokes.append((centre + sx * inner, centre + sy * inner,
                       centre + sx * outer, centre + sy * outer))
    owner = []
    for y in range(SIZE):
        for x in range(SIZE):
            best, best_cover = -1, 0
            for i, (ax, ay, bx, by) in enumerate(spokes):
                # 4 x 4 samples per pixel; a pixel half covered or more is drawn
                cover = sum(
                    segment_distance(x + (sx + 0.5) / 4, y + (sy + 0.5) / 4, ax, ay, bx, by) <= half_width
                    for sx in range(4) for sy in range(4))
                if cover > best_cover:
                    best, best_cover = i, cover
            owner.append(best if best_cover >= 7 else -1)
    return owner


def lzw(indices, min_code_size):
    clear, end = 1 << min_code_size, (1 << min_code_size) + 1
    out = bytearray()
    acc = nbits = 0

    def emit(code, width):
        nonlocal acc, nbits
        acc |= code << nbits
        nbits += width
        while nbits >= 8:
            out.append(acc & 0xFF)
            acc >>= 8
            nbits -= 8

    def fresh():
        return {bytes([i]): i for i in range(clear)}, end + 1, min_code_size + 1

    table, next_code, width = fresh()
    emit(clear, width)
    word = b""
    for k in indices:
        grown = word + bytes([k])
        if grown in table:
            word = grown
            continue
        emit(table[word], width)
        if next_code < 4096:
            table[grown] = next_code
            next_code += 1
            if next_code > (1 << width) and width < 12:
                width += 1
        else:
            emit(clear, width)
            table, next_code, width = fresh()
        word = bytes([k])
    if word:
        emit(table[word], width)
    emit(end, width)
    if nbits:
        out.append(acc & 0xFF)
    return bytes(out)


def sub_blocks(data):
    out = bytearray()
    for i in range(0, len(data), 255):
        chunk = data[i:i + 255]
        out.append(len(chunk))
        out += chunk
    out.append(0)
    return bytes(out)


def build():
    owner = spoke_map()
    gif = bytearray(b"GIF89a")
    gif += struct.pack("<HHBBB", SIZE, SIZE, 0x80 | 0x30 | 0x03, TRANSPARENT, 0)
    for colour in palette():
        gif += bytes(colour)
    gif += b"\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00"  # repeat for ever
    for frame in range(FRAMES):
        delay = 10 if frame < FRAMES - 1 else 0
        gif += struct.pack("<BBBBHBB", 0x21, 0xF9, 4, (3 << 2) | 1, delay, TRANSPARENT, 0)
        gif += struct.pack("<BHHHHB", 0x2C, 0, 0, SIZE, SIZE, 0)
        pixels = [TRANSPARENT if s < 0 else 1 + (frame - s) % FRAMES for s in owner]
        gif.append(4)
        gif += sub_blocks(lzw(pixels, 4))
    gif.append(0x3B)
    return bytes(gif)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    target = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "src", "ui", "busy.gif")
    with open(target, "wb") as f:
        f.write(build())


if __name__ == "__main__":
    main()
