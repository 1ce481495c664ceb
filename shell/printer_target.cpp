#include "shell/printer_target.h"

#include <memory>
#include <utility>

#include "platform/cups_job.h"
#include "platform/cups_raw_sink.h"
#include "virtual_printer/cups_pdf_sink.h"
#include "virtual_printer/printer_model.h"
#include "virtual_printer/virtual_printer_sink.h"

namespace tf {

std::string printerName(const std::string& target) {
  if (target.empty()) return "tersefile.prn";
  if (target == "-") return "standard output";
  if (const auto cups = platform::cupsTargetOf(target))
    return (cups->queue.empty() ? std::string("the default destination") : cups->queue) + " (CUPS)";
  return target;
}

platform::PrinterDevice printerDeviceFor(const std::string& target, const Settings& settings,
                                         const std::string& startDirectory,
                                         std::function<void(const std::string&)> report,
                                         platform::CupsNotice notice) {
  if (const auto cups = platform::cupsTargetOf(target)) {
    platform::CupsJobOpener open = [queue = cups->queue, notice](platform::PrinterWait& wait,
                                                                 std::string& error) {
      return platform::openCupsJob(queue, wait, error, notice);
    };
    auto title = [&settings] { return platform::cupsJobTitle(settings.run.inputFileName); };
    if (cups->raw) {
      return platform::PrinterDevice([open, title](platform::PrinterWait& wait, std::string& error) {
        return platform::openCupsRawSink(open, title, wait, error);
      });
    }
    auto printer = std::make_shared<CupsPdfPrinter>(
        open, [&settings] { return printerModelFor(settings.run.printerType); }, title, std::move(report));
    return platform::PrinterDevice([printer](platform::PrinterWait& wait, std::string& error) {
      return printer->openSink(wait, error);
    });
  }
  if (!isVirtualPrinterTarget(target)) return platform::PrinterDevice::forTarget(target, startDirectory);
  return platform::PrinterDevice(
      [&settings, report = std::move(report), target](platform::PrinterWait&, std::string& error) {
        return openVirtualPrinterSink(
            target, [&settings] { return printerModelFor(settings.run.printerType); }, report, error);
      });
}

}  // namespace tf
