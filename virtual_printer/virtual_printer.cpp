#include "virtual_printer/virtual_printer.h"

#include "virtual_printer/epson_interpreter.h"
#include "virtual_printer/pcl_interpreter.h"
#include "virtual_printer/printer_interpreter.h"

namespace tf {

VirtualPrinter::VirtualPrinter(PrinterModel model, PageCanvas& canvas, PrinterReport report) {
  if (model == PrinterModel::laser) {
    interpreter_ = makePclInterpreter(canvas, std::move(report), pages_);
  } else {
    interpreter_ =
        makeEpsonInterpreter(model == PrinterModel::dotMatrix24Pin, canvas, std::move(report), pages_);
  }
}

VirtualPrinter::~VirtualPrinter() = default;

void VirtualPrinter::feed(std::string_view bytes) { interpreter_->feed(bytes); }

void VirtualPrinter::finish() { interpreter_->end(); }

}  // namespace tf
