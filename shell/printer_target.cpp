#include "shell/printer_target.h"

#include <utility>

#include "virtual_printer/printer_model.h"
#include "virtual_printer/virtual_printer_sink.h"

namespace tf {

platform::PrinterDevice printerDeviceFor(const std::string& target, const Settings& settings,
                                         const std::string& startDirectory,
                                         std::function<void(const std::string&)> report) {
  if (!isVirtualPrinterTarget(target)) return platform::PrinterDevice::forTarget(target, startDirectory);
  return platform::PrinterDevice([&settings, report = std::move(report), target](platform::PrinterWait&,
                                                                                 std::string& error) {
    return openVirtualPrinterSink(
        target, [&settings] { return printerModelFor(settings.run.printerType); }, report, error);
  });
}

}  // namespace tf
