#include "print/preview.h"

#include <gtest/gtest.h>

#include "print/printer_selection.h"
#include "tests/support/test_app.h"
#include "ui/key_queue.h"

namespace tf {
namespace {

using platform::GraphicsScreen;
using testing::TempDir;
using testing::TestApp;

struct PreviewRig {
  explicit PreviewRig(const std::string& type, int linesPerPage = 49) {
    t.startLikeProgram();
    Settings& s = t.settings;
    s.run.linesPerPage = static_cast<int16_t>(linesPerPage);
    s.run.tempFilePath = dir.str() + "/TERSEFIL.TMP";
    selectPrinterType(s.run.printerType, type);
  }
  void crunched(const std::vector<std::string>& lines) {
    std::string bytes;
    for (const auto& l : lines) bytes += l + "\r\n";
    dir.write("TERSEFIL.TMP", bytes);
  }
  const GraphicsScreen& run() {
    t.terminal.typeText("k");
    previewFirstPage(t.app);
    return t.console.graphics();
  }
  std::string textRow(int row, int cols) const {
    std::string out;
    for (int c = 1; c <= cols; ++c) {
      int ch = t.console.graphics().textAt(row, c);
      out += ch < 0 ? '#' : static_cast<char>(ch);
    }
    return out;
  }

