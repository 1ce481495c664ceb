/*
 * Maps a printer selection, or a printer number given as text, to the model whose language the
 * virtual printer reads.
 */
#include "virtual_printer/printer_model.h"

#include "core/settings.h"

namespace tf {

PrinterModel printerModelFor(const PrinterType& type) {
  // Tested first, so laser wins if the type 3 test holds too.
  if (type.laser()) return PrinterModel::laser;
  if (type.type3()) return PrinterModel::dotMatrix24Pin;
  return PrinterModel::dotMatrix9Pin;
}

std::optional<PrinterModel> printerModelForNumber(std::string_view number) {
  if (number == "1" || number == "2" || number == "5") return PrinterModel::dotMatrix9Pin;
  if (number == "3") return PrinterModel::dotMatrix24Pin;
  if (number == "4") return PrinterModel::laser;
  return std::nullopt;
}

}  // namespace tf
