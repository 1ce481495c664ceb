// The layout one crunch runs on: the values the engine reads instead of the
// settings.  The caller makes it once before the crunch (crunchLayoutFrom in
// crunch/layout_settings.h); nothing changes it while the crunch runs.
#pragma once

#include <algorithm>
#include <string>

#include "core/paper.h"
#include "core/unicode_text.h"

namespace tf {

// Ranges the crunch can work with: no column line holds more than
// kMaxWrapPoint cells (but a character wider than a wrap point of 1) and no
// column more than kMaxLinesPerPage - 1 lines.
inline constexpr int kMinWrapPoint = 1;
inline constexpr int kMaxWrapPoint = 255;
inline constexpr int kMinLinesPerPage = 2;
inline constexpr int kMaxLinesPerPage = 100;

struct CrunchLayout {
  // The default is the layout of printer type 1 with every value automatic.
  int wrapPoint = 64;     // the most cells a column line takes
  int linesPerPage = 49;  // of a mini-page: the header and linesPerPage - 1 text lines
  bool twoColumns = true;
  bool leftMargin = false;
  bool graphics = true;  // off: characters beyond ASCII become "*"
  // The laser printer: a wider margin and separator, and, unless it has its
  // soft font, graphics go off at the first printable character of a left
  // column.
  bool laser = false;
  // The laser printer's soft font was found: it prints characters 128-255
  // (and the print job sends it every other character it needs), so
  // graphics stay as they are set.
  bool laserFont = false;
  bool narrow = false;          // printer types 2 and 3: a shorter separator
  Paper paper = Paper::letter;  // the sheets the blocks are printed on
  std::string documentName;     // as given, for the headers
  // The character set of the document and the crunched file.  The default
  // takes every byte as a character, as read; the program's crunch takes
  // the one TFENCODING names, UTF-8 unless it says code page 437.
  DocumentEncoding encoding = DocumentEncoding::cp437;

  // Whether graphics go off at the first printable character of a left
  // column: on the laser printer without its soft font.
  bool graphicsOffAtFirstText() const { return laser && !laserFont; }

  // Columns before the text with the left margin on.
  int textMargin() const { return laser ? 16 : 10; }

  // The wrap point the layout table gives the printer, columns and margin of
  // this layout, for a layout whose wrap point is automatic (64 for the
  // default layout).  The wrap point the layout holds plays no part.
  int automaticWrapPoint() const;
  // The lines per mini-page of a layout whose lines are automatic: on Letter
  // 49, or 55 for the laser printer; on A4 52 or 59, on Legal 64 or 73, so
  // that two blocks of linesPerPage + 4 lines fill a sheet as they fill
  // Letter.
  int automaticLinesPerPage() const;

  // The wrap point and lines per mini-page inside the ranges above: what
  // the engine uses, so that no layout can overrun the column buffers.
  int boundedWrapPoint() const { return std::clamp(wrapPoint, kMinWrapPoint, kMaxWrapPoint); }
  int boundedLinesPerPage() const { return std::clamp(linesPerPage, kMinLinesPerPage, kMaxLinesPerPage); }
};

}  // namespace tf