  TempDir dir;
  TestApp t;
};

// The dark pixels of one screen row between two x, as x values.
std::vector<int> darkBetween(const GraphicsScreen& g, int y, int x1, int x2) {
  std::vector<int> out;
  for (int x = x1; x <= x2; ++x)
    if (!g.pixel(x, y)) out.push_back(x);
  return out;
}

// The sheet is lit exactly from (x1, 1) to (x2, 199) where no dot is.
void expectSheet(const GraphicsScreen& g, int x1, int x2) {
  EXPECT_TRUE(g.pixel(x1, 1) && g.pixel(x2, 1) && g.pixel(x1, 199) && g.pixel(x2, 199));
  EXPECT_FALSE(g.pixel(x1 - 1, 1) || g.pixel(x2 + 1, 1) || g.pixel(x1 - 1, 199) || g.pixel(x2 + 1, 199));
  EXPECT_FALSE(g.pixel(x1, 0) || g.pixel(x2, 0));
}

TEST(Preview, TwoColumnCrunchOnType1ShowsTheRuleAt404AndTheFirst98Lines) {
  PreviewRig rig("1");
  // Two blocks of a two-column crunch, W = 64: header, empty line, 48 joined
  // lines with " | " in columns 69 to 71, dashes, two empty lines.
  std::vector<std::string> lines;
  for (int block = 0; block < 2; ++block) {
    lines.push_back(" Tersefile Page 1  -- MEMO.TXT");
    lines.push_back("");
    for (int k = 0; k < 48; ++k) {
      std::string left(static_cast<size_t>(k % 60), 'a');
      lines.push_back(left + std::string(68 - left.size(), ' ') + " | " + std::string(64, 'b'));
    }
    lines.push_back(std::string(136, '-'));
    lines.push_back("");
    lines.push_back("");
  }
  rig.crunched(lines);
  const GraphicsScreen& g = rig.run();

  expectSheet(g, 256, 584);
  for (int n = 1; n <= 98; ++n) {
    const std::string& line = lines[static_cast<size_t>(n - 1)];
    bool ink = line.size() > 69 && line[69] != ' ';  // the rule, or a dash
    EXPECT_EQ(!g.pixel(404, 2 * n), ink) << "line " << n;
    if (n > 2 && n < 51) {
      EXPECT_EQ(line[69], '|');
    }
  }
  // Line 5 holds "aa", then blanks to the rule, then 64 b: dots at 266 and
  // 268, at 404, and from 408 on (the last at 534).
  std::vector<int> expected = {266, 268, 404};
  for (int x = 408; x <= 534; x += 2) expected.push_back(x);
  EXPECT_EQ(darkBetween(g, 10, 256, 584), expected);
  // Odd rows and rows between lines have no dots; lines 99 on are not drawn.
  EXPECT_TRUE(darkBetween(g, 11, 256, 584).empty());
  EXPECT_TRUE(darkBetween(g, 198, 256, 584).empty());
  EXPECT_FALSE(darkBetween(g, 196, 256, 584).empty());
  // The whole drawing was on the terminal while the preview waited.
  EXPECT_TRUE(rig.t.terminal.presentedGraphics() == g);
  EXPECT_FALSE(rig.t.console.graphicsMode());
  EXPECT_TRUE(rig.t.terminal.scriptEmpty());
}

TEST(Preview, SheetAndFirstCharacterPerPrinterType) {
  struct Case {
    const char* type;
    int x1, x2, firstX;
  } cases[] = {
      {"1", 256, 584, 266}, {"2", 256, 540, 266}, {"3", 256, 540, 266},
      {"4", 220, 620, 230}, {"5", 256, 584, 266},  // no built-in type: the sheet of type 1
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    PreviewRig rig(c.type);
    rig.crunched({"ab c", "", "  x"});  // shorter than a sheet: the file's end ends the loop
    const GraphicsScreen& g = rig.run();
    expectSheet(g, c.x1, c.x2);
    EXPECT_EQ(darkBetween(g, 2, c.x1, c.x2), (std::vector<int>{c.firstX, c.firstX + 2, c.firstX + 6}));
    EXPECT_TRUE(darkBetween(g, 4, c.x1, c.x2).empty());
    EXPECT_EQ(darkBetween(g, 6, c.x1, c.x2), (std::vector<int>{c.firstX + 4}));
    EXPECT_TRUE(darkBetween(g, 8, c.x1, c.x2).empty());
    EXPECT_TRUE(rig.t.terminal.scriptEmpty());
  }
}

TEST(Preview, DotsAdvancePerCellOfTheCrunchedLine) {
  // Type 1: the first cell at x 266, each next one two pixels on.
  const struct Case {
    const char* what;
    std::string line;
    std::vector<int> cells;  // the cells with a dot, from 0
    const char* tfencoding = nullptr;
  } cases[] = {
      {"a wide character takes two cells, each with a dot", "a\u4e2d b", {0, 1, 2, 4}},
      {"a combining mark takes none", "e\u0301\u05e9\u05b8\u05c1x", {0, 1, 2}},
      {"the ideographic space is as blank as a space", "\u4e2d\u3000\u6587", {0, 1, 4, 5}},
      {"characters of the code page take one cell each", "\u00e9\u2500\u03b2", {0, 1, 2}},
      {"a line that is not valid UTF-8: a cell per byte", "\x82 \xe4\xb8", {0, 2, 3}},
      {"TFENCODING=cp437: a cell per byte", "\u4e2d b", {0, 1, 2, 4}, "cp437"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PreviewRig rig("1");
    if (c.tfencoding) rig.t.system.env["TFENCODING"] = c.tfencoding;
    rig.crunched({c.line});
    const GraphicsScreen& g = rig.run();
    std::vector<int> expected;
    for (int cell : c.cells) expected.push_back(266 + 2 * cell);
    EXPECT_EQ(darkBetween(g, 2, 256, 584), expected);
  }
}

TEST(Preview, ExplanationTextsAtTheirRows) {
  PreviewRig rig("1");
  rig.crunched({"x"});
  rig.run();
  struct Row {
    int row;
    std::string text;
  } rows[] = {
      {4, "Tersefile Page Preview"},
      {6, "Top & Bottom Margins"},
      {7, "Not Shown."},
      {9, "Displaying First Page of:"},
      {11, rig.t.settings.run.tempFilePath.substr(0, 20)},
      {13, "Page proportions may"},
      {14, "not be accurate, but"},
      {15, "line lengths are"},
      {16, "correct as shown."},
      {20, "Press a key to return..."},
  };
  for (const auto& r : rows) EXPECT_EQ(rig.textRow(r.row, static_cast<int>(r.text.size())), r.text) << r.row;
  EXPECT_EQ(rig.textRow(5, 3), "###");
  // The sheet is drawn after the texts, over any cell it covers.
  EXPECT_EQ(rig.t.console.graphics().textAt(11, 33), -1);
}

TEST(Preview, LaserWith55LinesDrawsLines1To99) {
  PreviewRig rig("4", 55);
  rig.crunched(std::vector<std::string>(120, "x"));
  const GraphicsScreen& g = rig.run();
  for (int n = 1; n <= 99; ++n) ASSERT_FALSE(g.pixel(230, 2 * n)) << n;
  EXPECT_TRUE(g.pixel(230, 199));
  EXPECT_TRUE(rig.t.terminal.scriptEmpty());
}

TEST(Preview, NoCrunchedFileOrNoGraphicsScreenGivesTheMessage) {
  for (bool graphics : {true, false}) {
    SCOPED_TRACE(graphics ? "no crunched file" : "terminal without graphics");
    PreviewRig rig("1");
    if (!graphics) {
      rig.crunched({"x"});
      rig.t.terminal.setGraphicsAvailable(false);
    }
    rig.t.terminal.pressEnter();  // OK
    previewFirstPage(rig.t.app);
    EXPECT_TRUE(rig.t.everShown(16, "No graphics adapter, or empty output file"));
    EXPECT_EQ(rig.t.console.cellChar(16, 12), ' ');  // back to a cleared text screen
    EXPECT_EQ(rig.t.terminal.beepCount(), 1);
    EXPECT_FALSE(rig.t.console.graphicsMode());
    EXPECT_FALSE(rig.t.terminal.showingGraphics());
    EXPECT_TRUE(rig.t.terminal.scriptEmpty());
  }
}

TEST(Preview, PgDnAsksForEverySheetAndAnyOtherKeyJustReturns) {
  struct Case {
    std::string key;
    PreviewEnd end;
  };
  const Case cases[] = {
      {key::extended(key::kPageDown), PreviewEnd::allSheets},
      {key::extended(key::kPageUp), PreviewEnd::key},
      {"\r", PreviewEnd::key},
      {"\x1b", PreviewEnd::key},
  };
  for (const Case& c : cases) {
    PreviewRig rig("1");
    rig.crunched({"x"});
    rig.t.terminal.pressKey(c.key);
    EXPECT_EQ(previewFirstPage(rig.t.app), c.end);
    EXPECT_FALSE(rig.t.console.graphicsMode());  // back on the text screen either way
    EXPECT_TRUE(rig.t.terminal.scriptEmpty());
  }
  // The message's OK is no PgDn of the preview's.
  PreviewRig rig("1");
  rig.t.terminal.pressKey(key::extended(key::kPageDown));
  EXPECT_EQ(previewFirstPage(rig.t.app), PreviewEnd::key);
}

TEST(Preview, NothingWithoutACrunchedFileName) {
  PreviewRig rig("1");
  rig.t.settings.run.tempFilePath.clear();
  previewFirstPage(rig.t.app);
  EXPECT_EQ(rig.t.terminal.graphicsPresentCount(), 0);
  EXPECT_EQ(rig.t.terminal.beepCount(), 0);
}

}  // namespace
}  // namespace tf
