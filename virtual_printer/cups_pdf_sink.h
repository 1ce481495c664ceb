// The sheets as the selected printer would print them, sent to a CUPS queue
// as one PDF job for each print job, so that any printer CUPS drives prints
// them.  The virtual printer draws the pages into a PDF whose bytes go to
// the job as the pages are made (those of each piece of the stream the
// printer is sent, together): memory stays the same however many pages the
// job has.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/cups_job.h"
#include "platform/printer_device.h"
#include "virtual_printer/printer_model.h"
#include "virtual_printer/virtual_printer.h"

namespace tf {

// The virtual printer behind a CUPS queue, for the whole run.  It keeps what
// a printer keeps between jobs (a downloaded soft font, the model's
// settings), while each print job gets a sink of its own.
class CupsPdfPrinter {
 public:
  // open finds the queue; model is asked at every write (a printer chosen
  // during the run is interpreted from then on), title when a job is made,
  // paper for the sheets of a job (none: Letter).
  CupsPdfPrinter(platform::CupsJobOpener open, std::function<PrinterModel()> model,
                 std::function<std::string()> title, PrinterReport report, std::function<Paper()> paper = {});
  ~CupsPdfPrinter();
  CupsPdfPrinter(const CupsPdfPrinter&) = delete;
  CupsPdfPrinter& operator=(const CupsPdfPrinter&) = delete;

  // The sink of the next print job.  The queue is looked up now, so a queue
  // or server that is not there fails at the first byte; the job itself is
  // made when its first page is drawn, so a print job that puts nothing on
  // paper (a reset at the end of the run) sends no job at all.
  std::unique_ptr<platform::PrinterSink> openSink(platform::PrinterWait& wait, std::string& error);

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace tf
