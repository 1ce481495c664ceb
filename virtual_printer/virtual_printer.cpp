/*
 * Chooses an interpreter for the model and passes the stream and the controls on to it. The
 * interpreter counts sheets in pages_ itself, so nothing here adds to it. A checkpoint holds a
 * clone, and going on from it clones again, so one checkpoint can start several printers.
 */
#include "virtual_printer/virtual_printer.h"

#include <string>

#include "virtual_printer/epson_interpreter.h"
#include "virtual_printer/pcl_interpreter.h"
#include "virtual_printer/printer_interpreter.h"

namespace tf {

VirtualPrinter::VirtualPrinter(PrinterModel model, PageCanvas& canvas, PrinterReport report, Paper paper) {
  if (model == PrinterModel::laser) {
    interpreter_ = makePclInterpreter(canvas, std::move(report), pages_, paper);
  } else {
    interpreter_ =
        makeEpsonInterpreter(model == PrinterModel::dotMatrix24Pin, canvas, std::move(report), pages_, paper);
  }
  interpreter_->limitPages(kDefaultSheetLimit);
}

VirtualPrinter::VirtualPrinter(const PrinterCheckpoint& from, PageCanvas& canvas, PrinterReport report)
    : interpreter_(from.interpreter_->clone()), pages_(from.pages_) {
  // Ties the clone to this printer's canvas, count and report, so it has to come before the first
  // feed.
  interpreter_->attach(canvas, pages_, std::move(report));
  // Without this, a checkpoint from a printer that only counted pages would draw nothing.
  interpreter_->countPagesOnly(false);
}

VirtualPrinter::~VirtualPrinter() = default;

PrinterCheckpoint VirtualPrinter::checkpoint() {
  PrinterCheckpoint c;
  c.interpreter_ = interpreter_->clone();
  c.pages_ = pages_;
  c.pageInked_ = interpreter_->pageInked();
  return c;
}

bool VirtualPrinter::pageInked() const { return interpreter_->pageInked(); }

void VirtualPrinter::countPagesOnly(bool on) { interpreter_->countPagesOnly(on); }

void VirtualPrinter::feed(std::string_view bytes) { interpreter_->feed(bytes); }

void VirtualPrinter::finish() { interpreter_->end(); }

void VirtualPrinter::limitSheets(int64_t most) { interpreter_->limitPages(most); }

bool VirtualPrinter::stopped() const { return interpreter_->stopped(); }

std::string sheetLimitMessage(int64_t limit) {
  return "more than " + std::to_string(limit) + " sheets; stopped";
}

}  // namespace tf
