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

bool printerMatches(const CrunchLayout& layout, PrinterColumn printer) {
  switch (printer) {
    case PrinterColumn::kNotLaser: return !layout.laser;
    case PrinterColumn::kLaser: return layout.laser;
    case PrinterColumn::kNarrow: return layout.narrow;
  }
  return false;
}

}  // namespace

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
