#!/usr/bin/env python3
"""Where the ink of a picture on a terminal's screen falls, against a sheet's.

    ink_match.py compare SHOWN.pgm REF.pgm...
        SHOWN and each REF, plain PGM (P2) pictures of the same size (a grid
        of ink coverage: ImageMagick's -filter box -resize to the grid):
        prints "INK CORR..." - the shown picture's mean darkness (0 paper,
        1 ink) and for each REF the correlation of the two grids' darkness,
        cell by cell (0 where either is flat) - and a second line "rows
        CORR...", the same for the rows' darkness alone: which rows hold ink.

    ink_match.py cells CAPTURE ROWS OUT.pgm
        CAPTURE is tmux's capture-pane -p -e of a picture drawn in braille
        or block characters over the top ROWS rows: the picture is the cells
        drawn dark on light (a light background); prints its box
        "COLSxROWS+COL+ROW" (0-based) and writes the darkness of its cells,
        as the characters cover them, to OUT.pgm.
"""
import re
import sys

SGR = re.compile(r"\x1b\[([0-9;:]*)m")


def read_pgm(path):
    words = open(path).read().split()
    assert words[0] == "P2", path + " is not a plain PGM"
    width, height, most = int(words[1]), int(words[2]), int(words[3])
    values = [1 - int(v) / most for v in words[4 : 4 + width * height]]
    return width, height, values


def correlation(a, b):
    n = len(a)
    ma, mb = sum(a) / n, sum(b) / n
    va = sum((x - ma) ** 2 for x in a)
    vb = sum((y - mb) ** 2 for y in b)
    if va < 1e-9 or vb < 1e-9:
        return 0.0
    return sum((x - ma) * (y - mb) for x, y in zip(a, b)) / (va * vb) ** 0.5


def row_sums(width, height, values):
    return [sum(values[r * width : (r + 1) * width]) / width for r in range(height)]


def block_cover(ch):
    """How much of a cell a braille pattern or block element inks, 0 to 1."""
    c = ord(ch)
    if 0x2800 <= c <= 0x28FF:
        return bin(c - 0x2800).count("1") / 8
    if c == 0x2580 or c == 0x2590:  # upper, right half
        return 0.5
    if 0x2581 <= c <= 0x2588:  # lower eighths to the full block
        return (c - 0x2580) / 8
    if 0x2589 <= c <= 0x258F:  # left seven eighths to one eighth
        return (0x2590 - c) / 8
    table = {0x2591: 0.25, 0x2592: 0.5, 0x2593: 0.75, 0x2594: 0.125, 0x2595: 0.125,
             0x2596: 0.25, 0x2597: 0.25, 0x2598: 0.25, 0x2599: 0.75, 0x259A: 0.5,
             0x259B: 0.75, 0x259C: 0.75, 0x259D: 0.25, 0x259E: 0.5, 0x259F: 0.75}
    if c in table:
        return table[c]
    if ch == " ":
        return 0.0
    raise ValueError("not a picture character: U+%04X" % c)


def light_background(params, background):
    """The background after an SGR's parameters: True light, False dark or
    the terminal's own."""
    codes = [int(p) if p else 0 for p in re.split("[;:]", params)] if params else [0]
    i = 0
    while i < len(codes):
        c = codes[i]
        if c == 0 or c == 49:
            background = False
        elif 40 <= c <= 47:
            background = c == 47
        elif 100 <= c <= 107:
            background = c == 107 or c == 47
        elif c == 48 and i + 2 < len(codes) and codes[i + 1] == 5:
            background = codes[i + 2] in (7, 15, 231, 255)
            i += 2
        elif c == 48 and i + 4 < len(codes) and codes[i + 1] == 2:
            background = min(codes[i + 2 : i + 5]) >= 192
            i += 4
        i += 1
    return background


def cells(capture, rows, out):
    grid = []  # per row: (character, light background) for each cell
    background = False
    for line in open(capture, encoding="utf-8").read().split("\n")[:rows]:
        row, at = [], 0
        for m in SGR.finditer(line):
            row += [(ch, background) for ch in line[at : m.start()]]
            background = light_background(m.group(1), background)
            at = m.end()
        row += [(ch, background) for ch in line[at:]]
        grid.append(row)
    picture = [(r, c) for r, row in enumerate(grid) for c, (_, light) in enumerate(row) if light]
    if not picture:
        print("0x0+0+0")
        return
    top, bottom = min(r for r, _ in picture), max(r for r, _ in picture)
    left, right = min(c for _, c in picture), max(c for _, c in picture)
    width, height = right - left + 1, bottom - top + 1
    values = []
    for r in range(top, bottom + 1):
        for c in range(left, right + 1):
            ch, light = grid[r][c] if c < len(grid[r]) else (" ", False)
            values.append(block_cover(ch) if light else 0.0)
    with open(out, "w") as f:
        f.write("P2\n%d %d\n255\n" % (width, height))
        f.write(" ".join(str(round(255 * (1 - v))) for v in values) + "\n")
    print("%dx%d+%d+%d" % (width, height, left, top))


def main():
    if sys.argv[1] == "cells":
        cells(sys.argv[2], int(sys.argv[3]), sys.argv[4])
        return
    width, height, shown = read_pgm(sys.argv[2])
    refs = [read_pgm(p) for p in sys.argv[3:]]
    for w, h, _ in refs:
        assert (w, h) == (width, height), "the pictures are not of one size"
    print("%.4f" % (sum(shown) / len(shown)), " ".join("%.3f" % correlation(shown, v) for _, _, v in refs))
    rows = row_sums(width, height, shown)
    print("rows", " ".join("%.3f" % correlation(rows, row_sums(w, h, v)) for w, h, v in refs))


if __name__ == "__main__":
    main()
