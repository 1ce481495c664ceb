/*
 * Keeps the screen alive while the printer takes nothing, and ends the wait with an exception when
 * F10 is pressed or the limit is reached. An object installs itself as the printer's wait and puts
 * the previous one back when destroyed, so nested objects must end in reverse order. A negative
 * started_ means that no wait is running; the first turn sets the clock and shows the notice.
 */
#include "print/printer_wait.h"

#include <string_view>

#include "ui/dialogs.h"

namespace tf {
namespace {

constexpr std::string_view kNotice = "Waiting for the printer...";
constexpr std::string_view kAbortNotice = "Waiting for the printer... [F10] stops waiting.";
constexpr int kNoticeRow = 18;
// Each turn of the wait shows the screen and passes this much time; the
// printer device itself blocks a while first, so a printer that is only a
// little slow never gets here.
constexpr double kTurnSeconds = 0.02;

}  // namespace

ScreenPrinterWait::ScreenPrinterWait(App& app, bool abortable, double limit)
    : app_(app), abortable_(abortable), limit_(limit), previous_(app.printer.installedWait()) {
  app_.printer.setWait(this);
}

ScreenPrinterWait::~ScreenPrinterWait() {
  takeNoticeAway();
  app_.printer.setWait(previous_);
}

int ScreenPrinterWait::waiting() {
  Console& con = app_.console;
  if (started_ < 0) {
    started_ = con.now();
    showNotice();
  }
  // The wait is closed before throwing, so the notice is gone and a later wait gets a fresh clock.
  if (abortable_ && con.takeAbortKey()) {
    waitOver();
    throw PrintAborted{};
  }
  if (con.now() - started_ >= limit_) {
    waitOver();
    throw platform::PrinterFailure("the printer has taken nothing for " +
                                   std::to_string(static_cast<int>(limit_)) + " seconds");
  }
  con.delaySeconds(kTurnSeconds);
  return 0;
}

void ScreenPrinterWait::waitOver() {
  started_ = -1;
  takeNoticeAway();
}

void ScreenPrinterWait::showNotice() {
  Console& con = app_.console;
  const int row = con.cursorRow(), col = con.cursorCol();
  const uint8_t attr = con.attribute();
  normalColors(app_);
  con.locate(kNoticeRow, kPanelTextColumn);
  const std::string_view notice = abortable_ ? kAbortNotice : kNotice;
  under_.clear();
  // The covered cells must be read before the notice is printed over them.
  for (size_t i = 0; i < notice.size(); ++i)
    under_ += static_cast<char>(con.cellChar(kNoticeRow, kPanelTextColumn + static_cast<int>(i)));
  con.printText(notice);
  // Splits the attribute into setColor's arguments, with blink as 16 added to the foreground: 0x9E
  // gives 30 and 1.
  con.setColor((attr & 15) | ((attr & 0x80) ? 16 : 0), (attr >> 4) & 7);
  con.locate(row, col);
  con.flush();
}

void ScreenPrinterWait::takeNoticeAway() {
  // Empty means no notice is showing, so calling this again does nothing.
  if (under_.empty()) return;
  Console& con = app_.console;
  const int row = con.cursorRow(), col = con.cursorCol();
  const uint8_t attr = con.attribute();
  normalColors(app_);
  con.locate(kNoticeRow, kPanelTextColumn);
  con.printText(under_);
  under_.clear();
  con.setColor((attr & 15) | ((attr & 0x80) ? 16 : 0), (attr >> 4) & 7);
  con.locate(row, col);
}

}  // namespace tf
