// Every message the program shows in the message panel, each reached as a
// user reaches it, with the longest names and paths the message can carry:
// all must fit the panel's 57 columns.  A line wider than that fails through
// the panel check every TestApp sets (ui/dialogs.h); a text written past the
// panel by other means shows as a letter over the panel's right border.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/cp437.h"
#include "print/printer_types.h"
#include "print/program_end.h"
#include "shell/main_menu.h"
#include "shell/startup.h"
#include "tests/support/test_app.h"
#include "ui/app.h"

namespace tf {
namespace {

using platform::ScriptExhausted;
using testing::TempDir;
using testing::TestApp;

// A path longer than any panel line, below a directory that does not exist.
const std::string kLongPath = "/no/such/directory/" + std::string(70, 'd') + "/deeper";

// Whether a frame shows the message panel with anything but its border or
// a button's frame in column 69 of its text rows.
bool panelBorderOverwritten(const platform::Frame& frame) {
  // Rows and columns count from 1 while the frame is one flat array, row after row: row 1, column
  // 1 is index 0, and row 2, column 1 is index kCols.
  auto at = [&](int row, int col) { return frame[(row - 1) * Console::kCols + (col - 1)].ch; };
  // Recognises the panel by its double-line corners at the left (201 and 200) and a piece of its
  // top edge (205). Other frames are not judged, because without the panel column 69 may hold
  // ordinary text.
  const bool panel = at(15, 10) == 201 && at(19, 10) == 200 && at(15, 40) == 205;
  if (!panel) return false;
  for (int row = 16; row <= 18; ++row) {
    const uint8_t c = at(row, 69);
    // Letters lie below this range: a "d" written over the border is 100 and is reported, while
    // the border itself or a button's frame passes.
    if (c < 179 || c > 218) return true;  // the box-drawing characters of code page 437
  }
  return false;
}

// Each case queues its keys, runs one dialogue to its end and then searches the recorded frames,
// because a message is usually gone from the screen by the time the call returns. A new message
// needs a row here with enough keys to dismiss it.
TEST(PanelMessages, EveryMessageFitsThePanel) {
  struct Case {
    const char* what;
    std::string keys;
    std::function<void(TestApp&, TempDir&)> run;
    std::string shown;  // a text the message shows on rows 16 to 18: a path's end, where it holds one
  } cases[] = {
      {"printer reminder", "\r", [](TestApp& t, TempDir&) { showPrinterReminder(t.app); },
       "Printer MUST be on-line throughout your session."},
      {"automatic mode error", "\r\r",
       [](TestApp& t, TempDir&) {
         // Leaving the program is an exception; it is caught here so that the checks after the run
         // still take place.
         try {
           runAutomatic(t.app, kLongPath + "/document.txt");
         } catch (const ProgramExit&) {
         }
       },
       "Probable cause is invalid file specification."},
      {"no default printer", "\r",
       [](TestApp& t, TempDir&) {
         // Replaces the temporary directory set by the loop with one that does not exist, so no
         // driver file can be found. The slash is needed because file names are appended directly
         // to the data path.
         t.settings.saved.dataPath = kLongPath + "/";
         loadDefaultPrinter(t.app);
       },
       "Driver must be in current, or SET directory."},
      {"printer choice not saved", "3\rY\r\r",
       [](TestApp& t, TempDir&) {
         t.settings.saved.dataPath = kLongPath + "/";
         choosePrinter(t.app);
       },
       "The printer choice holds for this run only."},
      {"laser font missing", "4\r\r\r",
       [](TestApp& t, TempDir&) {
         t.settings.saved.dataPath = kLongPath + "/";
         choosePrinter(t.app);
       },
       "FONT FILE, TINY3.SFP, NOT FOUND! CHECK YOUR SETUP!"},
      {"laser reset at the end", "N",
       [](TestApp& t, TempDir&) {
         // A laser printer with its font marked as loaded makes the program's end ask about the
         // reset; the queued "N" declines it.
         t.settings.run.printerType = {"4", "", "", "", "Y", ""};
         t.settings.run.laserFontLoaded = 1;
         try {
           exitProgram(t.app);
         } catch (const ProgramExit&) {
         }
       },
       "Send Reset to LaserJet (to clear font) (Y/N)?"},
      {"quit", "N", [](TestApp& t, TempDir&) { dispatchChoice(t.app, 5); },
       "Are you sure you want to quit (Y/N)? "},
      {"file mask", "\r", [](TestApp& t, TempDir&) { dispatchChoice(t.app, 1); }, "Use normal DOS wildcards"},
      {"change directory", "\r",
       [](TestApp& t, TempDir&) {
         // The path has 19 + 70 + 7 = 96 characters, far more than the panel's 57 columns, so it
         // cannot be shown whole on one line.
         t.settings.run.startDirectory = kLongPath;
         dispatchChoice(t.app, 2);
       },
       "Press <Enter> for ..."},
      {"directory refused", "nowhere\r\r\r",
       [](TestApp& t, TempDir&) {
         t.settings.run.startDirectory = kLongPath;
         dispatchChoice(t.app, 2);
       },
       "Invalid directory..."},
      {"shell to DOS", "exit\r", [](TestApp& t, TempDir&) { dispatchChoice(t.app, 4); },
       "Enter a DOS command or press Enter for DOS prompt."},
      {"wrap point refused", "300\r\r", [](TestApp& t, TempDir&) { dispatchChoice(t.app, 32); },
       "The wrap point must be from 1 to 255 (0 for automatic)."},
      {"lines per mini-page refused", "500\r\r", [](TestApp& t, TempDir&) { dispatchChoice(t.app, 33); },
       "Lines per mini-page must be 2 to 100 (0 for automatic)."},
      {"data path", "\r",
       [](TestApp& t, TempDir&) {
         t.settings.run.startDirectory = kLongPath;
         dispatchChoice(t.app, 35);
       },
       "<Enter> for ..."},
      {"configuration not saved", "Y\r",
       [](TestApp& t, TempDir&) {
         // With the file name the path grows to 96 + 1 + 12 = 109 characters. The expected text
         // begins at the last "d" of the long directory name, so the case passes only if the end
         // of the path, with the file name, stays visible.
         t.settings.saved.dataPath = kLongPath + "/";
         dispatchChoice(t.app, 36);
       },
       "d/deeper/TERSEFIL.CFG"},
      {"colours not saved", "14\r1\ry\r2\ry\r",
       [](TestApp& t, TempDir&) {
         t.settings.saved.dataPath = kLongPath + "/";
         dispatchChoice(t.app, 34);
       },
       "d/deeper/MCOLOR.DAT"},
      {"delete the crunched file", "N",
       [](TestApp& t, TempDir&) {
         t.settings.run.tempFilePath = kLongPath + "/TERSEFIL.TMP";
         dispatchChoice(t.app, 42);
       },
       "d/deeper/TERSEFIL.TMP"},
      {"crunch of a missing document", "\r",
       [](TestApp& t, TempDir&) {
         t.settings.run.inputFileName = kLongPath + "/document.txt";
         dispatchChoice(t.app, 41);
       },
       "FILE SPECIFICATION ERROR....TRY AGAIN...."},
      {"print without a crunched file", "\r",
       [](TestApp& t, TempDir&) {
         t.settings.run.tempFilePath = kLongPath + "/TERSEFIL.TMP";
         dispatchChoice(t.app, 11);
       },
       "Make sure you have crunched a file before printing"},
      {"printer off", "\r",
       [](TestApp& t, TempDir&) {
         t.printed.failing = true;
         dispatchChoice(t.app, 12);
       },
       "TURN YOUR PRINTER ON OR CORRECT OTHER PRINTER PROBLEM!"},
      {"no graphics screen", "\r",
       [](TestApp& t, TempDir&) {
         t.terminal.setGraphicsAvailable(false);
         dispatchChoice(t.app, 13);
       },
       "No graphics adapter, or empty output file"},
      {"driver file too short, then one loaded", "SHORT.TFP\rY\rGOOD.TFP\rY\r",
       [](TestApp& t, TempDir& dir) {
         // The file of one line is refused and the one of five is accepted, so the second name
         // lets the dialogue finish. Both are written to the case's own directory, which the loop
         // has made the current and the data directory.
         dir.write("SHORT.TFP", "a\r\n");
         dir.write("GOOD.TFP", "a\r\nb\r\nc\r\nd\r\ne\r\n");
         dispatchChoice(t.app, 15);
       },
       "ERROR....Filename error...try again..."},
      {"manual not shown", "\r",
       [](TestApp& t, TempDir&) {
         t.system.commandStatus = 1;
         dispatchChoice(t.app, 51);
       },
       "The manual cannot be shown."},
  };
  // A fresh directory and program for each case keep settings, files and recorded frames from
  // leaking into the next one.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    TestApp t(false);
    t.startLikeProgram();
    t.terminal.setIdleLimit(5);
    // These working defaults come before the run, so a case overrides only the setting that
    // provokes its message.
    t.settings.saved.dataPath = dir.str() + "/";
    t.settings.run.startDirectory = dir.str();
    t.settings.run.currentDirectory = dir.str();
    t.settings.run.tempFilePath = t.settings.saved.dataPath + "TERSEFIL.TMP";
    t.settings.run.printerType = {"1", "Y", "", "", "", ""};
    setBuiltInCodes(t.settings);
    // All keys are queued before the run, which returns only when its dialogue is over. Each
    // character is a press of its own after a pause: "3\rY\r\r" makes five presses.
    for (char k : c.keys) {
      t.terminal.pause(0.3);
      t.terminal.pressKey(std::string(1, k));
    }
    try {
      c.run(t, dir);
    } catch (const ScriptExhausted&) {
      // Adds a failure without leaving the test, so the checks below and the remaining cases still
      // run.
      ADD_FAILURE() << "the dialogue waited for more keys";
    }
    bool shown = false;
    // Each row is searched by itself, so the expected text must lie within a single row; a phrase
    // split over two rows would not be found.
    for (int row = 16; row <= 18; ++row) shown = shown || t.everShown(row, c.shown);
    EXPECT_TRUE(shown) << "never shown: " << c.shown;
    int overwritten = 0;
    // Each true adds 1, which makes this the number of bad frames over the whole history,
    // including panels that were replaced before the run ended.
    for (const auto& frame : t.terminal.history()) overwritten += panelBorderOverwritten(frame);
    EXPECT_EQ(overwritten, 0);
  }
}

}  // namespace
}  // namespace tf
