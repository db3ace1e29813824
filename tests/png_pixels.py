#!/usr/bin/python3
"""Prints the colours of pixels of a PNG as rsvg-convert writes it (8 bits a sample, RGB or
RGBA, not interlaced), decoded with the standard library alone: one "r g b" line for each
"x,y" argument, in their order.

    tests/png_pixels.py picture.png 10,20 30,40
"""

import struct
import sys
import zlib


def decode(path):
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        sys.exit("not a PNG: " + path)
    at, idat, header = 8, b"", None
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in (2, 6) or interlace != 0:
        sys.exit("unexpected PNG form: depth %d colour %d interlace %d" % (depth, colour, interlace))
    channels = 4 if colour == 6 else 3
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous, at = [], bytearray(stride), 0
    for _ in range(height):
        kind, line = raw[at], bytearray(raw[at + 1:at + 1 + stride])
        at += 1 + stride
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                nearest = left if pa <= pb and pa <= pc else up if pb <= pc else corner
                line[i] = (line[i] + nearest) & 0xFF
        rows.append(line)
        previous = line
    return width, height, channels, rows


def main():
    width, height, channels, rows = decode(sys.argv[1])
    for argument in sys.argv[2:]:
        x, y = (int(v) for v in argument.split(","))
        if not (0 <= x < width and 0 <= y < height):
            print("outside")
            continue
        r, g, b = rows[y][x * channels:x * channels + 3]
        if channels == 4:  # over white, as a browser shows it
            a = rows[y][x * channels + 3]
            r, g, b = ((v * a + 255 * (255 - a)) // 255 for v in (r, g, b))
        print(r, g, b)


if __name__ == "__main__":
    main()
