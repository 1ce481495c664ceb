/*
 * Runs viewInputFile on small documents in a temporary directory and checks the screen it leaves.
 * A test gives a ViewerRun its document, then its keys, and then calls ends(), which drives the
 * viewer until it returns or wants a key the script does not have. In the second case the screen
 * stays as drawn, so rows, colours and panel can be read afterwards.
 */
#include "files/file_viewer.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/test_app.h"

namespace tf {
namespace {

using platform::ScriptExhausted;
using testing::TempDir;
using testing::TestApp;

constexpr int kFore = 14, kBack = 1;
const uint8_t kNormal = TestApp::colors(kFore, kBack);
const uint8_t kReverse = TestApp::colors(kBack, kFore);
const std::string kBlankRow(80, ' ');
const std::string kEndOfFile = "END OF FILE!  Press <Esc>...";

// The length counts bytes, so this suits ASCII text of at most 80 characters; beyond that the
// unsigned subtraction wraps round.
std::string padded(const std::string& text) { return text + std::string(80 - text.size(), ' '); }

// Lines "line 1" ... "line n", each ended as given.
std::string numberedLines(int n, const std::string& end = "\r\n") {
  std::string out;
  for (int i = 1; i <= n; ++i) out += "line " + std::to_string(i) + end;
  return out;
}

struct ViewerRun {
  ViewerRun() {
    t.startLikeProgram();
    t.settings.saved.colors.foreColor = kFore;
    t.settings.saved.colors.backColor = kBack;
    t.terminal.setIdleLimit(5);
  }
  void document(const std::string& bytes, const std::string& name = "doc.txt") {
    t.settings.run.inputFileName = dir.write(name, bytes);
  }
  // Keys for the status lines to come, each after a pause.
  void keys(const std::string& keys) {
    for (char k : keys) {
      t.terminal.pause(0.3);
      t.terminal.pressKey(std::string(1, k));
    }
  }
  // False means that the viewer asked for a key after the scripted ones were used up, true that it
  // returned by itself.
  bool ends() {
    try {
      viewInputFile(t.app);
      return true;
    } catch (const ScriptExhausted&) {
      return false;
    }
  }
  // From column 22 the 28 characters of the message end in column 49.
  bool panelShown() const { return t.text(17, 22, 49) == kEndOfFile; }
  std::string status() const {
    std::string name = t.settings.run.inputFileName;
    for (auto& ch : name) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    // Of the 80 cells "Viewing " takes 8 and the ending 38, which leaves 34 for the name: three
    // dots and its last 31 characters.
    if (name.size() > 34) name = "..." + name.substr(name.size() - 31);
    return padded("Viewing " + name + ".  Any key for more or <Esc> for menu.");
  }

