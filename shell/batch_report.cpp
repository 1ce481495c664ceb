/*
 * Writes a document's counters as plain "name: value" lines, with the crunch figures taken
 * ready-made from reportFigures.
 */
#include "shell/batch_report.h"

#include <utility>

#include "crunch/engine/report_figures.h"

namespace tf {

std::string batchReport(const std::string& document, const CrunchStats& stats) {
  const ReportFigures f = reportFigures(stats);
  // The order here is the order of the lines written, and the test compares the labels with the
  // crunch report's screen, so the two have to change together.
  const std::pair<const char*, int64_t> figures[] = {
      {"Original file lines", f.originalLines},
      {"Original file pages", f.originalPages},
      {"Tersefile lines", f.tersefileLines},
      {"Tersefile pages", f.tersefilePages},
      {"Number of wraps", f.wraps},
      {"Blank lines out", f.blankLinesOut},
      {"Pages saved", f.pagesSaved},
  };
  std::string report = "Document: " + document + "\n";
  for (const auto& [name, value] : figures) report += std::string(name) + ": " + std::to_string(value) + "\n";
  return report;
}

// The count is written even when it is 0; the packages line is left out when none are named.
std::string batchStandInReport(const PrintStandIns& standIns) {
  std::string report = "Characters the printer cannot print: " + std::to_string(standIns.characters) + "\n";
  if (!standIns.missingPackages.empty())
    report += "Missing font packages: " + standIns.missingPackages + "\n";
  return report;
}

}  // namespace tf
