#include "shell/one_line_messages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/cp437.h"
#include "print/print_job.h"
#include "print/program_end.h"
#include "tests/support/test_app.h"
#include "ui/dialogs.h"

namespace tf {
namespace {

using testing::TestApp;

// A program with nobody at the screen, keeping what it tells.
struct Unattended {
  Unattended() {
    t.startLikeProgram();
    t.app.unattended = &messages;
  }
  TestApp t;
  std::vector<std::string> told;
  OneLineMessages messages{[this](const std::string& message) { told.push_back(message); }};
};

TEST(OneLineMessages, OneLineOfThePanelAndThePrintersReasonOnce) {
  Unattended u;
  writeMessage(u.t.app, {"FILE ERROR...", "Make sure you have crunched a file before printing",
                         "Check your printer too."});
  showPrinterReason(u.t.app, "the printer command ended with status 1");
  waitOk(u.t.app);
  ASSERT_EQ(u.told.size(), 1u);
  EXPECT_EQ(u.told[0],
            "FILE ERROR... Make sure you have crunched a file before printing Check your printer too. "
            "(the printer command ended with status 1)");

  // The next message has no reason of its own; a line the panel leaves
  // empty is left out, and code page 437 shows in UTF-8.
  writeMessage(u.t.app, {"", platform::cp437("  Café crème  ")});
  waitOk(u.t.app);
  ASSERT_EQ(u.told.size(), 2u);
  EXPECT_EQ(u.told[1], "Café crème");

  // An empty panel says nothing.
  showMessagePanel(u.t.app);
  waitOk(u.t.app);
  EXPECT_EQ(u.told.size(), 2u);
}

TEST(OneLineMessages, AQuestionIsToldInTheOrderOfItsRowsAndAnsweredNo) {
  Unattended u;
  u.t.settings.dialog.answer = "Y";  // left over from an earlier question
  showMessagePanel(u.t.app);
  panelLine(u.t.app, 18, "Removes TINY3 font from LaserJet");
  panelLine(u.t.app, 16, "Send Reset to LaserJet (to clear font) (Y/N)?");
  askYesNo(u.t.app);
  EXPECT_EQ(u.told, std::vector<std::string>{
                        "Send Reset to LaserJet (to clear font) (Y/N)? Removes TINY3 font from LaserJet"});
  EXPECT_FALSE(u.t.settings.dialog.saidYes());
}

// With nobody to answer, the program's end asks nothing: the laser reset
// goes out as at the end of automatic mode, also when the settings of the
// run's last document say it is not automatic (one that could not be read).
TEST(OneLineMessages, TheEndSendsTheLaserResetWithoutAQuestion) {
  Unattended u;
  u.t.settings.run.printerType = {"4", "", "", "", "Y", ""};
  u.t.settings.run.laserFontLoaded = 1;
  u.t.settings.run.autoMode = 0;
  EXPECT_THROW(exitProgram(u.t.app), ProgramExit);
  EXPECT_TRUE(u.told.empty());
  EXPECT_EQ(u.t.printed.data, "\033E\r\n");
}

TEST(OneLineMessages, StandardErrorGetsNoControlCharacters) {
  struct Case {
    std::string text, shown;
  } cases[] = {
      {"notes.txt", "notes.txt"},
      {"Caf\xc3\xa9 \xe2\x95\x90 \xf0\x9f\x93\x84", "Caf\xc3\xa9 \xe2\x95\x90 \xf0\x9f\x93\x84"},
      {"\x1b]0;owned\x07\x1b[2J.txt", "?]0;owned??[2J.txt"},
      {"tab\tline\nfeed\rdel\x7f", "tab?line?feed?del?"},
      {"csi\xc2\x9b"
       "2J and nbsp\xc2\xa0",
       "csi?2J and nbsp\xc2\xa0"},
      {"latin-1 \xe9 and \x9b", "latin-1 ? and ?"},
  };
  for (const Case& c : cases) EXPECT_EQ(forStandardError(c.text), c.shown) << c.text;
}

}  // namespace
}  // namespace tf