  TempDir dir;
  TestApp t;
};

TEST(FileViewer, ScreensOf23DocumentLines) {
  // Each case stops at a status line (the viewer then waits for its key).
  struct Case {
    const char* what;
    int lines;
    std::string keys;  // keys answered before the status line looked at
    int firstLine;     // the document line on row 1, 0 for none
    int lastLine;      // the last document line shown
    bool panel;
  } cases[] = {
      {"an empty document", 0, "", 0, 0, true},
      {"23 lines: all of them on the first screen", 23, "", 1, 23, false},
      {"23 lines: then an empty screen with the panel", 23, " ", 0, 0, true},
      {"24 lines: lines 1 to 23 first", 24, "", 1, 23, false},
      {"24 lines: then line 24 and the panel", 24, "x", 24, 24, true},
      {"at the end every key shows the panel again", 24, "x\r", 0, 0, true},
      {"50 lines, third screen", 50, "ab", 47, 50, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ViewerRun run;
    run.document(numberedLines(c.lines));
    run.keys(c.keys);
    EXPECT_FALSE(run.ends());
    for (int row = 1; row <= 24; ++row) {
      if (c.panel && row >= 15 && row <= 19) continue;
      // On the third screen of 50 lines row 4 gives 47 + 4 - 1 = 50, still shown; row 5 gives 51
      // and must be blank.
      const int line = c.firstLine == 0 ? 0 : c.firstLine + row - 1;
      const bool shown = line != 0 && line <= c.lastLine;
      ASSERT_EQ(run.t.row(row), shown ? padded("line " + std::to_string(line)) : kBlankRow) << "row " << row;
    }
    EXPECT_EQ(run.panelShown(), c.panel);
    if (c.panel) {
      EXPECT_EQ(run.t.text(15, 10, 10), "╔");
    }
    EXPECT_EQ(run.t.row(25), run.status());
    EXPECT_EQ(run.t.attr(25, 1), kReverse);
    EXPECT_EQ(run.t.attr(25, 80), kReverse);
  }
}

// Sixty lines make screens of 23, 23 and 14, the last with the panel, so three keys lead to a
// fourth screen with the panel alone. There Esc ends the viewer, while after Enter, q and y it
// still waits.
TEST(FileViewer, OnlyEscEnds) {
  struct Case {
    const char* what;
    std::string keys;
    bool ends;
  } cases[] = {
      {"Esc on the first screen", "\x1b", true},
      {"Esc on a middle screen leaves the rest unseen", " \x1b", true},
      {"Esc at the end of the file", "   \x1b", true},
      {"Enter, q and y go on", "\rqy", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ViewerRun run;
    run.document(numberedLines(60));
    run.keys(c.keys);
    EXPECT_EQ(run.ends(), c.ends);
    if (c.ends) {
      // The screen is cleared in the normal colours for the menu.
      EXPECT_EQ(run.t.row(1), kBlankRow);
      EXPECT_EQ(run.t.row(25), kBlankRow);
      EXPECT_EQ(run.t.attr(25, 1), kNormal);
    }
  }
  // An extended key is not Esc either.
  ViewerRun run;
  run.document(numberedLines(30));
  run.t.terminal.pressExtended(key::kF10);
  EXPECT_FALSE(run.ends());
  EXPECT_EQ(run.t.row(1), padded("line 24"));
}

TEST(FileViewer, LongLinesContinueAndTheScreenScrollsLinesCountNotRows) {
  ViewerRun run;
  // Line 1 takes three rows; 23 lines then fill rows 1 to 25 and the line
  // break after the last scrolls the screen one row.
  std::string doc =
      std::string(200, 'L') + "\n" + numberedLines(30, "\n").substr(std::string("line 1\n").size());
  run.document(doc);
  EXPECT_FALSE(run.ends());
  EXPECT_EQ(run.t.row(1), std::string(80, 'L'));
  EXPECT_EQ(run.t.row(2), padded(std::string(40, 'L')));
  EXPECT_EQ(run.t.row(3), padded("line 2"));
  EXPECT_EQ(run.t.row(24), padded("line 23"));
  EXPECT_EQ(run.t.row(25), run.status());
}

TEST(FileViewer, LinesEndWithLfOrCrLfAndUtf8ShowsThroughTheCodePage) {
  ViewerRun run;
  run.document("caf\xc3\xa9 cr lf\r\nlf only\nlast without end");
  EXPECT_FALSE(run.ends());
  // The é is two bytes but one cell: ten cells of text leave 70 blanks, where padded() would add
  // only 69.
  EXPECT_EQ(run.t.row(1), "café cr lf" + std::string(70, ' '));
  EXPECT_EQ(run.t.row(2), padded("lf only"));
  EXPECT_EQ(run.t.row(3), padded("last without end"));
  EXPECT_TRUE(run.panelShown());
}

TEST(FileViewer, Utf8LinesShowTheirCharactersInTheCellsTheyTake) {
  std::string wideRun;
  // Each of these characters takes three bytes and two cells. After the "a", 39 of them reach
  // column 79; the fortieth does not fit in the one cell left and moves to the next row.
  for (int i = 0; i < 40; ++i) wideRun += "\u4e2d";
  const struct Line {
    std::string bytes;  // as the document holds it
    std::string shown;  // the rows it takes, as they read
  } lines[] = {
      {"Z\u00fcrich, ni\u00f1o, \u0151r, caf\u00e9", "Zürich, niño, őr, café"},
      {"\u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac \u03b1\u03b2", "Ελληνικά αβ"},
      {"\u041a\u0438\u0440\u0438\u043b\u043b\u0438\u0446\u0430", "Кириллица"},
      {"\u05e9\u05b8\u05c1\u05dc\u05d5\u05b9\u05dd", "שָׁלוֹם"},
      {"\u4e2d\u6587\ud55c|", "中文한|"},
      {"decomposed: e\u0301", "decomposed: é"},
      {"ESC and CSI: a\x1b[31mb\u009bc", "ESC and CSI: a←[31mb?c"},
      {"a" + wideRun, "a" + wideRun.substr(0, 39 * 3) + " \n" + wideRun.substr(0, 3)},
  };
  ViewerRun run;
  std::string doc;
  for (const auto& l : lines) doc += l.bytes + "\r\n";
  run.document(doc);
  EXPECT_FALSE(run.ends());
  int row = 1;
  for (const auto& l : lines) {
    std::string rest = l.shown;
    // Rows before a break are compared whole, the last row of a line only as far as its expected
    // text. The row counter runs on from line to line.
    for (size_t end; (end = rest.find('\n')) != std::string::npos; rest = rest.substr(end + 1))
      EXPECT_EQ(run.t.row(row++), rest.substr(0, end));
    const std::string text = run.t.row(row++);
    EXPECT_EQ(text.substr(0, rest.size()), rest);
  }
  // Cells, not bytes or characters: a wide character takes two.
  EXPECT_EQ(run.t.text(5, 7, 7), "|");
  EXPECT_EQ(run.t.text(9, 80, 80), " ");
  // The characters of code page 437 are its bytes, as before; the others
  // are what the terminal is given.
  EXPECT_EQ(run.t.console.cellChar(1, 2), 0x81);
  EXPECT_EQ(run.t.terminal.presentedText(2), "Ελληνικά αβ" + std::string(69, ' '));
}

TEST(FileViewer, LinesOfCodePage437BytesShowAsThatCodePageDrawsThem) {
  // A line that is not valid UTF-8, and with TFENCODING=cp437 every line:
  // each byte is its code page 437 character, controls their PC glyphs.
  for (bool cp437 : {false, true}) {
    SCOPED_TRACE(cp437 ? "TFENCODING=cp437" : "not UTF-8");
    ViewerRun run;
    if (cp437) run.t.system.env["TFENCODING"] = "cp437";
    run.document(std::string(cp437 ? "caf\xc3\xa9" : "caf\x82") + " \x1b[2J\x9b\r\n");
    EXPECT_FALSE(run.ends());
    // The bytes C3 A9 draw as two characters, the byte 82 as é alone, hence 69 or 70 blanks after
    // the text.
    const std::string shown = cp437 ? "caf├⌐ ←[2J¢" : "café ←[2J¢";
    EXPECT_EQ(run.t.row(1), shown + std::string(cp437 ? 69 : 70, ' '));
  }
}

TEST(FileViewer, ALongNameIsShortenedFromTheLeftSoTheStatusLineStaysOnItsRow) {
  ViewerRun run;
  // The file name alone has 64 characters, so the path exceeds the 34 that fit, whatever the
  // directory is called.
  run.document(numberedLines(2), std::string(60, 'n') + ".txt");
  EXPECT_FALSE(run.ends());
  std::string path = run.t.settings.run.inputFileName;
  for (auto& ch : path) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  EXPECT_EQ(run.t.row(25),
            "Viewing ..." + path.substr(path.size() - 31) + ".  Any key for more or <Esc> for menu.");
  EXPECT_EQ(run.t.row(1), padded("line 1"));  // nothing scrolled
}

TEST(FileViewer, ADocumentThatCannotBeReadGivesTheErrorLine) {
  // The empty name stands for the temporary directory itself, a path that exists but is no
  // document.
  for (std::string name : {"missing.txt", ""}) {
    SCOPED_TRACE(name.empty() ? "a directory" : name);
    ViewerRun run;
    run.t.settings.run.inputFileName = name.empty() ? run.dir.str() : run.dir.str() + "/" + name;
    EXPECT_FALSE(run.ends());
    EXPECT_EQ(run.t.row(25), padded(std::string(19, ' ') + "Invalid file name --- Press a key"));
    EXPECT_EQ(run.t.attr(25, 1), kReverse);
    EXPECT_EQ(run.t.attr(25, 20), kReverse);
    EXPECT_EQ(run.t.terminal.beepCount(), 1);
    // Any key returns.
    run.t.terminal.pressKey("z");
    EXPECT_TRUE(run.ends());
  }
}

// With no name the viewer returns before it clears the screen, so ends() is true without a key and
// the earlier text stays.
TEST(FileViewer, NoDocumentChosenShowsNothing) {
  ViewerRun run;
  run.t.console.locate(3, 3);
  run.t.console.printText("menu");
  EXPECT_TRUE(run.ends());
  EXPECT_EQ(run.t.text(3, 3, 6), "menu");
}

}  // namespace
}  // namespace tf
