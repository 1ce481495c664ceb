/*
 * Chooses, from the text of a target, the function that a PrinterDevice runs to open its output,
 * and the name shown for that target. CUPS targets are tested first, then virtual printer targets,
 * and whatever remains goes to the platform's own openerFor. The openers hold a reference to the
 * caller's Settings and read it when they run, so that object must outlive the device. An empty
 * target gets its opener only on first use, by way of defaultPrinterTarget and the same choice.
 */
#include "shell/printer_target.h"

#include <memory>
#include <utility>

#include "platform/cups_job.h"
#include "platform/cups_raw_sink.h"
#include "virtual_printer/cups_pdf_sink.h"
#include "virtual_printer/printer_model.h"
#include "virtual_printer/virtual_printer_sink.h"

namespace tf {
namespace {

constexpr const char* kDefaultFile = "tersefile.prn";

// The opener of the device a target names; an empty target is
// tersefile.prn.
platform::PrinterDevice::Opener openerFor(const std::string& target, const Settings& settings,
                                          const std::string& startDirectory,
                                          std::function<void(const std::string&)> report,
                                          platform::CupsNotice notice, const CupsRunOptions& options) {
  if (const auto cups = platform::cupsTargetOf(target)) {
    // The queue, notice and job options are held by value, so this opener stays valid after the
    // target and options passed in are gone.
    platform::CupsJobOpener open = [queue = cups->queue, notice = std::move(notice), job = options.job](
                                       platform::PrinterWait& wait, std::string& error) {
      return platform::openCupsJob(queue, wait, error, notice, job);
    };
    // A function rather than a string, so the input file name is read when a title is asked for,
    // not when the opener is built.
    auto title = [&settings, given = options.title] {
      return given.empty() ? platform::cupsJobTitle(settings.run.inputFileName) : given;
    };
    if (cups->raw) {
      return [open, title](platform::PrinterWait& wait, std::string& error) {
        return platform::openCupsRawSink(open, title, wait, error);
      };
    }
    // Every copy of the returned opener shares this one printer, which lives until the last copy
    // is gone.
    auto printer = std::make_shared<CupsPdfPrinter>(
        open, [&settings] { return printerModelFor(settings.run.printerType); }, title, std::move(report),
        [&settings] { return settings.run.paper; });
    return
        [printer](platform::PrinterWait& wait, std::string& error) { return printer->openSink(wait, error); };
  }
  if (isVirtualPrinterTarget(target)) {
    return [&settings, report = std::move(report), target](platform::PrinterWait&, std::string& error) {
      return openVirtualPrinterSink(
          target, [&settings] { return printerModelFor(settings.run.printerType); }, report, error,
          kDefaultSheetLimit, settings.run.paper);
    };
  }
  return platform::PrinterDevice::openerFor(target, startDirectory);
}

}  // namespace

std::string defaultPrinterTarget() {
  const std::string destination = platform::defaultCupsDestination();
  return destination.empty() ? "" : "cups:" + destination;
}

std::string printerName(const std::string& target) {
  if (target.empty()) {
    const std::string found = defaultPrinterTarget();
    // What was found starts with "cups:" and so is not empty, which ends the recursion after one
    // step.
    return found.empty() ? kDefaultFile : printerName(found);
  }
  if (const auto cups = platform::cupsTargetOf(target)) {
    const std::string queue = cups->queue.empty() ? platform::defaultCupsDestination() : cups->queue;
    return (queue.empty() ? std::string("the default destination") : queue) + " (CUPS)";
  }
  if (target == "-") return "standard output";
  if (target[0] == '|') return target.substr(1);
  return target;
}

platform::PrinterDevice printerDeviceFor(const std::string& target, const Settings& settings,
                                         const std::string& startDirectory,
                                         std::function<void(const std::string&)> report,
                                         platform::CupsNotice notice, CupsRunOptions cups) {
  platform::PrinterDevice::Opener opener;
  if (!target.empty()) {
    opener = openerFor(target, settings, startDirectory, std::move(report), std::move(notice), cups);
  } else {
    // Whether CUPS has a default destination is asked when the first byte
    // is printed, not at start-up: a run that prints nothing never asks.
    struct Resolved {
      platform::PrinterDevice::Opener opener;
    };
    // The lambda's own captures are const and are copied with it. The shared record lets it store
    // the opener it found, so later opens and other copies reuse it instead of asking CUPS again.
    auto resolved = std::make_shared<Resolved>();
    opener = [=, &settings](platform::PrinterWait& wait, std::string& error) {
      if (!resolved->opener)
        resolved->opener = openerFor(defaultPrinterTarget(), settings, startDirectory, report, notice, cups);
      return resolved->opener(wait, error);
    };
  }
  platform::PrinterDevice device(std::move(opener));
  device.setName([target] { return printerName(target); });
  return device;
}

}  // namespace tf
