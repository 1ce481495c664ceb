/*
 * Draws a full-width box on the text screen, fills it with the figures worked out from the
 * crunch's counters and then hands over to the OK box. Data goes one way: the counters become a
 * set of figures, each figure is put at a fixed row beside its label, and the counters are zeroed
 * before the wait. A second call with no new counts in between would therefore report on zeros.
 */
#include "crunch/crunch_report.h"

#include "core/number_form.h"
#include "crunch/engine/report_figures.h"
#include "platform/cp437.h"
#include "ui/dialogs.h"

namespace tf {

namespace {

using platform::cp437;

// Rows 8 to 22, 80 columns each; every label ends in column 42 so that its
// figure starts in column 43.
constexpr const char* kFrame[] = {
    "╓──────────────────────────────────────────────────────────────────────────────╖",
    "║                            Document Crunch Report                            ║",
    "║                                                                              ║",
    "║                                                                              ║",
    "║                     Original file lines:                                     ║",
    "║                     Original file pages:                                     ║",
    "║                         Tersefile lines:                                     ║",
    "║                         Tersefile pages:                                     ║",
    "║                         Number of wraps:                                     ║",
    "║                         Blank lines out:                                     ║",
    "║                             Pages saved:                                     ║",
    "║                                                                              ║",
    "║                       NOTE: All figures approximate.                         ║",
    "║                                                                              ║",
    "╙──────────────────────────────────────────────────────────────────────────────╜",
};

constexpr int kFigureCol = 43;

}  // namespace

void showCrunchReport(App& app) {
  Settings& s = app.settings;
  Console& con = app.console;
  const int16_t fore = s.saved.colors.foreColor, back = s.saved.colors.backColor;

  con.setColor(fore, back);
  // kFrame[0] lands on row 8, so the label in kFrame[4] is on row 12; the row numbers of the
  // figures below depend on this start.
  con.locate(8, 1);
  // Drawn over whatever the screen shows; the last row without a line break,
  // so a frame that ends on the window's bottom row does not scroll.
  constexpr int kRowCount = sizeof kFrame / sizeof kFrame[0];
  for (int i = 0; i < kRowCount - 1; ++i) con.printLine(cp437(kFrame[i]));
  con.printText(cp437(kFrame[kRowCount - 1]));

  const ReportFigures f = reportFigures(s.run.crunchStats);
  con.setColor(15, fore);
  // The number form brings its own blanks: 16 becomes " 16 " and fills columns 43 to 46, while a
  // minus takes the place of the leading blank.
  auto figure = [&](int row, int64_t value) {
    con.locate(row, kFigureCol);
    con.printText(numberForm(value));
  };
  figure(12, f.originalLines);
  figure(13, f.originalPages);
  figure(14, f.tersefileLines);
  // With any other flag row 15 keeps the frame's blanks; the other figures are still shown.
  if (s.saved.columnsFlag == kOneColumn || s.saved.columnsFlag == kTwoColumns) figure(15, f.tersefilePages);
  figure(16, f.wraps);
  figure(17, f.blankLinesOut);
  figure(18, f.pagesSaved);

  s.run.crunchStats.leftPageNumber = 0;
  s.run.crunchStats.rightPageNumber = 0;
  s.run.crunchStats.wrapCount = 0;
  s.run.crunchStats.blanksRemoved = 0;
  s.run.crunchStats.linesRead = 0;

  con.setColor(fore, back);
  // okBoxAt is given no position but finds it here, so this comes first. The box covers rows 18 to
  // 20 from column 60, sharing row 18 with the last figure.
  s.dialog.okRow = 18;
  s.dialog.okCol = 60;
  okBoxAt(app);
}

}  // namespace tf
