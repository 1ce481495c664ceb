#include "viewer/sheet_viewer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/headless_terminal.h"
#include "ui/console.h"
#include "ui/key_queue.h"

namespace tf {
namespace {

using platform::CellArea;
using platform::WindowSize;

// A headless terminal that keeps every image and window row presented.
class RecordingTerminal : public platform::HeadlessTerminal {
 public:
  using HeadlessTerminal::HeadlessTerminal;
  struct Picture {
    CellArea area;
    int width, height;
    uint8_t topLeft;
  };
  void presentImage(const platform::GreyImage& image, const CellArea& area) override {
    HeadlessTerminal::presentImage(image, area);
    pictures.push_back({area, image.width, image.height, image.pixels.empty() ? uint8_t{0} : image.at(0, 0)});
  }
  void presentWindowRow(int row, const std::string& text, uint8_t attribute) override {
    HeadlessTerminal::presentWindowRow(row, text, attribute);
    rows.push_back(std::to_string(row) + ": " + windowRowText());
  }
  bool everShown(int row, const std::string& text) const {
    for (const platform::Frame& frame : history())
      if (platform::cellsText(&frame[static_cast<size_t>((row - 1) * platform::kScreenCols)],
                              platform::kScreenCols)
              .find(text) != std::string::npos)
        return true;
    return false;
  }
  std::vector<Picture> pictures;
  std::vector<std::string> rows;
};

// Sheets of the proportions of Letter, 850 x 1100 dots, each dot's grey its
// place's (so a crop shows which part it is); counted at rate sheets a
// second of the virtual clock, or all at once.
class FakeSheets : public SheetSource {
 public:
  FakeSheets(int64_t total, platform::VirtualClock& clock, double rate = 0)
      : total_(total), clock_(clock), rate_(rate), dots_(static_cast<size_t>(kW) * kH) {
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x)
        dots_[static_cast<size_t>(y) * kW + x] = static_cast<unsigned char>(dot(x, y));
  }
  static int dot(int x, int y) { return (x * 7 + y * 13) & 255; }
  int64_t sheetsKnown() const override {
    return rate_ > 0 ? std::min<int64_t>(total_, static_cast<int64_t>(clock_.now() * rate_)) : total_;
  }
  bool counting() const override {
    return sheetsKnown() < total_ || (rate_ > 0 && clock_.now() * rate_ < total_ + 1);
  }
  SheetRaster drawSheet(int64_t n) override {
    drawn.push_back(n);
    return {dots_.data(), kW, kH, kW};
  }
  static constexpr int kW = 850, kH = 1100;
  std::vector<int64_t> drawn;

 private:
  int64_t total_;
  platform::VirtualClock& clock_;
  double rate_;
  std::vector<unsigned char> dots_;
};

struct ViewerRig {
  explicit ViewerRig(int64_t sheets, double rate = 0) : source(sheets, clock, rate) {
    setup.document = "NOTES.TXT";
    setup.printerType = "4";
    setup.paper = "A4";
    setup.printer = "tersefile.prn";
  }
  void run() { runSheetViewer(console, source, setup); }
  std::string lastRow() const { return terminal.rows.empty() ? "" : terminal.rows.back(); }

