// Printer types for the crunch's tests: the flags that choosing printer 1
// to 5 sets, as the printer selection screen sets them.
#pragma once

#include "core/settings.h"

namespace tf {

inline void selectPrinter(Settings& settings, int type) {
  PrinterType& p = settings.run.printerType;
  p = PrinterType{};
  p.printerSelection = std::to_string(type);
  if (type == 1) p.type1Flag = kYes;
  if (type == 2) p.type2Flag = kYes;
  if (type == 3) p.type3Flag = kYes;
  if (type == 2 || type == 3) p.narrowFlag = kYes;
  if (type == 4) p.laserFlag = kYes;
}

}  // namespace tf
