// How the program waits for a printer that takes nothing: the screen keeps
// being shown with a line that says so, F10 ends the wait while a print job
// watches for it, and a printer that takes nothing for long counts as failed.
#pragma once

#include <string>

#include "platform/printer_device.h"
#include "ui/app.h"

namespace tf {

// F10 was pressed while the print job waited for the printer.
struct PrintAborted {};

class ScreenPrinterWait : public platform::PrinterWait {
 public:
  // abortable: F10 ends the wait by throwing PrintAborted (the console's
  // abort watch must be on).  limit: seconds of waiting at a stretch before
  // the printer counts as failed.
  ScreenPrinterWait(App& app, bool abortable, double limit = platform::printerTimeout());
  ~ScreenPrinterWait() override;
  ScreenPrinterWait(const ScreenPrinterWait&) = delete;
  ScreenPrinterWait& operator=(const ScreenPrinterWait&) = delete;

  int waiting() override;
  void waitOver() override;
  void setLimit(double seconds) { limit_ = seconds; }

 private:
  void showNotice();
  void takeNoticeAway();

  App& app_;
  bool abortable_;
  double limit_;
  double started_ = -1;
  platform::PrinterWait* previous_;
  std::string under_;  // the cells the notice covers
};

}  // namespace tf
