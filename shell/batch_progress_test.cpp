#include "shell/batch_progress.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/clock.h"

namespace tf {
namespace {

struct Rig {
  explicit Rig(bool live = true, bool quiet = false, int width = 79)
      : progress(
            clock, live, quiet, [this](std::string_view text) { out += text; }, width) {}
  // What the terminal shows on the line after the carriage returns.
  std::string line() const {
    const size_t end = out.find_last_not_of("\r");
    const size_t start = out.rfind('\r', end);
    std::string text = out.substr(start == std::string::npos ? 0 : start + 1, end - start);
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }
  platform::VirtualClock clock;
  std::string out;
  BatchProgress progress;
};

TEST(BatchProgress, TheLineTellsReadSheetsAndRateAtMostTenTimesASecond) {
  Rig r;
  r.progress.startDocument("notes.txt", 10'000'000);
  // Within the first tenth of a second nothing shows: a short document
  // never flickers a line.
  r.clock.sleep(0.05);
  r.progress.documentRead(1'000'000);
  EXPECT_EQ(r.out, "");
  r.clock.sleep(0.05);
  r.progress.blockCrunched();
  r.progress.documentRead(2'000'000);
  EXPECT_EQ(r.line(), "notes.txt: 20%, 1 sheet, 20.0 MB/s");
  // Changes within a tenth of a second of the last drawing wait.
  const std::string once = r.out;
  r.clock.sleep(0.02);
  r.progress.blockCrunched();
  r.progress.blockCrunched();
  r.progress.documentRead(3'000'000);
  EXPECT_EQ(r.out, once);
  r.clock.sleep(0.08);
  r.progress.documentRead(4'000'000);
  EXPECT_EQ(r.line(), "notes.txt: 40%, 2 sheets, 20.0 MB/s");
  // Printing: the sheet against the sheets crunched, and sheets a second.
  r.progress.blockCrunched();
  r.clock.sleep(0.1);
  r.progress.sheetPrinting(1);
  EXPECT_EQ(r.line(), "notes.txt: printing sheet 1 of 2");
  r.clock.sleep(1);
  r.progress.sheetPrinting(2);
  EXPECT_EQ(r.line(), "notes.txt: printing sheet 2 of 2, 1.0 sheets/s");
  // The summary takes the line's place and ends it.
  r.progress.printed(2, 35, "office-laser (CUPS)");
  EXPECT_EQ(r.out.substr(r.out.rfind('\r') + 1),
            "notes.txt: 2 sheets (saved 35 pages) on office-laser (CUPS)\n");
  EXPECT_FALSE(r.progress.shown());
}

TEST(BatchProgress, StandardInputAndLongNamesFitTheLine) {
  Rig r(true, false, 50);
  r.progress.startDocument("standard input", std::nullopt);
  r.clock.sleep(0.5);
  r.progress.documentRead(1'500'000);
  EXPECT_EQ(r.line(), "standard input: 1.5 MB, 0 sheets, 3.0 MB/s");
  r.progress.clear();
  EXPECT_FALSE(r.progress.shown());
  r.progress.startDocument("/a/very/long/directory/name/and/then/notes.txt", 100);
  r.clock.sleep(0.2);
  r.progress.documentRead(50);
  // The name gives way, from its start.
  EXPECT_EQ(r.line(), "...name/and/then/notes.txt: 50%, 0 sheets, 250 B/s");
  EXPECT_EQ(r.line().size(), 50u);
}

TEST(BatchProgress, SummariesWithoutATerminalAndNothingWhenQuiet) {
  Rig plain(false);
  plain.progress.startDocument("a.txt", 10);
  plain.clock.sleep(1);
  plain.progress.documentRead(10);
  plain.progress.printed(1, 1, "out.prn");
  plain.progress.startDocument("b.txt", 10);
  plain.progress.printed(1'234, 0, "|lp -o raw");
  EXPECT_EQ(plain.out,
            "a.txt: 1 sheet (saved 1 page) on out.prn\nb.txt: 1,234 sheets (saved no pages) on |lp -o raw\n");

  Rig quiet(true, true);
  quiet.progress.startDocument("a.txt", 10);
  quiet.clock.sleep(1);
  quiet.progress.documentRead(5);
  quiet.progress.printed(1, 1, "out.prn");
  EXPECT_EQ(quiet.out, "");
}

}  // namespace
}  // namespace tf
