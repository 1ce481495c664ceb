// Printer types for the crunch engine's tests: the layout that choosing
// printer 1 to 5 gives, with the wrap point and lines per mini-page left
// automatic, as the printer selection screen and the layout defaults leave
// them.
#pragma once

#include "crunch/engine/crunch_layout.h"

namespace tf {

inline CrunchLayout printerLayout(int type, bool twoColumns, bool leftMargin) {
  CrunchLayout layout;
  layout.laser = type == 4;
  layout.narrow = type == 2 || type == 3;
  layout.twoColumns = twoColumns;
  layout.leftMargin = leftMargin;
  layout.wrapPoint = layout.automaticWrapPoint();
  layout.linesPerPage = layout.automaticLinesPerPage();
  return layout;
}

}  // namespace tf
