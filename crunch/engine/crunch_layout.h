// The layout one crunch runs on: the values the engine reads instead of the
// settings.  The caller makes it once before the crunch (crunchLayoutFrom in
// crunch/layout_settings.h); nothing changes it while the crunch runs.
#pragma once

#include <algorithm>
#include <string>

namespace tf {

// Ranges the crunch can work with: no column line holds more than
// kMaxWrapPoint characters and no column more than kMaxLinesPerPage - 1.
inline constexpr int kMinWrapPoint = 1;
inline constexpr int kMaxWrapPoint = 255;
inline constexpr int kMinLinesPerPage = 2;
inline constexpr int kMaxLinesPerPage = 100;

struct CrunchLayout {
  // The default is the layout of printer type 1 with every value automatic.
  int wrapPoint = 64;     // the most characters a column line holds
  int linesPerPage = 49;  // of a mini-page: the header and linesPerPage - 1 text lines
  bool twoColumns = true;
  bool leftMargin = false;
  bool graphics = true;  // off: characters of 128 and above become "*"
  // The laser printer: a wider margin and separator, and graphics go off at
  // the first printable character of a left column.
  bool laser = false;
  bool narrow = false;       // printer types 2 and 3: a shorter separator
  std::string documentName;  // as given, for the headers

  // Columns before the text with the left margin on.
  int textMargin() const { return laser ? 16 : 10; }

  // The wrap point the layout table gives the printer, columns and margin of
  // this layout, for a layout whose wrap point is automatic (64 for the
  // default layout).  The wrap point the layout holds plays no part.
  int automaticWrapPoint() const;
  // The lines per mini-page of a layout whose lines are automatic: 49, or 55
  // for the laser printer.
  int automaticLinesPerPage() const { return laser ? 55 : 49; }

  // The wrap point and lines per mini-page inside the ranges above: what
  // the engine uses, so that no layout can overrun the column buffers.
  int boundedWrapPoint() const { return std::clamp(wrapPoint, kMinWrapPoint, kMaxWrapPoint); }
  int boundedLinesPerPage() const { return std::clamp(linesPerPage, kMinLinesPerPage, kMaxLinesPerPage); }
};

}  // namespace tf
