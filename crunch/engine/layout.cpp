#include "crunch/engine/layout.h"

#include <string>

namespace tf {
namespace {

enum class PrinterColumn { kNotLaser, kLaser, kNarrow };

struct WrapRow {
  const char* leftMargin;
  const char* columns;
  PrinterColumn printer;
  int16_t wrapPoint;
};

// Every row whose three conditions hold assigns its value, top to bottom, so
// the narrow rows override the not-laser rows that printer types 2 and 3 also
// meet.
constexpr WrapRow kWrapTable[] = {
    {kFlagOn, kTwoColumns, PrinterColumn::kNotLaser, 54},
    {kFlagOff, kTwoColumns, PrinterColumn::kNotLaser, 64},
    {kFlagOn, kOneColumn, PrinterColumn::kNotLaser, 126},
    {kFlagOff, kOneColumn, PrinterColumn::kNotLaser, 146},
    {kFlagOn, kTwoColumns, PrinterColumn::kLaser, 80},
    {kFlagOff, kTwoColumns, PrinterColumn::kLaser, 90},
    {kFlagOn, kOneColumn, PrinterColumn::kLaser, 160},
    {kFlagOff, kOneColumn, PrinterColumn::kLaser, 180},
    {kFlagOn, kTwoColumns, PrinterColumn::kNarrow, 49},
    {kFlagOff, kTwoColumns, PrinterColumn::kNarrow, 59},
    {kFlagOn, kOneColumn, PrinterColumn::kNarrow, 104},
    {kFlagOff, kOneColumn, PrinterColumn::kNarrow, 124},
};

bool printerMatches(const Settings& settings, PrinterColumn printer) {
  const bool laser = settings.run.printerType.laser();
  switch (printer) {
    case PrinterColumn::kNotLaser: return !laser;
    case PrinterColumn::kLaser: return laser;
    case PrinterColumn::kNarrow: return settings.run.printerType.narrow();
  }
  return false;
}

int16_t savedWrapPointInRange(const Settings& settings) {
  const int saved = settings.saved.savedWrapPoint;
  return saved >= kMinWrapPoint && saved <= kMaxWrapPoint ? settings.saved.savedWrapPoint : 0;
}

// The shared switch: 0 when the flag holds the first value of its pair, 1
// when it holds the second, unchanged otherwise; then the flag takes the
// second value for 0 and the first for 1.
void toggleFlag(Settings& settings, std::string& flag, const char* first, const char* second) {
  if (flag == first) {
    settings.run.layoutSwitch = 0;
  } else if (flag == second) {
    settings.run.layoutSwitch = 1;
  }
  flag = settings.run.layoutSwitch == 0 ? second : first;
}

}  // namespace

void applyWrapPointTable(Settings& settings) {
  for (const WrapRow& row : kWrapTable) {
    if (settings.saved.leftMarginFlag == row.leftMargin && settings.saved.columnsFlag == row.columns &&
        printerMatches(settings, row.printer)) {
      settings.run.wrapPoint = row.wrapPoint;
    }
  }
  if (const int16_t saved = savedWrapPointInRange(settings); saved != 0) settings.run.wrapPoint = saved;
}

int16_t crunchLinesPerPage(const Settings& settings) {
  const int saved = settings.saved.savedLinesPerPage;
  if (saved >= kMinLinesPerPage && saved <= kMaxLinesPerPage) return settings.saved.savedLinesPerPage;
  return settings.run.printerType.laser() ? 55 : 49;
}

int crunchWrapPoint(const Settings& settings) {
  const int w = settings.run.wrapPoint;
  return w >= kMinWrapPoint && w <= kMaxWrapPoint ? w : 64;
}

void computeLayoutDefaults(Settings& settings) {
  if (settings.saved.graphicsFlag.empty()) settings.saved.graphicsFlag = kFlagOn;
  if (settings.saved.columnsFlag.empty()) settings.saved.columnsFlag = kTwoColumns;
  if (settings.saved.leftMarginFlag.empty()) settings.saved.leftMarginFlag = kFlagOff;
  applyWrapPointTable(settings);
  settings.run.linesPerPage = crunchLinesPerPage(settings);
}

void toggleColumns(Settings& settings) {
  toggleFlag(settings, settings.saved.columnsFlag, kTwoColumns, kOneColumn);
  settings.saved.savedWrapPoint = 0;
}

void toggleGraphics(Settings& settings) {
  toggleFlag(settings, settings.saved.graphicsFlag, kFlagOn, kFlagOff);
}

void toggleLeftMargin(Settings& settings) {
  toggleFlag(settings, settings.saved.leftMarginFlag, kFlagOn, kFlagOff);
}

}  // namespace tf
