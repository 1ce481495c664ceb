/*
 * Resets a printer type, stores the selection in it and compares that text with four known values
 * to set flags.
 */
#include "print/printer_selection.h"

#include <utility>

namespace tf {

void selectPrinterType(PrinterType& type, std::string selection) {
  type = PrinterType{};
  type.printerSelection = std::move(selection);
  // Refers to the stored string, since selection has been moved from.
  const std::string& s = type.printerSelection;
  if (s == "1") {
    type.type1Flag = kYes;
  } else if (s == "2") {
    type.type2Flag = kYes;
    type.narrowFlag = kYes;
  } else if (s == "3") {
    type.type3Flag = kYes;
    type.narrowFlag = kYes;
  } else if (s == "4") {
    type.laserFlag = kYes;
  }
}

}  // namespace tf
