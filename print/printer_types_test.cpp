/*
 * Checks the printer choice from three sides: the control strings set for given flags, the
 * selection screen driven by scripted keys, and the default file read back at start-up. The screen
 * tests queue their keys first, run choosePrinter to its end or until the script runs dry, and
 * then compare settings, screen cells, printed bytes and the files in a temporary directory. Flags
 * pass through the tests as short strings such as "2N", built and read back by a pair of helpers.
 */
#include "print/printer_types.h"

#include <gtest/gtest.h>
#include <filesystem>

#include "tests/support/test_app.h"

namespace tf {
namespace {

using namespace std::string_literals;
using testing::TempDir;
using testing::TestApp;

// The expected bytes are spelled in hex, apart from the literals in printer_types.cpp, so an
// escape there that swallowed a following digit would show up as a difference.
const PrinterCodes kType1 = {"\x1b\x4d"s, "\x0f"s, "\x1b\x53\x30"s, "\x1b\x31"s, "\x1b\x40"s};
const PrinterCodes kType2 = {"\x1b\x05\x00"s, "\x0f"s, "\x1b\x31"s, "\x1b\x53\x01"s, "\x1b\x40"s};
const PrinterCodes kType3 = {"\x1b\x4d\x00"s, "\x0f"s, "\x1b\x2b\x23"s, "\x1b\x53\x01"s, "\x1b\x40"s};
const PrinterCodes kLaser = {"\x1b\x28\x31\x33\x33\x33\x58"s, ""s, ""s, "\x1b\x26\x6c\x31\x32\x44"s, ""s};
// Matches no built-in set, so finding it afterwards proves that the codes were left alone.
const PrinterCodes kCustom = {"a"s, "b"s, "c"s, "d"s, "e"s};

// Compares field by field with EXPECT, so a failure names the wrong code and the remaining ones
// are still checked.
void expectCodes(const PrinterCodes& got, const PrinterCodes& want) {
  EXPECT_EQ(got.eliteCode, want.eliteCode);
  EXPECT_EQ(got.condensedCode, want.condensedCode);
  EXPECT_EQ(got.superscriptCode, want.superscriptCode);
  EXPECT_EQ(got.spacingCode, want.spacingCode);
  EXPECT_EQ(got.resetCode, want.resetCode);
}

// Flags as "1234N" letters: 1, 2, 3 for the type flags, 4 for the laser, N
// for narrow.
PrinterType typeWithFlags(std::string_view flags) {
  // Flags that are not named keep their default value, and a letter other than these five is
  // ignored.
  PrinterType type;
  for (char f : flags) {
    if (f == '1') type.type1Flag = "Y";
    if (f == '2') type.type2Flag = "Y";
    if (f == '3') type.type3Flag = "Y";
    if (f == '4') type.laserFlag = "Y";
    if (f == 'N') type.narrowFlag = "Y";
  }
  return type;
}

// The letters come out in the fixed order 1, 2, 3, 4, N however the flags were set, so results can
// be compared as plain strings. A flag holding anything but "Y" counts as unset.
std::string flagsOf(const PrinterType& type) {
  std::string out;
  if (type.type1Flag == "Y") out += '1';
  if (type.type2Flag == "Y") out += '2';
  if (type.type3Flag == "Y") out += '3';
  if (type.laserFlag == "Y") out += '4';
  if (type.narrowFlag == "Y") out += 'N';
  return out;
}

TEST(BuiltInCodes, EachTypeByteForByteAndTheFlagOrder) {
  struct Case {
    std::string flags;
    PrinterCodes codes;
    int16_t fontLoaded;
  } cases[] = {
      {"1", kType1, 0},  {"2N", kType2, 0}, {"3N", kType3, 0},
      {"4", kLaser, 1},  {"", kCustom, 0},   // type 5 keeps what it had
      {"12", kType2, 0}, {"43", kType3, 1},  // tested 1, laser, 3, 2: the last set flag wins
      {"14", kLaser, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("flags " + c.flags);
    Settings s;
    s.run.printerType = typeWithFlags(c.flags);
    // Starting from foreign codes separates "set nothing" from "set the right thing" in the case
    // without flags.
    s.run.printerCodes = kCustom;
    setBuiltInCodes(s);
    expectCodes(s.run.printerCodes, c.codes);
    // With flags "43" the laser branch sets this to 1 and its own codes; type 3 then replaces the
    // codes but leaves the 1, so that case expects kType3 together with 1.
    EXPECT_EQ(s.run.laserFontLoaded, c.fontLoaded);
  }
  // Both strings end in a NUL. Had the expected and the built-in string both lost it, they would
  // still compare equal above, so the length of 3 is checked separately.
  EXPECT_EQ(kType2.eliteCode.size(), 3u);
  EXPECT_EQ(kType3.eliteCode.size(), 3u);
}

// The selection screen on a test program with the data directory in a
// temporary directory.
struct Selection {
  Selection() {
    t.startLikeProgram();
    // The file name is appended to dataPath directly, so the path must end in a slash.
    t.settings.saved.dataPath = dir.str() + "/";
  }
  TestApp t;
  TempDir dir;
  bool written() const { return std::filesystem::exists(dir.path() / "PRINTER.DAT"); }
  // Counts the entries of the directory itself without going into subdirectories; a temporary file
  // left beside PRINTER.DAT would make it 2.
  size_t files() const {
    return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(dir.path()), {}));
  }
};

TEST(PrinterSelection, DrawsTheFrameAndPromptsOnRow25) {
  Selection sel;
  // Row 6 lies just above the frame, so this text shows whether drawing touches anything outside
  // it.
  sel.t.console.locate(6, 1);
  sel.t.console.printText("above");
  // Answers the first question only, so the screen can be examined while the second one is still
  // open.
  sel.t.terminal.answerLines("2\r");
  sel.t.terminal.setIdleLimit(5);
  EXPECT_THROW(choosePrinter(sel.t.app), platform::ScriptExhausted);  // waits at the second question

  const char* frame[] = {
      "╓──────────────────────────────────────────────────────────────────────────────╖",
      "║                           Printer Selection Screen                           ║",
      "║                                                                              ║",
      "║                                                                              ║",
      "║        [1] Epson LX86, FX86, FX286, LX800 or compatible printers.            ║",
      "║        [2] Epson MX80, FX80, IBM Graphics, IBM ProPrinter or compatible      ║",
      "║        [3] Epson LQ2500 or compatible printers.                              ║",
      "║        [4] Hewlett Packard LaserJet, Series II or compatibles                ║",
      "║        [5] Other printers or unknown printer type.                           ║",
      "║                                                                              ║",
      "║  Choose the printer which best describes your printer. If you choose         ║",
      "║  selection number [5], you'll need to use the printer setup choice from      ║",
      "║  the Tersefile main menu to enter control codes for your printer. If         ║",
      "║  you're unsure, you can try any of the selections as a test.                 ║",
      "╙──────────────────────────────────────────────────────────────────────────────╜",
  };
  // Row 7 is frame[0] and row 21 is frame[14].
  for (int r = 7; r <= 21; ++r) EXPECT_EQ(sel.t.row(r), frame[r - 7]) << "row " << r;
  EXPECT_EQ(sel.t.text(6, 1, 5), "above");  // nothing is cleared first
  EXPECT_EQ(sel.t.attr(8, 2), TestApp::colors(7, 0));
  // The question takes 53 columns and 27 blanks fill the row to 80.
  EXPECT_EQ(sel.t.row(25), "You chose printer type 2. Make it the default (Y/N)? " + std::string(27, ' '));
  EXPECT_EQ(sel.t.attr(25, 1), TestApp::colors(15, 7));
  EXPECT_EQ(sel.t.attr(25, 78), TestApp::colors(15, 7));
  EXPECT_EQ(sel.t.attr(25, 79), TestApp::colors(7, 0));  // 78 blanks, not 80
  // The selection is stored as soon as it is typed, before the default question is answered.
  EXPECT_EQ(sel.t.settings.run.printerType.printerSelection, "2");
}

TEST(PrinterSelection, FirstPromptOnRow25) {
  Selection sel;
  // Without a carriage return the first question stays open, with its 44-column prompt and the
  // typed digit on screen.
  sel.t.terminal.answerLines("3");
  sel.t.terminal.setIdleLimit(5);
  EXPECT_THROW(choosePrinter(sel.t.app), platform::ScriptExhausted);
  EXPECT_EQ(sel.t.text(25, 1, 45), "Enter the number of your printer selection: 3");
}

TEST(PrinterSelection, YesWritesTheDefaultFile) {
  Selection sel;
  // Begins as a laser printer: the old flag must be cleared before the laser check, or the font
  // download would run for type 2.
  sel.t.settings.run.printerType = typeWithFlags("4");
  sel.t.terminal.answerLines("2\ry\r");
  choosePrinter(sel.t.app);
  EXPECT_EQ(sel.dir.read("PRINTER.DAT"), "2\r\n");
  EXPECT_EQ(sel.files(), 1u);  // no temporary file left beside it
  EXPECT_EQ(flagsOf(sel.t.settings.run.printerType), "2N");
  expectCodes(sel.t.settings.run.printerCodes, kType2);
  EXPECT_TRUE(sel.t.printed.data.empty());
}

TEST(PrinterSelection, YesReplacesAnOlderDefault) {
  Selection sel;
  sel.dir.write("PRINTER.DAT", "1\r\nold\r\n");
  sel.t.terminal.answerLines("3\rY\r");
  choosePrinter(sel.t.app);
  EXPECT_EQ(sel.dir.read("PRINTER.DAT"), "3\r\n");
}

TEST(PrinterSelection, NoAsksAgainAndEmptyKeepsTheChoiceForTheRunOnly) {
  Selection sel;
  // The n sends the loop back to the first question, so 3 is dropped before it sets a flag. After
  // 1 the empty reply ends the loop, but only a Y writes the file.
  sel.t.terminal.answerLines("3\rn\r1\r\r");
  choosePrinter(sel.t.app);
  EXPECT_TRUE(sel.t.terminal.scriptEmpty());
  EXPECT_EQ(sel.t.settings.run.printerType.printerSelection, "1");
  EXPECT_EQ(flagsOf(sel.t.settings.run.printerType), "1");
  expectCodes(sel.t.settings.run.printerCodes, kType1);
  EXPECT_FALSE(sel.written());
}

TEST(PrinterSelection, OtherSelectionsSetNoFlagAndKeepTheCodes) {
  for (std::string choice : {"5", "7", "x"}) {
    SCOPED_TRACE(choice);
    Selection sel;
    // The old type 3 flags must go; if they stayed, setBuiltInCodes would replace the custom codes
    // with those of type 3.
    sel.t.settings.run.printerType = typeWithFlags("3N");
    sel.t.settings.run.printerCodes = kCustom;
    // The q is neither N nor Y: it ends the loop and writes no file.
    sel.t.terminal.answerLines(choice + "\rq\r");
    choosePrinter(sel.t.app);
    EXPECT_EQ(sel.t.settings.run.printerType.printerSelection, choice);
    EXPECT_EQ(flagsOf(sel.t.settings.run.printerType), "");
    expectCodes(sel.t.settings.run.printerCodes, kCustom);
    EXPECT_FALSE(sel.written());
  }
}

TEST(PrinterSelection, LaserDownloadsTheFontThenType1ClearsTheLaser) {
  Selection sel;
  // The NUL and the \x1a in the font show that it is sent by length and not cut at a special byte;
  // the s suffix keeps the NUL here.
  const std::string font = "\x1b)s26W\x00\x01\x1a font"s;
  sel.dir.write("TINY3.SFP", font);
  sel.t.terminal.answerLines("4\r\r");
  choosePrinter(sel.t.app);
  EXPECT_EQ(sel.t.printed.data, font);
  EXPECT_EQ(flagsOf(sel.t.settings.run.printerType), "4");
  EXPECT_EQ(sel.t.settings.run.laserFontLoaded, 1);
  expectCodes(sel.t.settings.run.printerCodes, kLaser);

  sel.t.terminal.answerLines("1\r\r");
  choosePrinter(sel.t.app);
  EXPECT_EQ(flagsOf(sel.t.settings.run.printerType), "1");
  expectCodes(sel.t.settings.run.printerCodes, kType1);
  EXPECT_EQ(sel.t.settings.run.laserFontLoaded, 1);  // never cleared
  // Still a single copy of the font: choosing type 1 sends nothing to the printer.
  EXPECT_EQ(sel.t.printed.data, font);
  EXPECT_TRUE(sel.t.system.commands.empty());
}

TEST(PrinterSelection, FailedWriteSaysSoAndKeepsTheChoice) {
  Selection sel;
  sel.t.settings.saved.dataPath = sel.dir.str() + "/missing/";
  sel.t.terminal.answerLines("3\rY\r");
  sel.t.terminal.pressEnter();  // OK
  choosePrinter(sel.t.app);
  EXPECT_EQ(sel.t.text(16, 12, 24), "Cannot write ");
  EXPECT_EQ(sel.t.terminal.beepCount(), 1);
  EXPECT_TRUE(sel.t.terminal.scriptEmpty());
  // The message does not end the choice: the flags were set before the write was tried, and the
  // codes are set after the message is closed.
  EXPECT_EQ(flagsOf(sel.t.settings.run.printerType), "3N");
  expectCodes(sel.t.settings.run.printerCodes, kType3);
}

TEST(PrinterSelection, ReplaceThatFailsLeavesNoTemporaryFile) {
  // A directory in the way makes the final rename fail, for any user.
  Selection sel;
  std::filesystem::create_directory(sel.dir.path() / "PRINTER.DAT");
  sel.dir.write("PRINTER.DAT/keep", "");
  sel.t.terminal.answerLines("2\rY\r");
  sel.t.terminal.pressEnter();
  choosePrinter(sel.t.app);
  // The one entry is the directory PRINTER.DAT; the file inside it is not counted.
  EXPECT_EQ(sel.files(), 1u);
  EXPECT_EQ(sel.t.text(17, 12, 54), "The printer choice holds for this run only.");
  EXPECT_EQ(flagsOf(sel.t.settings.run.printerType), "2N");
  EXPECT_TRUE(sel.t.terminal.scriptEmpty());
}

// For "   1,4" the field starts at index 3 and the comma is at 4, which leaves "1". An empty first
// line is a successful read of an empty selection, while an empty file has no line to read and
// brings the message.
TEST(DefaultPrinter, ReadsTheFirstFieldOfTheFirstLine) {
  struct Case {
    const char* name;
    std::optional<std::string> file;  // nothing: no PRINTER.DAT
    std::string selection;
    std::string flags;
    bool message;
  } cases[] = {
      {"type 2", "2\r\n", "2", "2N", false},
      {"type 3 without line end", "3", "3", "3N", false},
      {"blanks and a second field", "   1,4\r\n", "1", "1", false},
      {"only the first line", "1\r\n4\r\n2\r\n", "1", "1", false},
      {"empty line", "\r\n3\r\n", "", "", false},
      {"garbage", "\x01zz\xff\r\n", "\x01zz\xff", "", false},
      {"type 5", "5\r\n", "5", "", false},
      {"empty file", "", "", "", true},
      {"missing file", std::nullopt, "", "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestApp t;
    TempDir dir;
    t.startLikeProgram();
    t.settings.saved.dataPath = dir.str() + "/";
    // A leftover selection shows that a failed read clears it and does not merely leave it unset.
    t.settings.run.printerType.printerSelection = "old";
    if (c.file) dir.write("PRINTER.DAT", *c.file);
    if (c.message) t.terminal.pressEnter();
    loadDefaultPrinter(t.app);
    EXPECT_EQ(t.settings.run.printerType.printerSelection, c.selection);
    EXPECT_EQ(flagsOf(t.settings.run.printerType), c.flags);
    EXPECT_EQ(t.terminal.beepCount(), c.message ? 1 : 0);
    if (c.message) {
      EXPECT_EQ(t.text(16, 12, 41), "Printer driver file not found!");
      EXPECT_EQ(t.text(17, 12, 55), "Driver must be in current, or SET directory.");
    }
    EXPECT_TRUE(t.terminal.scriptEmpty());
    // Two of the files hold a 4 in a second field or line; neither may select the laser.
    EXPECT_TRUE(t.printed.data.empty());
  }
}

TEST(DefaultPrinter, LaserDefaultDownloadsTheFontAtStart) {
  TestApp t;
  TempDir dir;
  t.startLikeProgram();
  t.settings.saved.dataPath = dir.str() + "/";
  dir.write("PRINTER.DAT", "4\r\n");
  dir.write("TINY3.SFP", "FONT\x00\x1b"s);
  loadDefaultPrinter(t.app);
  EXPECT_EQ(flagsOf(t.settings.run.printerType), "4");
  EXPECT_EQ(t.printed.data, "FONT\x00\x1b"s);
  // The codes come with setBuiltInCodes, which start-up calls next.
  EXPECT_EQ(t.settings.run.laserFontLoaded, 0);
}

}  // namespace
}  // namespace tf
