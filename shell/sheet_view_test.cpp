/*
 * Checks that the sheet viewer shows what the printer gets, and that the menus survive a visit to
 * it. Crunched first runs a document through the batch path, which leaves a crunched file for the
 * viewer and the printed bytes in the test printer. The tests then fill an index directly, or
 * queue keys on the test terminal before starting the code that will read them. Keys must
 * therefore be queued in the order the screens ask for them.
 */
#include "shell/sheet_view.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "print/printer_selection.h"
#include "print/printer_types.h"
#include "print/program_end.h"
#include "shell/main_loop.h"
#include "shell/menu_commands.h"
#include "shell/startup.h"
#include "tests/support/test_app.h"
#include "ui/key_queue.h"
#include "viewer/testing/sheet_hashes.h"
#include "virtual_printer/printer_model.h"

namespace tf {
namespace {

using testing::hashOf;
using testing::TempDir;
using testing::TestApp;
using testing::wholeStreamSheets;

// A crunched document of a few sheets, printed as batch mode prints it
// (into the test's memory printer).
struct Crunched {
  explicit Crunched(const std::string& type, const std::string& document) {
    t.startLikeProgram();
    Settings& s = t.settings;
    // The data path is the temporary directory, so the font written next lies in the program's
    // data directory.
    s.saved.dataPath = dir.str() + "/";
    // The laser's font, as the program ships it.
    dir.write(
        "TINY3.SFP",
        testing::readFile(
            (std::filesystem::path(__FILE__).parent_path().parent_path() / "data" / "TINY3.SFP").string()));
    selectPrinterType(s.run.printerType, type);
    setBuiltInCodes(s);
    s.run.laserFontFound = laserFontAvailable(s);
    const std::string path = dir.write("doc.txt", document);
    // crunchAndPrint also leaves tempFilePath naming this TERSEFIL.TMP, which is the file the
    // tests view later. The function passed in runs once, before the first block is crunched.
    EXPECT_EQ(crunchAndPrint(t.app, path, dir.str() + "/TERSEFIL.TMP",
                             [](App& a) {
                               if (a.settings.run.printerType.laser()) downloadLaserFont(a);
                             }),
              AutomaticOutcome::printed);
    // crunchAndPrint has turned automatic mode on; the tests go on as a user at the menus.
    s.run.autoMode = 0;
  }
  // Declared before t, so the directory is removed only after the app that uses it is gone.
  TempDir dir;
  TestApp t;
};

std::string manyLines(int lines, const std::string& text) {
  std::string doc;
  for (int i = 1; i <= lines; ++i) doc += "Line " + std::to_string(i) + ": " + text + "\n";
  return doc;
}

TEST(SheetView, TheSheetsShownAreTheSheetsPrinted) {
  // The laser with fonts of the job's own for the characters code page 437
  // lacks.
  for (const auto& [type, text] :
       {std::pair{"1", "plain words on every line, long enough to wrap once or so"},
        {"4", "Ωmega, ő, “quotes” and 中文 in the job's own fonts"}}) {
    SCOPED_TRACE(type);
    Crunched c(type, manyLines(700, text));
    const Settings& s = c.t.settings;
    std::string error, told;
    std::unique_ptr<SheetIndex> index = openSheetIndex(s, c.t.system, error);
    ASSERT_TRUE(index) << error;
    ASSERT_TRUE(printIntoSheets(c.t.app, *index, told)) << told;
    // The number of sheets is final only once the index has counted its whole stream.
    index->waitCounted();
    // The expected sheets come from the bytes the batch run sent to the test printer, not from the
    // index, so the two print runs are compared with each other.
    const std::vector<uint64_t> printed =
        wholeStreamSheets(printerModelFor(s.run.printerType), s.run.paper, c.t.printed.data);
    ASSERT_GE(printed.size(), 3u);
    ASSERT_EQ(index->sheetsKnown(), static_cast<int64_t>(printed.size()));
    // Going backwards makes the index return to earlier sheets instead of just drawing on. Sheets
    // count from 1 and the vector from 0, so sheet 3 is compared with printed[2].
    for (int64_t n = index->sheetsKnown(); n >= 1; --n)
      EXPECT_EQ(hashOf(index->drawSheet(n)), printed[static_cast<size_t>(n - 1)]) << "sheet " << n;
  }
}

TEST(SheetView, PgDnOnThePreviewShowsTheSheetsAndTheMenuComesBackWhole) {
  Crunched c("1", manyLines(300, "a line of the document"));
  TestApp& t = c.t;
  t.settings.run.inputFileName = c.dir.str() + "/doc.txt";
  t.settings.run.nextMenu = 1;  // the Printer menu, at its preview
  t.settings.run.nextItem = 3;
  // Enter opens the preview, the first PgDn goes on to sheet 1, the second to sheet 2, and q
  // leaves the viewer. That makes the two images counted below.
  t.terminal.pressEnter();
  t.terminal.answerKey(key::extended(key::kPageDown));
  t.terminal.answerKey(key::extended(key::kPageDown));
  t.terminal.answer("q");
  EXPECT_THROW(mainLoop(t.app), platform::ScriptExhausted);  // back at the menu, nothing more typed
  EXPECT_EQ(t.terminal.imagePresentCount(), 2);
  // The test terminal still gives the row's last text after the viewer has taken the row away.
  EXPECT_EQ(t.terminal.windowRowText().substr(0, 14), "Sheet 2 of 2  ");
  EXPECT_NE(t.terminal.windowRowText().find("DOC.TXT  printer 1, "), std::string::npos);
  EXPECT_FALSE(t.terminal.imageShown());
  EXPECT_FALSE(t.terminal.windowRowShown());
  // The menu bar and the Printer menu, drawn again.
  EXPECT_NE(t.terminal.presentedText(2).find("F)ile   P)rinter   L)ayout"), std::string::npos)
      << t.terminal.presentedText(2);
  EXPECT_NE(t.terminal.presentedText(7).find("3.  Preview first page"), std::string::npos)
      << t.terminal.presentedText(7);
}

TEST(SheetView, PFromTheMenusPrintsAsThePrinterMenuDoes) {
  Crunched c("1", manyLines(100, "a line of the document"));
  TestApp& t = c.t;
  t.printed.data.clear();
  t.terminal.answer("p");
  t.terminal.answer("y");
  t.terminal.answer("\r");  // Ready to begin printing...
  t.terminal.answer("q");
  viewCrunchedSheets(t.app);
  // Every queued key was used, so the job asked for no fewer answers than were given.
  EXPECT_TRUE(t.terminal.scriptEmpty());
  EXPECT_NE(t.printed.data.find("Line 100: a line of the document"), std::string::npos);
  EXPECT_TRUE(t.everShown(16, "Ready to begin printing..."));
  // The text returned by the print action ends up in the viewer's row.
  EXPECT_EQ(t.terminal.windowRowText().substr(0, 10), "Printed on");
}

TEST(SheetView, SheetsThatCannotBeMadeAreToldOnTheMenu) {
  Crunched c("1", manyLines(10, "a line"));
  TestApp& t = c.t;
  // The path must name a missing file rather than be empty, since an empty one makes
  // viewCrunchedSheets return without a message.
  t.settings.run.tempFilePath = c.dir.str() + "/nothing.tmp";
  t.terminal.answer("\r");
  viewCrunchedSheets(t.app);
  EXPECT_TRUE(t.everShown(16, "The sheets cannot be shown:"));
  // No image means the viewer was never started after the failed job.
  EXPECT_EQ(t.terminal.imagePresentCount(), 0);
  EXPECT_TRUE(t.terminal.scriptEmpty());
}

}  // namespace
}  // namespace tf
