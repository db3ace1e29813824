#!/usr/bin/env python3
"""Writes a large MIF map for timing geoshift, the same bytes for the same seed.

Most points sit in regions (the bulk of a real map); every region is followed by a few
objects of the other kinds and their style lines, so every handler and the copy path run:
simple and multiple plines, lines, points, arcs, ellipses and text objects. Coordinates
walk around Japan in latitude/longitude with the chosen number of decimals; lines end with
CR LF, as the tool expects.

    bench/make_map.py --points 1000000 --per-region 1000 --decimals 6 /tmp/geoshift-bench/map.mif

With --mid it also writes the map's attribute table (map.mid, one name per object), which
other MIF readers want beside the .mif; geoshift never reads it.

--kind chooses what the data section is made of:
  points  regions with the other kinds riding along (the default): mostly point lines;
  styles  small regions, each with its Pen, Brush and Center line, and after each a few
          rectangles with their Pen and Brush (a kind geoshift copies): with
          --per-region 1 and --rects 5 about 86 % of the lines are copied unchanged;
  long    small regions, each with its style lines and --long-lines text lines of
          --line-length bytes (CR LF included), copied unchanged;
  multipoints  multipoints of --per-region points each, with their Symbol line, in place
          of the regions (survey point clouds; moved with --all-objects).
It prints the points on standard error, then a second line with the map's lines, the lines
copied unchanged (neither a point line nor an object's keyword, count or coordinate line)
and its bytes.
"""

import argparse
import random
import sys

HEADER = (
    "Version 300\r\n"
    'Charset "WindowsJapanese"\r\n'
    'Delimiter ","\r\n'
    "CoordSys Earth Projection 1, 0\r\n"
    "Columns 1\r\n"
    "  Name Char(40)\r\n"
    "Data\r\n"
    "\r\n"
)

# The label of the text objects, 鶴岡八幡宮 in code page 932.
LABEL = '    "'.encode("ascii") + "鶴岡八幡宮".encode("cp932") + b'"\r\n'
FONT = '    Font ("Arial",0,12,0)\r\n'


class Walk:
    """A random walk of points, kept inside the mainland's box."""

    def __init__(self, rng, decimals):
        self.rng = rng
        self.fmt = "%.{0}f %.{0}f".format(decimals)
        self.x = rng.uniform(130.0, 145.0)
        self.y = rng.uniform(31.0, 43.0)

    def step(self):
        rng = self.rng
        self.x = min(max(self.x + rng.uniform(-0.01, 0.01), 122.0), 154.0)
        self.y = min(max(self.y + rng.uniform(-0.01, 0.01), 20.0), 46.0)
        return self.x, self.y

    def pair(self):
        return self.fmt % self.step()

    def pairs(self, n):
        return [self.pair() for _ in range(n)]


