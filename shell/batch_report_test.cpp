#include "shell/batch_report.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "crunch/crunch_report.h"
#include "tests/support/test_app.h"

namespace tf {
namespace {

using testing::TestApp;

std::string trimmed(const std::string& text) {
  const size_t start = text.find_first_not_of(' ');
  if (start == std::string::npos) return "";
  return text.substr(start, text.find_last_not_of(' ') - start + 1);
}

// Each figure line of the batch report is the crunch report's row for the
// same counters: its label (without the colon), then the figure as shown.
TEST(BatchReport, SaysWhatTheCrunchReportShows) {
  const CrunchStats cases[] = {
      {1001, 21, 22, 0, 0},                       // a 1,000-line document in two columns
      {11, 1, 0, 3, 7},                           // ten lines, one column
      {60, 4, 4, 0, 0},                           // pages saved below zero
      {5000000000, 75757575, 0, 123456, 654321},  // beyond 32 bits
  };
  for (const CrunchStats& stats : cases) {
    SCOPED_TRACE(stats.linesRead);
    TestApp t;
    t.startLikeProgram();
    t.settings.saved.columnsFlag = kTwoColumns;
    t.settings.run.crunchStats = stats;
    t.terminal.pressEnter();
    showCrunchReport(t.app);

    std::istringstream report(batchReport("notes.txt", stats));
    std::string line;
    std::getline(report, line);
    EXPECT_EQ(line, "Document: notes.txt");
    for (int row = 12; row <= 18; ++row) {
      std::string label = trimmed(t.text(row, 2, 42));
      ASSERT_EQ(label.back(), ':');
      label.pop_back();
      const std::string figure = trimmed(t.text(row, 43, 56));
      ASSERT_TRUE(std::getline(report, line));
      EXPECT_EQ(line, label + ": " + figure);
    }
    EXPECT_FALSE(std::getline(report, line));
  }
}

// What the printer could not print follows the figures, in their form, when
// there is any.
TEST(BatchReport, AddsTheCharactersThePrinterCannotPrint) {
  PrintStandIns s;
  EXPECT_EQ(batchStandInReport(s), "Characters the printer cannot print: 0\n");
  s.characters = 12;
  EXPECT_EQ(batchStandInReport(s), "Characters the printer cannot print: 12\n");
  s.missingPackages = "xfonts-unifont";
  EXPECT_EQ(batchStandInReport(s),
            "Characters the printer cannot print: 12\nMissing font packages: xfonts-unifont\n");
}

}  // namespace
}  // namespace tf
