#!/usr/bin/env python3
"""Makes data/TINY3.SFP, the laser printer's small soft font.

The font is a PCL bitmap soft font for a 300-dpi printer that gives itself
the identifier 1333, the font the laser control strings select (ESC "(1333X").
Its glyphs are those of the 6x10 "fixed" font of the X11 misc-misc
collection (Debian package xfonts-base, file
/usr/share/fonts/X11/misc/6x10.pcf.gz), whose licence reads, in full:
"Public domain font.  Share and enjoy."  Each pixel of the source becomes
2 x 2 printer dots, so the character cell is 12 x 20 dots: 25 characters per
inch, and a line of 187 characters is 2244 dots (7.48 inches) wide, inside
the 8-inch print line of a Letter page.  At 12 lines per inch a line is 25
dots high, so the 20-dot cell leaves 5 dots between lines.

The font covers code page 437 characters 32-255: each byte is mapped to its
Unicode character through the table of platform/cp437.cpp (the program's own
table, read from the source), and the glyph of that character is taken from
the source font.  A character the source font lacks gets the source font's
default glyph (in 6x10 a hollow box); the generator names such characters on
standard error.  Nothing else is invented: the output depends only on the two
input files, so running the generator again gives the same bytes.

Usage:
    tools/make_soft_font.py [--font 6x10.pcf.gz] [--cp437 platform/cp437.cpp]
                            [--output data/TINY3.SFP]

Byte layout written (PCL 5 bitmap soft font; every number big-endian):

  ESC "*c1333D"                   font ID: the following font is font 1333
  ESC ")s64W" + 64 bytes          font descriptor, header format 0:
     0  uint16  descriptor size           64
     2  uint8   header format             0 (bitmap)
     3  uint8   font type                 2 (8-bit: codes 0-255 printable
                                            except 0, 7-15 and 27)
     4  uint8   style MSB                 0
     5  uint8   reserved                  0
     6  uint16  baseline position         16 (dots from the cell's top)
     8  uint16  cell width                12 (dots)
    10  uint16  cell height               20 (dots)
    12  uint8   orientation               0 (portrait)
    13  uint8   spacing                   0 (fixed)
    14  uint16  symbol set                341 (10U, PC-8: 10 * 32 + 'U' - 64)
    16  uint16  pitch                     48 (quarter dots: 12 dots)
    18  uint16  height                    80 (quarter dots: 20 dots)
    20  uint16  x-height                  40 (quarter dots: 10 dots)
    22  int8    width type                0 (normal)
    23  uint8   style LSB                 0 (upright, solid)
    24  int8    stroke weight             0 (medium)
    25  uint8   typeface LSB              0 (line printer)
    26  uint8   typeface MSB              0
    27  uint8   serif style               0
    28  uint8   quality                   0 (data processing)
    29  int8    placement                 0
    30  int8    underline distance        -2 (dots, from the baseline; below)
    31  uint8   underline height          2 (dots)
    32  uint16  text height               80 (quarter dots)
    34  uint16  text width                48 (quarter dots)
    36  uint16  first code                32
    38  uint16  last code                 255
    40  uint8   pitch extended            0
    41  uint8   height extended           0
    42  uint16  cap height                0
    44  uint32  font number               0
    48  16 bytes font name                "TINY3 6x10      " (ASCII, blank padded)
  then for every character code 32-255, in order:
  ESC "*c" code "E"                character code
  ESC "(s" n "W" + n bytes         character data, n = 16 + raster bytes:
     0  uint8   format                    4 (bitmap)
     1  uint8   continuation              0
     2  uint8   descriptor size           14
     3  uint8   class                     1 (uncompressed bitmap)
     4  uint8   orientation               0
     5  uint8   reserved                  0
     6  int16   left offset               dots from the reference point (the
                                          cursor, on the baseline) to the
                                          bitmap's left edge
     8  int16   top offset                dots from the reference point up to
                                          the bitmap's top row
    10  uint16  character width           bitmap width in dots (1 or more)
    12  uint16  character height          bitmap height in dots (1 or more)
    14  int16   delta X                   48 (quarter dots: the cursor moves 12
                                          dots after every character)
    16  raster rows, top row first, each ceil(width / 8) bytes, the leftmost
        dot in the high bit of the first byte, padding bits 0.

The bitmap of a glyph is its inked box only (blank rows and columns around it
are left out, as the source font's own metrics mostly already do); a glyph
with no ink (the blank, the no-break space) is one blank dot at the reference
point.
"""

