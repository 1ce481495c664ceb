/*
 * Turns the settings into the layout a crunch runs on, and stores the crunch's outcome back in
 * them. Computing the defaults fills empty flags and puts the wrap point and lines per mini-page
 * in settings.run; building the layout then reads that wrap point but works out the lines afresh.
 * Both go through the same range checks, so a value changed in between is still caught.
 */
#include "crunch/layout_settings.h"

#include <string>

#include "crunch/engine/crunch_pass.h"

namespace tf {
namespace {

// The printer, columns and margin the settings choose, as a layout.
CrunchLayout printerLayout(const Settings& settings) {
  CrunchLayout layout;
  layout.twoColumns = settings.saved.columnsFlag == kTwoColumns;
  layout.leftMargin = settings.saved.leftMarginFlag == kFlagOn;
  layout.laser = settings.run.printerType.laser();
  layout.laserFont = layout.laser && settings.run.laserFontFound;
  layout.narrow = settings.run.printerType.narrow();
  layout.paper = settings.run.paper;
  return layout;
}

// The saved wrap point, or 0 when it is out of range, which callers read as none saved.
int16_t savedWrapPointInRange(const Settings& settings) {
  const int saved = settings.saved.savedWrapPoint;
  return saved >= kMinWrapPoint && saved <= kMaxWrapPoint ? settings.saved.savedWrapPoint : 0;
}

// The wrap point the layout table gives, a saved wrap point in range over
// it.  A margin or columns flag holding neither value of its pair meets no
// row of the table: wrapPoint stays as it stands.
int16_t tableWrapPoint(const Settings& settings) {
  const std::string& margin = settings.saved.leftMarginFlag;
  const std::string& columns = settings.saved.columnsFlag;
  int16_t wrapPoint = settings.run.wrapPoint;
  if ((margin == kFlagOn || margin == kFlagOff) && (columns == kTwoColumns || columns == kOneColumn)) {
    wrapPoint = static_cast<int16_t>(printerLayout(settings).automaticWrapPoint());
  }
  if (const int16_t saved = savedWrapPointInRange(settings); saved != 0) wrapPoint = saved;
  return wrapPoint;
}

// Last guard before the engine: 0 or 300 becomes 64, while 255 passes.
int wrapPointOrDefault(int wrapPoint) {
  return wrapPoint >= kMinWrapPoint && wrapPoint <= kMaxWrapPoint ? wrapPoint : 64;
}

}  // namespace

int16_t crunchLinesPerPage(const Settings& settings) {
  const int saved = settings.saved.savedLinesPerPage;
  if (saved >= kMinLinesPerPage && saved <= kMaxLinesPerPage) return settings.saved.savedLinesPerPage;
  return static_cast<int16_t>(printerLayout(settings).automaticLinesPerPage());
}

void computeLayoutDefaults(Settings& settings) {
  // Empty flags are filled before the table lookup, since an empty margin or columns flag matches
  // no row.
  if (settings.saved.graphicsFlag.empty()) settings.saved.graphicsFlag = kFlagOn;
  if (settings.saved.columnsFlag.empty()) settings.saved.columnsFlag = kTwoColumns;
  if (settings.saved.leftMarginFlag.empty()) settings.saved.leftMarginFlag = kFlagOff;
  settings.run.wrapPoint = tableWrapPoint(settings);
  settings.run.linesPerPage = crunchLinesPerPage(settings);
}

CrunchLayout crunchLayoutFrom(const Settings& settings) {
  CrunchLayout layout = printerLayout(settings);
  const bool configLoadFailed = settings.run.configLoadFailed == 1;
  // The settings are const here, so a wrap point taken from the table goes into the layout alone;
  // rememberCrunch stores it later. A saved wrap point is looked at only on the table path, as
  // computeLayoutDefaults has normally put it in run.wrapPoint already.
  layout.wrapPoint = wrapPointOrDefault(configLoadFailed ? tableWrapPoint(settings) : settings.run.wrapPoint);
  layout.linesPerPage = crunchLinesPerPage(settings);
  layout.graphics = settings.saved.graphicsFlag != kFlagOff;
  layout.documentName = settings.run.inputFileName;
  return layout;
}

void rememberCrunch(Settings& settings, const CrunchResult& result) {
  settings.run.crunchStats = result.stats;
  settings.run.linesPerPage = static_cast<int16_t>(result.linesPerPage);
  if (result.graphicsTurnedOff) settings.saved.graphicsFlag = kFlagOff;
  // With a garbled margin or columns flag and no saved wrap point this keeps the old value; the
  // fallback of 64 is not written back.
  if (settings.run.configLoadFailed == 1) settings.run.wrapPoint = tableWrapPoint(settings);
}

}  // namespace tf
