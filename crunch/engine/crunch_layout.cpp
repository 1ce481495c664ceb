#include "crunch/engine/crunch_layout.h"

namespace tf {
namespace {

enum class PrinterColumn { kNotLaser, kLaser, kNarrow };

struct WrapRow {
  bool leftMargin;
  bool twoColumns;
  PrinterColumn printer;
  int wrapPoint;
};

// Every row whose three conditions hold assigns its value, top to bottom, so
// the narrow rows override the not-laser rows that printer types 2 and 3 also
// meet.
constexpr WrapRow kWrapTable[] = {
    {true, true, PrinterColumn::kNotLaser, 54},   {false, true, PrinterColumn::kNotLaser, 64},
    {true, false, PrinterColumn::kNotLaser, 126}, {false, false, PrinterColumn::kNotLaser, 146},
    {true, true, PrinterColumn::kLaser, 80},      {false, true, PrinterColumn::kLaser, 90},
    {true, false, PrinterColumn::kLaser, 160},    {false, false, PrinterColumn::kLaser, 180},
    {true, true, PrinterColumn::kNarrow, 49},     {false, true, PrinterColumn::kNarrow, 59},
    {true, false, PrinterColumn::kNarrow, 104},   {false, false, PrinterColumn::kNarrow, 124},
};

// The printed lines of a sheet: two blocks of linesPerPage + 4 lines, at the
// printer's line spacing, in points.  Letter's automatic lines leave part of
// the sheet free, for the top and bottom margins (the dot-matrix printers'
// 7/72-inch lines, 106 of them, leave 50 points of the 792; the laser's 12
// lines an inch, 118 of them, leave 84 points, its half-inch margins and two
// lines to spare).  Every paper keeps that much free, and gets the most lines
// that fill the rest: A4 has room for 113 dot-matrix lines and 126 laser
// lines, Legal for 136 and 154.
struct SheetLines {
  double spacing;   // points from one line to the next
  int letterLines;  // the automatic lines per mini-page on Letter
};
constexpr SheetLines kDotMatrixLines{7, 49};
constexpr SheetLines kLaserLines{6, 55};

constexpr int automaticLines(SheetLines printer, Paper paper) {
  const double letterPrinted = 2 * (printer.letterLines + 4) * printer.spacing;
  const double free = paperSize(Paper::letter).height - letterPrinted;
  // A hair over, so that a length of whole lines is not lost to rounding.
  const int lines = static_cast<int>((paperSize(paper).height - free) / printer.spacing + 1e-9);
  return lines / 2 - 4;
}
static_assert(automaticLines(kDotMatrixLines, Paper::letter) == 49);
static_assert(automaticLines(kLaserLines, Paper::letter) == 55);

bool printerMatches(const CrunchLayout& layout, PrinterColumn printer) {
  switch (printer) {
    case PrinterColumn::kNotLaser: return !layout.laser;
    case PrinterColumn::kLaser: return layout.laser;
    case PrinterColumn::kNarrow: return layout.narrow;
  }
  return false;
}

}  // namespace

int CrunchLayout::automaticLinesPerPage() const {
  return automaticLines(laser ? kLaserLines : kDotMatrixLines, paper);
}

int CrunchLayout::automaticWrapPoint() const {
  // A printer is the laser printer or not, so some row always holds.
  int wrapPoint = 0;
  for (const WrapRow& row : kWrapTable) {
    if (leftMargin == row.leftMargin && twoColumns == row.twoColumns && printerMatches(*this, row.printer)) {
      wrapPoint = row.wrapPoint;
    }
  }
  return wrapPoint;
}

}  // namespace tf