import argparse
import gzip
import os
import re
import struct
import sys

FONT_ID = 1333
SCALE = 2  # printer dots per source pixel, across and down
DEFAULT_FONT = "/usr/share/fonts/X11/misc/6x10.pcf.gz"
FIRST_CODE = 32
LAST_CODE = 255
FONT_NAME = b"TINY3 6x10"
SYMBOL_SET_PC8 = 10 * 32 + ord("U") - 64

ESC = b"\x1b"

# PCF table types and format bits.
PCF_PROPERTIES = 1 << 0
PCF_ACCELERATORS = 1 << 1
PCF_METRICS = 1 << 2
PCF_BITMAPS = 1 << 3
PCF_BDF_ENCODINGS = 1 << 5
PCF_BDF_ACCELERATORS = 1 << 8
PCF_GLYPH_PAD_MASK = 3
PCF_BYTE_MASK = 1 << 2  # set: most significant byte first
PCF_BIT_MASK = 1 << 3  # set: most significant bit first
PCF_SCAN_UNIT_MASK = 3 << 4
PCF_COMPRESSED_METRICS = 0x100


class FontError(Exception):
    pass


class Glyph:
    """One glyph of the source font: metrics in pixels, rows of 0/1 pixels."""

    def __init__(self, left, right, width, ascent, descent, rows):
        self.left = left  # left side bearing
        self.right = right  # right side bearing
        self.width = width  # advance
        self.ascent = ascent
        self.descent = descent
        self.rows = rows  # ascent + descent rows of (right - left) pixels