def region(walk, points, rng):
    # Several polygons when the region is large enough: an outer ring and holes.
    polygons = 1 if points < 40 else rng.randint(1, 3)
    sizes = [points // polygons] * polygons
    sizes[0] += points - sum(sizes)
    out = ["Region  %d" % polygons]
    for size in sizes:
        out.append("  %d" % size)
        out.extend(walk.pairs(size))
    out.append("    Pen (1,2,0)")
    out.append("    Brush (2,16777215,16777215)")
    out.append("    Center " + walk.pair())
    return out


def multipoint(walk, points):
    return ["Multipoint %d" % points] + walk.pairs(points) + ["    Symbol (35,0,12)"]


def others(walk, rng):
    """One object of each other kind with its style lines; returns lines and point count."""
    out = []
    n = rng.randint(2, 6)
    out.append("Pline %d" % n)
    out.extend(walk.pairs(n))
    out.append("    Pen (2,2,255)")
    out.append("Pline Multiple 2")
    out.append("  2")
    out.extend(walk.pairs(2))
    out.append("  3")
    out.extend(walk.pairs(3))
    out.append("    Pen (1,2,0)")
    out.append("    Smooth")
    out.append("Line %s %s" % (walk.pair(), walk.pair()))
    out.append("    Pen (1,2,0)")
    out.append("Point " + walk.pair())
    out.append("    Symbol (35,0,12)")
    out.append("Arc %s %s %d %d" % (walk.pair(), walk.pair(), rng.randint(0, 359),
                                    rng.randint(0, 359)))
    out.append("    Pen (1,2,0)")
    out.append("Ellipse %s %s" % (walk.pair(), walk.pair()))
    out.append("    Pen (1,2,0)")
    out.append("    Brush (2,16777215,16777215)")
    return out, n + 5 + 2 + 1 + 2 + 2


def rectangles(walk, n):
    out = []
    for _ in range(n):
        out.append("Rect %s %s" % (walk.pair(), walk.pair()))
        out.append("    Pen (1,2,0)")
        out.append("    Brush (2,16777215,16777215)")
    return out


def long_lines(rng, n, length):
    """Text lines of length bytes with CR LF, as a label or a note would be: words of
    letters and digits, every byte but the indentation copied as it is."""
    out = []
    for _ in range(n):
        words = []
        size = 4
        while size < length - 2:
            word = "".join(rng.choice("abcdefghijklmnopqrstuvwxyz0123456789") for _ in range(7))
            words.append(word)
            size += len(word) + 1
        line = ("    " + " ".join(words))[:length - 2]
        out.append(line)
    return out


def text_object(walk, rng):
    lines = [b"Text\r\n", LABEL,
             ("    %s %s\r\n" % (walk.pair(), walk.pair())).encode("ascii"),
             FONT.encode("ascii"),
             ("    Angle %d\r\n" % rng.randint(0, 359)).encode("ascii")]
    return b"".join(lines), 2


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--points", type=int, default=1_000_000,
                        help="points in regions, or in multipoints (default 1000000)")
    parser.add_argument("--per-region", type=int, default=1000,
                        help="points per region (default 1000)")
    parser.add_argument("--decimals", type=int, default=6,
                        help="decimals of every coordinate (default 6)")
    parser.add_argument("--seed", type=int, default=1, help="seed of the walk (default 1)")
    parser.add_argument("--mid", action="store_true", help="also write the .mid table")
    parser.add_argument("--kind", choices=("points", "styles", "long", "multipoints"), default="points",
                        help="what the data section is made of (default points)")
    parser.add_argument("--rects", type=int, default=5,
                        help="rectangles after each region of a styles map (default 5)")
    parser.add_argument("--long-lines", type=int, default=5,
                        help="long lines after each region of a long map (default 5)")
    parser.add_argument("--line-length", type=int, default=2048,
                        help="bytes of a long line, CR LF included (default 2048)")
    parser.add_argument("output", help="the map to write (.mif)")
    args = parser.parse_args()
    if args.points < 1 or args.per_region < 1 or not 0 <= args.decimals <= 12:
        parser.error("points and per-region must be positive, decimals 0 to 12")
    if args.rects < 0 or args.long_lines < 0 or not 16 <= args.line_length <= 32000:
        parser.error("rects and long-lines must not be negative, line-length 16 to 32000")

    rng = random.Random(args.seed)
    walk = Walk(rng, args.decimals)
    written = 0
    extra = 0
    objects = 0
    total_lines = HEADER.count("\r\n")
    copied = 0
    size_in_bytes = len(HEADER)

    def put(f, lines, copied_lines):
        nonlocal total_lines, copied, size_in_bytes
        data = ("\r\n".join(lines) + "\r\n").encode("ascii")
        f.write(data)
        total_lines += len(lines)
        copied += copied_lines
        size_in_bytes += len(data)

    with open(args.output, "wb") as f:
        f.write(HEADER.encode("ascii"))
        while written < args.points:
            size = min(args.per_region, args.points - written)
            if args.kind == "multipoints":
                objects += 1
                put(f, multipoint(walk, size), 1)  # its Symbol line
                written += size
                continue
            lines = region(walk, size, rng)
            put(f, lines, 3)  # its Pen, Brush and Center lines
            written += size
            if args.kind == "styles":
                objects += 1 + args.rects
                put(f, rectangles(walk, args.rects), 3 * args.rects)
                continue
            if args.kind == "long":
                objects += 1
                put(f, long_lines(rng, args.long_lines, args.line_length), args.long_lines)
                continue
            objects += 8  # the region and the seven objects that ride along with it
            # The other kinds ride along with every region; their few points come on top.
            lines, n = others(walk, rng)
            # Their style lines are copied: every line that does not start with a keyword.
            put(f, lines, sum(1 for line in lines if line.startswith("    ")))
            text, m = text_object(walk, rng)
            f.write(text)
            total_lines += 5
            copied += 2  # the label and the font; the box and the angle line are converted
            size_in_bytes += len(text)
            extra += n + m
    if args.mid:
        mid = args.output[:-4] + ".mid" if args.output.endswith(".mif") else args.output + ".mid"
        with open(mid, "wb") as f:
            f.write(b"".join(b'"o%d"\r\n' % i for i in range(objects)))
    held = "multipoints" if args.kind == "multipoints" else "regions"
    print("%s: %d points in %s, %d in other objects" % (args.output, written, held, extra),
          file=sys.stderr)
    print("%s: %d lines, %d copied, %d bytes" % (args.output, total_lines, copied, size_in_bytes),
          file=sys.stderr)


if __name__ == "__main__":
    main()