  platform::VirtualClock clock;
  RecordingTerminal terminal{clock, false};
  Console console{terminal, clock};
  FakeSheets source;
  SheetViewerSetup setup;
};

const std::string kPgDn = key::extended(key::kPageDown), kPgUp = key::extended(key::kPageUp);
const std::string kHome = key::extended(key::kHome), kEnd = key::extended(key::kEnd);

TEST(SheetViewer, KeysGoFromSheetToSheet) {
  struct Case {
    std::vector<std::string> keys;
    int64_t sheet;    // shown last
    std::string row;  // the status row then, from its start
  };
  const std::string ending = "  NOTES.TXT  printer 4, A4";
  const Case cases[] = {
      {{}, 1, "Sheet 1 of 12" + ending},
      {{kPgDn, " "}, 3, "Sheet 3 of 12" + ending},
      {{kPgDn, kPgDn, kPgUp, "\b"}, 1, "Sheet 1 of 12"},
      {{"\b", kPgUp}, 1, "Sheet 1 of 12"},  // nothing before the first
      {{kEnd}, 12, "Sheet 12 of 12"},
      {{kEnd, kPgDn, " "}, 12, "Sheet 12 of 12"},
      {{kEnd, kHome}, 1, "Sheet 1 of 12"},
      {{"7", "\r"}, 7, "Sheet 7 of 12"},
      {{"1", "2", "\r"}, 12, "Sheet 12 of 12"},
      {{"2", "5", "\b", "\r"}, 2, "Sheet 2 of 12"},
      {{"1", "5", "\r"}, 1, "There is no sheet 15: the sheets are 1 to 12"},
      {{"0", "\r"}, 1, "There is no sheet 0: the sheets are 1 to 12"},
      {{"1", "5", "\r", kPgDn}, 2, "Sheet 2 of 12"},  // the message goes with the next key
      {{"5"}, 1, "Go to sheet: 5  (Enter goes there, Esc does not)"},
      {{"5", "\x1b"}, 1, "Sheet 1 of 12"},  // Esc ends the number, not the viewer
      {{"5", kPgDn}, 2, "Sheet 2 of 12"},
      {{"+"}, 1, "Sheet 1 of 12 (width)" + ending},
      {{"+", "+", "+"}, 1, "Sheet 1 of 12 (1:1)"},
      {{"+", "+", "-", kPgDn}, 2, "Sheet 2 of 12 (width)"},
      {{"p"}, 1, "Sheet 1 of 12"},  // no way to print: nothing asked
  };
  for (const Case& c : cases) {
    std::string name;
    for (const std::string& k : c.keys) name += (k[0] == 0 ? "<" + std::to_string(k[1]) + ">" : k) + " ";
    SCOPED_TRACE(name);
    ViewerRig rig(12);
    for (const std::string& k : c.keys) rig.terminal.pressKey(k);
    rig.terminal.typeText("q");
    rig.run();
    ASSERT_FALSE(rig.source.drawn.empty());
    EXPECT_EQ(rig.source.drawn.back(), c.sheet);
    EXPECT_EQ(rig.lastRow().substr(0, 4 + c.row.size()), "25: " + c.row);
    EXPECT_TRUE(rig.terminal.scriptEmpty());
  }
}

TEST(SheetViewer, TheStatusRowFitsTheWindowKeysAndAll) {
  SheetViewerSetup setup;
  setup.document = "NOTES.TXT";
  setup.printerType = "1";
  setup.paper = "Letter";
  EXPECT_EQ(sheetStatusRow(setup, 3, 12, false, "", 100),
            "Sheet 3 of 12  NOTES.TXT  printer 1, Letter" + std::string(12, ' ') +
                "PgDn PgUp Home End  + - zoom  P print  Q quit");
  EXPECT_EQ(
      sheetStatusRow(setup, 3, 12, false, "", 80),
      "Sheet 3 of 12  NOTES.TXT  printer 1, Letter" + std::string(11, ' ') + "PgDn PgUp Home End + - P Q");
  EXPECT_EQ(sheetStatusRow(setup, 3, 40, true, "1:1", 80).substr(0, 25), "Sheet 3 of 40+ (1:1)  NOT");
  // Too long a name is shortened from its start; with hardly any room, left
  // out.
  setup.document = "/HOME/SOMEONE/DOCUMENTS/A VERY LONG NAME OF A DOCUMENT.TXT";
  EXPECT_EQ(sheetStatusRow(setup, 3, 12, false, "", 80),
            "Sheet 3 of 12  ... A DOCUMENT.TXT  printer 1, Letter  PgDn PgUp Home End + - P Q");
  EXPECT_EQ(
      sheetStatusRow(setup, 1234, 5678, false, "width", 80),
      "Sheet 1234 of 5678 (width)  printer 1, Letter" + std::string(9, ' ') + "PgDn PgUp Home End + - P Q");
}

TEST(SheetViewer, ZoomsAndArrowsCropTheSheet) {
  ViewerRig rig(3);
  for (const std::string& k :
       {std::string("+"), key::extended(key::kDown), std::string("+"), key::extended(key::kRight),
        key::extended(key::kDown), std::string("-"), std::string("-"), key::extended(key::kRight)})
    rig.terminal.pressKey(k);
  rig.terminal.typeText("q");
  rig.run();
  const std::vector<RecordingTerminal::Picture>& p = rig.terminal.pictures;
  ASSERT_EQ(p.size(), 8u);  // the last arrow moves nothing
  // The whole sheet, its proportions kept; its width from the top, then a
  // quarter of the window lower; 1:1 around the same middle; a quarter to
  // the right and down; back out.
  EXPECT_EQ(p[0].area, (CellArea{1, 22, 24, 37}));
  EXPECT_EQ(p[1].area, (CellArea{1, 1, 24, 80}));
  EXPECT_EQ(p[2].area, (CellArea{1, 1, 24, 80}));
  EXPECT_EQ(p[3].area, (CellArea{1, 1, 24, 80}));
  EXPECT_EQ(p[3].width, 640);
  EXPECT_EQ(p[3].height, 384);
  // In dots, the window's middle stays where the width showed it: 850 dots
  // across (640 show from 105), 510 down from 127.5 (the quarter moved), of
  // which 384 show from 190.5.
  EXPECT_EQ(p[3].topLeft, FakeSheets::dot(105, 191));
  EXPECT_EQ(p[4].topLeft, FakeSheets::dot(210, 191));  // as far right as it goes
  EXPECT_EQ(p[5].topLeft, FakeSheets::dot(210, 287));
  EXPECT_EQ(p[6].area, (CellArea{1, 1, 24, 80}));
  EXPECT_EQ(p[7].area, (CellArea{1, 22, 24, 37}));
  EXPECT_EQ(rig.source.drawn, std::vector<int64_t>{1});  // drawn once, cropped since
}

TEST(SheetViewer, AResizeDrawsAgainAndASmallWindowSaysSo) {
  ViewerRig rig(3);
  // Each change comes when the viewer has drawn the one before.
  rig.terminal.pressKey(kPgDn);
  rig.terminal.whenWaiting();
  rig.terminal.resizeWindow({40, 120, 960, 800});
  rig.terminal.whenWaiting();
  rig.terminal.resizeWindow({20, 70, 0, 0});
  rig.terminal.whenWaiting();
  rig.terminal.pressKey(kPgDn);  // nothing while it is too small
  rig.terminal.whenWaiting();
  rig.terminal.resizeWindow({25, 80, 0, 0});
  rig.terminal.answer("q");
  rig.run();
  const std::vector<RecordingTerminal::Picture>& p = rig.terminal.pictures;
  ASSERT_EQ(p.size(), 4u);
  // 960 x 800 pixels in 120 x 40 cells of 8 x 20: the sheet over 39 rows,
  // 75 columns across, in the middle, and the status row at the bottom.
  EXPECT_EQ(p[2].area, (CellArea{1, 23, 39, 75}));
  EXPECT_EQ(p[2].width, 75 * 8);
  EXPECT_EQ(p[2].height, 39 * 20);
  EXPECT_EQ(p[3].area, (CellArea{1, 22, 24, 37}));
  const std::string at80 = "  NOTES.TXT  printer 4, A4" + std::string(16, ' ') + "PgDn PgUp Home End + - P Q";
  EXPECT_EQ(rig.terminal.rows,
            (std::vector<std::string>{"25: Sheet 1 of 3" + at80, "25: Sheet 2 of 3" + at80,
                                      "40: Sheet 2 of 3  NOTES.TXT  printer 4, A4" + std::string(37, ' ') +
                                          "PgDn PgUp Home End  + - zoom  P print  Q quit",
                                      "25: Sheet 2 of 3" + at80}));
  EXPECT_TRUE(rig.terminal.everShown(1, "The window is 70 x 20: the sheets need 80 x 25 or more."));
  EXPECT_TRUE(rig.terminal.everShown(2, "Make it larger, or press Q to end."));
  EXPECT_EQ(rig.source.drawn, (std::vector<int64_t>{1, 2}));
}

TEST(SheetViewer, PAsksFirstThenPrintsWithThePictureAwayAndTellsHowItWent) {
  ViewerRig rig(3);
  int prints = 0;
  bool shownWhilePrinting = true;
  rig.setup.print = [&] {
    ++prints;
    shownWhilePrinting = rig.terminal.imageShown() || rig.terminal.windowRowShown();
    return std::string("Printed on tersefile.prn");
  };
  rig.terminal.typeText("p");
  rig.terminal.answer("n");
  rig.terminal.answer("P");
  rig.terminal.answer("y");
  rig.terminal.answerKey(kPgDn);
  rig.terminal.answer("q");
  rig.run();
  EXPECT_EQ(prints, 1);
  EXPECT_FALSE(shownWhilePrinting);
  const std::string question = "25: Print NOTES.TXT on tersefile.prn (Y/N)?";
  const std::vector<std::string>& rows = rig.terminal.rows;
  ASSERT_EQ(rows.size(), 6u);
  EXPECT_EQ(rows[1].substr(0, question.size()), question);
  EXPECT_EQ(rows[2].substr(0, 17), "25: Sheet 1 of 3 ");  // no: as it was
  EXPECT_EQ(rows[3].substr(0, question.size()), question);
  EXPECT_EQ(rows[4].substr(0, 28), "25: Printed on tersefile.prn");
  EXPECT_EQ(rows[5].substr(0, 17), "25: Sheet 2 of 3 ");
  EXPECT_EQ(rig.terminal.pictures.size(), 3u);  // drawn again after printing
}

TEST(SheetViewer, QOrEscEndWithThePictureGoneAndTheScreenCleared) {
  for (const std::string end : {"q", "Q", "\x1b"}) {
    ViewerRig rig(3);
    rig.terminal.typeText(end);
    rig.run();
    EXPECT_TRUE(rig.terminal.scriptEmpty());
    EXPECT_FALSE(rig.terminal.imageShown());
    EXPECT_FALSE(rig.terminal.windowRowShown());
    for (int row = 1; row <= 25; ++row) EXPECT_EQ(rig.terminal.presentedText(row), std::string(80, ' '));
  }
}

TEST(SheetViewer, SheetsShowWhileTheRestAreCounted) {
  // Ten sheets counted a second: End waits for the last one.
  ViewerRig rig(30, 10);
  rig.terminal.pause(0.45);
  rig.terminal.pressKey(kEnd);
  rig.terminal.pause(5);
  rig.terminal.typeText("q");
  rig.run();
  EXPECT_EQ(rig.source.drawn, (std::vector<int64_t>{1, 30}));
  const std::vector<std::string>& rows = rig.terminal.rows;
  const auto shown = [&rows](const std::string& row) {
    for (const std::string& r : rows)
      if (r.rfind(row, 0) == 0) return true;
    return false;
  };
  EXPECT_EQ(rows.front(), "25: Counting the sheets: 0 so far...");
  EXPECT_TRUE(shown("25: Sheet 1 of 1+  NOTES.TXT"));
  EXPECT_TRUE(shown("25: Sheet 1 of 4+  NOTES.TXT"));
  EXPECT_TRUE(shown("25: Counting the sheets: 5 so far..."));
  EXPECT_EQ(rows.back().substr(0, 19), "25: Sheet 30 of 30 ");
}

TEST(SheetViewer, ADocumentWithoutSheetsSaysSo) {
  ViewerRig rig(0);
  rig.setup.print = [] { return std::string("printed"); };
  for (const std::string& k : {kPgDn, kEnd, std::string("p"), std::string("2"), std::string("\r")})
    rig.terminal.pressKey(k);
  rig.terminal.typeText("q");
  rig.run();
  EXPECT_TRUE(rig.source.drawn.empty());
  EXPECT_TRUE(rig.terminal.pictures.empty());
  EXPECT_EQ(rig.lastRow(), "25: The document prints no sheet.  Q quits");
}

}  // namespace
}  // namespace tf