class PcfFont:
    """The parts of a PCF font file that a bitmap font needs."""

    def __init__(self, data):
        if data[:4] != b"\x01fcp":
            raise FontError("not a PCF font file")
        (count,) = struct.unpack_from("<i", data, 4)
        self.tables = {}
        for i in range(count):
            kind, fmt, size, offset = struct.unpack_from("<iiii", data, 8 + 16 * i)
            self.tables[kind] = (fmt, offset, size)
        self.data = data
        self.metrics = self._read_metrics()
        self.bitmaps = self._read_bitmaps()
        self.encoding, self.default_char = self._read_encodings()
        self.ascent, self.descent = self._read_accelerators()

    def _table(self, kind):
        if kind not in self.tables:
            raise FontError("PCF table %d missing" % kind)
        fmt, offset, _ = self.tables[kind]
        (own_format,) = struct.unpack_from("<i", self.data, offset)
        if own_format != fmt:
            raise FontError("PCF table %d: format mismatch" % kind)
        order = ">" if fmt & PCF_BYTE_MASK else "<"
        return fmt, order, offset + 4

    def _read_metrics(self):
        fmt, order, pos = self._table(PCF_METRICS)
        metrics = []
        if fmt & PCF_COMPRESSED_METRICS:
            (count,) = struct.unpack_from(order + "h", self.data, pos)
            pos += 2
            for i in range(count):
                values = struct.unpack_from("5B", self.data, pos + 5 * i)
                metrics.append(tuple(v - 0x80 for v in values))
        else:
            (count,) = struct.unpack_from(order + "i", self.data, pos)
            pos += 4
            for i in range(count):
                values = struct.unpack_from(order + "5h", self.data, pos + 12 * i)
                metrics.append(values)
        return metrics  # (left, right, width, ascent, descent)

    def _read_bitmaps(self):
        fmt, order, pos = self._table(PCF_BITMAPS)
        (count,) = struct.unpack_from(order + "i", self.data, pos)
        pos += 4
        offsets = struct.unpack_from(order + "%di" % count, self.data, pos)
        pos += 4 * count
        sizes = struct.unpack_from(order + "4i", self.data, pos)
        pos += 16
        pad = 1 << (fmt & PCF_GLYPH_PAD_MASK)
        unit = 1 << ((fmt & PCF_SCAN_UNIT_MASK) >> 4)
        msb_byte = bool(fmt & PCF_BYTE_MASK)
        msb_bit = bool(fmt & PCF_BIT_MASK)
        blob = self.data[pos:pos + sizes[fmt & PCF_GLYPH_PAD_MASK]]
        glyphs = []
        for index in range(count):
            left, right, _, ascent, descent = self.metrics[index]
            width = right - left
            height = ascent + descent
            stride = ((width + 7) // 8 + pad - 1) // pad * pad
            rows = []
            for y in range(height):
                row = bytearray(blob[offsets[index] + y * stride:offsets[index] + (y + 1) * stride])
                # Scan units stored least significant byte first hold their
                # bytes in reverse screen order.
                if unit > 1 and msb_byte != msb_bit:
                    for u in range(0, len(row), unit):
                        row[u:u + unit] = row[u:u + unit][::-1]
                pixels = []
                for x in range(width):
                    byte = row[x // 8]
                    bit = 7 - x % 8 if msb_bit else x % 8
                    pixels.append((byte >> bit) & 1)
                rows.append(pixels)
            glyphs.append(rows)
        return glyphs

    def _read_encodings(self):
        _, order, pos = self._table(PCF_BDF_ENCODINGS)
        min2, max2, min1, max1, default = struct.unpack_from(order + "5h", self.data, pos)
        pos += 10
        per_row = max2 - min2 + 1
        count = per_row * (max1 - min1 + 1)
        indices = struct.unpack_from(order + "%dH" % count, self.data, pos)
        encoding = {}
        for i, glyph in enumerate(indices):
            if glyph != 0xFFFF:
                code = (min1 + i // per_row) * 256 + min2 + i % per_row
                encoding[code] = glyph
        return encoding, default & 0xFFFF

    def _read_accelerators(self):
        kind = PCF_BDF_ACCELERATORS if PCF_BDF_ACCELERATORS in self.tables else PCF_ACCELERATORS
        _, order, pos = self._table(kind)
        ascent, descent = struct.unpack_from(order + "2i", self.data, pos + 8)
        return ascent, descent

    def glyph(self, code):
        """The glyph of a character code, or None when the font has none."""
        index = self.encoding.get(code)
        if index is None:
            return None
        left, right, width, ascent, descent = self.metrics[index]
        return Glyph(left, right, width, ascent, descent, self.bitmaps[index])

    def default_glyph(self):
        return self.glyph(self.default_char)


def read_cp437_table(path):
    """The Unicode character of each byte 0-255, from the program's table."""
    with open(path, encoding="utf-8") as source:
        text = source.read()
    match = re.search(r"kTable\s*=\s*\{(.*?)\};", text, re.S)
    if not match:
        raise FontError("no code page 437 table in " + path)
    values = [int(v, 16) for v in re.findall(r"0x([0-9A-Fa-f]+)", match.group(1))]
    if len(values) != 256:
        raise FontError("the code page 437 table has %d entries, not 256" % len(values))
    return values


def scaled_bitmap(glyph):
    """The glyph's inked box at printer resolution.

    Returns (left offset, top offset, width, height, rows of 0/1 dots).
    """
    rows = glyph.rows
    inked = [y for y, row in enumerate(rows) if any(row)]
    if not inked:
        return 0, 0, 1, 1, [[0]]
    top, bottom = inked[0], inked[-1]
    columns = [x for x in range(len(rows[0])) if any(row[x] for row in rows)]
    first, last = columns[0], columns[-1]
    dots = []
    for y in range(top, bottom + 1):
        row = []
        for x in range(first, last + 1):
            row.extend([rows[y][x]] * SCALE)
        dots.extend([row] * SCALE)
    left_offset = (glyph.left + first) * SCALE
    top_offset = (glyph.ascent - top) * SCALE
    return left_offset, top_offset, len(dots[0]), len(dots), dots


def pack_rows(rows):
    out = bytearray()
    for row in rows:
        for start in range(0, len(row), 8):
            byte = 0
            for bit, dot in enumerate(row[start:start + 8]):
                byte |= dot << (7 - bit)
            out.append(byte)
    return bytes(out)


def font_descriptor(cell_width, cell_height, baseline, x_height):
    name = FONT_NAME.ljust(16, b" ")
    return struct.pack(
        ">HBBBBHHHBBHHHHbBbBBBBbbBHHHHBBHI16s",
        64,  # descriptor size
        0,  # header format: bitmap
        2,  # font type: 8-bit, 256 codes
        0,  # style MSB
        0,  # reserved
        baseline,
        cell_width,
        cell_height,
        0,  # orientation: portrait
        0,  # spacing: fixed
        SYMBOL_SET_PC8,
        cell_width * 4,  # pitch, quarter dots
        cell_height * 4,  # height, quarter dots
        x_height * 4,  # x-height, quarter dots
        0,  # width type
        0,  # style LSB
        0,  # stroke weight
        0,  # typeface LSB
        0,  # typeface MSB
        0,  # serif style
        0,  # quality
        0,  # placement
        -SCALE,  # underline distance
        SCALE,  # underline height
        cell_height * 4,  # text height
        cell_width * 4,  # text width
        FIRST_CODE,
        LAST_CODE,
        0,  # pitch extended
        0,  # height extended
        0,  # cap height
        0,  # font number
        name,
    )


def character(code, glyph, cell_width):
    left, top, width, height, rows = scaled_bitmap(glyph)
    descriptor = struct.pack(">BBBBBBhhHHh", 4, 0, 14, 1, 0, 0, left, top, width, height,
                             cell_width * 4)
    data = descriptor + pack_rows(rows)
    return (ESC + b"*c%dE" % code) + (ESC + b"(s%dW" % len(data)) + data


def make_font(font, unicode_of_byte, warn):
    cell_width = font.default_glyph().width * SCALE
    cell_height = (font.ascent + font.descent) * SCALE
    baseline = font.ascent * SCALE
    x_glyph = font.glyph(ord("x"))
    # The x-height is how far the ink of "x" reaches above the baseline.
    x_height = scaled_bitmap(x_glyph)[1] if x_glyph else 0
    out = bytearray()
    out += ESC + b"*c%dD" % FONT_ID
    out += ESC + b")s64W" + font_descriptor(cell_width, cell_height, baseline, x_height)
    for code in range(FIRST_CODE, LAST_CODE + 1):
        ch = unicode_of_byte[code]
        glyph = font.glyph(ch)
        if glyph is None:
            warn("code %d (U+%04X): not in the source font, its default glyph is used" % (code, ch))
            glyph = font.default_glyph()
        if glyph.width * SCALE != cell_width:
            raise FontError("U+%04X is not %d pixels wide" % (ch, cell_width // SCALE))
        out += character(code, glyph, cell_width)
    return bytes(out)


def read_font(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:2] == b"\x1f\x8b":
        data = gzip.decompress(data)
    return PcfFont(data)


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser = argparse.ArgumentParser(description="Makes the TINY3.SFP laser soft font.")
    parser.add_argument("--font", default=DEFAULT_FONT, help="source PCF font (may be gzipped)")
    parser.add_argument("--cp437", default=os.path.join(root, "platform", "cp437.cpp"),
                        help="source file holding the code page 437 table")
    parser.add_argument("--output", default=os.path.join(root, "data", "TINY3.SFP"))
    args = parser.parse_args()
    try:
        font = read_font(args.font)
        table = read_cp437_table(args.cp437)
        sfp = make_font(font, table, lambda text: print("make_soft_font: " + text, file=sys.stderr))
    except (OSError, FontError, struct.error) as error:
        print("make_soft_font: %s" % error, file=sys.stderr)
        return 1
    with open(args.output, "wb") as f:
        f.write(sfp)
    return 0


if __name__ == "__main__":
    sys.exit(main())
