/*
 * Turns the settings into the values a crunch runs on and writes a finished crunch's results back
 * into them. computeLayoutDefaults fills empty flags and stores the wrap point and lines per
 * mini-page; crunchLayoutFrom copies the settings into a CrunchLayout whose wrap point is forced
 * into range; rememberCrunch stores the statistics and page length afterwards. They share
 * Settings, where the saved part holds flags and overrides and the run part the values in force,
 * so a changed flag reaches run.wrapPoint when the table is applied again.
 */
#include "crunch/engine/layout.h"

#include <string>

#include "crunch/engine/crunch_pass.h"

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

// Returns 0 for no usable saved wrap point, which cannot be mistaken for a real one because
// kMinWrapPoint is 1: a saved 72 gives 72, a saved 300 gives 0.
int16_t savedWrapPointInRange(const Settings& settings) {
  const int saved = settings.saved.savedWrapPoint;
  return saved >= kMinWrapPoint && saved <= kMaxWrapPoint ? settings.saved.savedWrapPoint : 0;
}

// The wrap point the layout table gives: the value of the last row that
// matches (wrapPoint as it stands when none does), a saved wrap point in
// range over it.
int16_t tableWrapPoint(const Settings& settings) {
  // Flags that match no row leave this value in place, so an earlier result can survive.
  int16_t wrapPoint = settings.run.wrapPoint;
  for (const WrapRow& row : kWrapTable) {
    if (settings.saved.leftMarginFlag == row.leftMargin && settings.saved.columnsFlag == row.columns &&
        printerMatches(settings, row.printer)) {
      // The loop goes on after a match: printer type 2 with two columns and the margin on gets 54
      // first, then 49.
      wrapPoint = row.wrapPoint;
    }
  }
  if (const int16_t saved = savedWrapPointInRange(settings); saved != 0) wrapPoint = saved;
  return wrapPoint;
}

int wrapPointOrDefault(int wrapPoint) {
  return wrapPoint >= kMinWrapPoint && wrapPoint <= kMaxWrapPoint ? wrapPoint : 64;
}

}  // namespace

int16_t crunchLinesPerPage(const Settings& settings) {
  const int saved = settings.saved.savedLinesPerPage;
  if (saved >= kMinLinesPerPage && saved <= kMaxLinesPerPage) return settings.saved.savedLinesPerPage;
  return settings.run.printerType.laser() ? 55 : 49;
}

void computeLayoutDefaults(Settings& settings) {
  // The flags are filled before the table is read, because its rows compare them for equality and
  // an empty flag would match none.
  if (settings.saved.graphicsFlag.empty()) settings.saved.graphicsFlag = kFlagOn;
  if (settings.saved.columnsFlag.empty()) settings.saved.columnsFlag = kTwoColumns;
  if (settings.saved.leftMarginFlag.empty()) settings.saved.leftMarginFlag = kFlagOff;
  settings.run.wrapPoint = tableWrapPoint(settings);
  settings.run.linesPerPage = crunchLinesPerPage(settings);
}

CrunchLayout crunchLayoutFrom(const Settings& settings) {
  CrunchLayout layout;
  const bool configLoadFailed = settings.run.configLoadFailed == 1;
  // With configLoadFailed at 1 the flags decide again, and run.wrapPoint serves just as the
  // table's starting value.
  layout.wrapPoint = wrapPointOrDefault(configLoadFailed ? tableWrapPoint(settings) : settings.run.wrapPoint);
  layout.linesPerPage = crunchLinesPerPage(settings);
  // A flag with neither value of its pair falls differently in each test: columns to one, margin
  // to off, graphics to on.
  layout.twoColumns = settings.saved.columnsFlag == kTwoColumns;
  layout.leftMargin = settings.saved.leftMarginFlag == kFlagOn;
  layout.graphics = settings.saved.graphicsFlag != kFlagOff;
  layout.laser = settings.run.printerType.laser();
  layout.narrow = settings.run.printerType.narrow();
  layout.documentName = settings.run.inputFileName;
  return layout;
}

void rememberCrunch(Settings& settings, const CrunchResult& result) {
  settings.run.crunchStats = result.stats;
  settings.run.linesPerPage = static_cast<int16_t>(result.linesPerPage);
  if (result.graphicsTurnedOff) settings.saved.graphicsFlag = kFlagOff;
  if (settings.run.configLoadFailed == 1) settings.run.wrapPoint = tableWrapPoint(settings);
}

}  // namespace tf
