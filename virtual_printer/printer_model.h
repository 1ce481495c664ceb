// The printers the virtual printer can be: which printer language it reads.
#pragma once

#include <optional>
#include <string_view>

namespace tf {

struct PrinterType;

enum class PrinterModel {
  dotMatrix9Pin,   // types 1, 2 and 5: Epson FX, MX and IBM compatibles
  dotMatrix24Pin,  // type 3: Epson LQ (n/180-inch units in ESC "3" and ESC "J")
  laser,           // type 4: PCL 5
};

// The model the printer selection stands for (laserFlag, type3Flag, else 9 pins).
PrinterModel printerModelFor(const PrinterType& type);

// The model of a printer number "1" to "5" as --render takes it.
std::optional<PrinterModel> printerModelForNumber(std::string_view number);

}  // namespace tf
