/*
 * Checks the way from settings to crunch layout and back. The first tests compute the defaults and
 * compare wrap point and lines per mini-page with a table of printers, margins and columns, then
 * try odd flags, range limits and paper sizes. The next build a CrunchLayout and look at its
 * values, or hand a made-up CrunchResult to rememberCrunch. The last run whole crunches in memory
 * and read the effect from the crunched lines.
 */
#include "crunch/layout_settings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "crunch/engine/crunch_pass.h"
#include "crunch/engine/crunch_writer.h"

namespace tf {
namespace {

// The flags that choosing printer 1 to 5 sets, as the printer selection
// screen sets them.
void selectPrinter(Settings& settings, int type) {
  PrinterType& p = settings.run.printerType;
  // Starting from a blank PrinterType drops the flags of an earlier choice. Type 5 sets no flag at
  // all, only the selection text, so it gets the same layout as type 1.
  p = PrinterType{};
  p.printerSelection = std::to_string(type);
  if (type == 1) p.type1Flag = kYes;
  if (type == 2) p.type2Flag = kYes;
  if (type == 3) p.type3Flag = kYes;
  if (type == 2 || type == 3) p.narrowFlag = kYes;
  if (type == 4) p.laserFlag = kYes;
}

// Printer type 1 with the given saved wrap point, saved lines per mini-page
// and columns, and the layout defaults computed.
Settings typeOne(int savedWrapPoint, int savedLinesPerPage, const char* columns = kOneColumn) {
  // The margin flag stays empty until computeLayoutDefaults makes it "OFF]". A saved value of 0
  // therefore gives the automatic one: wrap point 146 in one column or 64 in two, and 49 lines.
  Settings settings;
  selectPrinter(settings, 1);
  settings.saved.columnsFlag = columns;
  settings.saved.savedWrapPoint = static_cast<int16_t>(savedWrapPoint);
  settings.saved.savedLinesPerPage = static_cast<int16_t>(savedLinesPerPage);
  computeLayoutDefaults(settings);
  return settings;
}

// The crunch of document on the layout of settings, and back into them what
// they keep: the lines of the crunched file.
std::vector<std::string> crunchedLines(Settings& settings, const std::string& document) {
  // The settings are changed by the call, so a second crunch on the same object starts from what
  // the first one wrote back.
  std::string bytes;
  LineReader input = LineReader::fromMemory(document);
  CrunchWriter output(&bytes);
  CrunchObserver quiet;
  CrunchResult result;
  runCrunch(crunchLayoutFrom(settings), result, input, output, quiet);
  rememberCrunch(settings, result);
  output.close();
  std::vector<std::string> lines;
  // Relies on every line, the last one too, ending in CR LF: the next start lies two bytes past
  // the end found, and the loop stops when that reaches the end of the bytes. The output is split
  // only after close, when the writer is done with it.
  for (size_t start = 0; start < bytes.size();) {
    const size_t end = bytes.find("\r\n", start);
    lines.push_back(bytes.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// The text of the first left column line of the crunched file, of a
// document without spaces.
std::string firstLeftText(const std::vector<std::string>& lines) {
  // Two lines come before the first text line of a block, hence index 2; at() throws if the crunch
  // wrote fewer. The text is cut at the first space, which is why the document must hold none.
  const std::string& line = lines.at(2);
  return line.substr(0, line.find(' '));
}

// One row of the layout table: the printer and flags to set, then the wrap point and lines per
// mini-page expected from them.
struct LayoutCase {
  int printer;
  const char* margin;
  const char* columns;
  int wrapPoint;
  int linesPerPage;
};

// Printer types 2 and 3 meet a not-laser row first and the narrow row
// after it, which wins; types 1 and 5 meet only the not-laser rows.
constexpr LayoutCase kLayoutTable[] = {
    {1, "ON]", "2-COL]", 54, 49},   {1, "OFF]", "2-COL]", 64, 49},  {1, "ON]", "1-COL]", 126, 49},
    {1, "OFF]", "1-COL]", 146, 49}, {5, "ON]", "2-COL]", 54, 49},   {5, "OFF]", "2-COL]", 64, 49},
    {5, "ON]", "1-COL]", 126, 49},  {5, "OFF]", "1-COL]", 146, 49}, {4, "ON]", "2-COL]", 80, 55},
    {4, "OFF]", "2-COL]", 90, 55},  {4, "ON]", "1-COL]", 160, 55},  {4, "OFF]", "1-COL]", 180, 55},
    {2, "ON]", "2-COL]", 49, 49},   {2, "OFF]", "2-COL]", 59, 49},  {2, "ON]", "1-COL]", 104, 49},
    {2, "OFF]", "1-COL]", 124, 49}, {3, "ON]", "2-COL]", 49, 49},   {3, "OFF]", "2-COL]", 59, 49},
    {3, "ON]", "1-COL]", 104, 49},  {3, "OFF]", "1-COL]", 124, 49},
};

TEST(LayoutDefaults, TableByPrinterMarginAndColumns) {
  for (const LayoutCase& c : kLayoutTable) {
    SCOPED_TRACE(testing::Message() << "type " << c.printer << " " << c.margin << " " << c.columns);
    // Fresh settings for each row, so that the saved 70 and 60 set at the end of one round cannot
    // decide the next.
    Settings settings;
    selectPrinter(settings, c.printer);
    settings.saved.leftMarginFlag = c.margin;
    settings.saved.columnsFlag = c.columns;
    computeLayoutDefaults(settings);
    EXPECT_EQ(settings.run.wrapPoint, c.wrapPoint);
    EXPECT_EQ(settings.run.linesPerPage, c.linesPerPage);

    // A saved wrap point wins for every combination, and so do saved lines.
    settings.saved.savedWrapPoint = 70;
    settings.saved.savedLinesPerPage = 60;
    computeLayoutDefaults(settings);
    EXPECT_EQ(settings.run.wrapPoint, 70);
    EXPECT_EQ(settings.run.linesPerPage, 60);
  }
}

// Only the printer is chosen here. The defaults filled in, two columns without margin, must
// already be in place when the table is read, or the wrap point would not come out as 64.
TEST(LayoutDefaults, EmptyFlagsTakeTheirDefaults) {
  Settings settings;
  selectPrinter(settings, 1);
  computeLayoutDefaults(settings);
  EXPECT_EQ(settings.saved.graphicsFlag, "ON]");
  EXPECT_EQ(settings.saved.columnsFlag, "2-COL]");
  EXPECT_EQ(settings.saved.leftMarginFlag, "OFF]");
  EXPECT_EQ(settings.run.wrapPoint, 64);
  EXPECT_EQ(settings.run.linesPerPage, 49);
}

TEST(LayoutDefaults, FlagOfAnotherValueKeepsThePreviousWrapPoint) {
  Settings settings;
  selectPrinter(settings, 1);
  settings.run.wrapPoint = 77;
  // Not empty, so no default replaces it, and neither of the two known values, so no table row
  // applies. With no saved wrap point either, the 77 from before must survive.
  settings.saved.columnsFlag = "3-COL]";
  settings.saved.leftMarginFlag = "OFF]";
  computeLayoutDefaults(settings);
  EXPECT_EQ(settings.run.wrapPoint, 77);
  EXPECT_EQ(settings.saved.columnsFlag, "3-COL]");
}

TEST(LayoutDefaults, SavedValuesOutOfRangeCountAsAutomatic) {
  // Values below the range, at 0 and above it. On the laser printer with default flags the
  // automatic values are 90 and 55, which none of the saved numbers could be mistaken for.
  for (int saved : {-5, 0, 256, 1000}) {
    Settings settings;
    selectPrinter(settings, 4);
    settings.saved.savedWrapPoint = static_cast<int16_t>(saved);
    // The lines have a narrower range than the wrap point, so 256 and 1000 are swapped for 101 and
    // 1, the nearest values outside 2 to 100. The other two, -5 and 0, serve for both.
    settings.saved.savedLinesPerPage = static_cast<int16_t>(saved == 256 ? 101 : saved == 1000 ? 1 : saved);
    computeLayoutDefaults(settings);
    EXPECT_EQ(settings.run.wrapPoint, 90) << saved;
    EXPECT_EQ(settings.run.linesPerPage, 55) << saved;
  }
  // The limits themselves count as in range: 255 and 100 at the top, 1 and 2 at the bottom. No
  // printer is chosen, as a saved value in range wins over whatever the table gives.
  Settings edges;
  edges.saved.savedWrapPoint = 255;
  edges.saved.savedLinesPerPage = 100;
  computeLayoutDefaults(edges);
  EXPECT_EQ(edges.run.wrapPoint, 255);
  EXPECT_EQ(edges.run.linesPerPage, 100);
  edges.saved.savedWrapPoint = 1;
  edges.saved.savedLinesPerPage = 2;
  computeLayoutDefaults(edges);
  EXPECT_EQ(edges.run.wrapPoint, 1);
  EXPECT_EQ(edges.run.linesPerPage, 2);
}

// The defaults are not computed here. They would replace the wrap points set by hand, and the
// range check in crunchLayoutFrom would never meet 0 or 300.
TEST(LayoutDefaults, CrunchValuesStayInsideTheBuffers) {
  Settings settings;
  settings.run.wrapPoint = 0;  // a garbled flag left it unset
  EXPECT_EQ(crunchLayoutFrom(settings).wrapPoint, 64);
  settings.run.wrapPoint = 300;
  EXPECT_EQ(crunchLayoutFrom(settings).wrapPoint, 64);
  settings.run.wrapPoint = 255;
  EXPECT_EQ(crunchLayoutFrom(settings).wrapPoint, 255);
  settings.saved.savedLinesPerPage = 101;
  EXPECT_EQ(crunchLinesPerPage(settings), 49);
  settings.saved.savedLinesPerPage = 1;
  EXPECT_EQ(crunchLinesPerPage(settings), 49);
}

// Two table rows spelled out: the margin brings the narrow printer from 59 down to 49 in two
// columns, and the laser printer without margin gets 180 in one column, twice its 90 in two.
TEST(LayoutDefaults, TypeTwoWithMarginAndLaserOneColumn) {
  Settings narrow;
  selectPrinter(narrow, 2);
  narrow.saved.leftMarginFlag = "ON]";
  narrow.saved.columnsFlag = "2-COL]";
  computeLayoutDefaults(narrow);
  EXPECT_EQ(narrow.run.wrapPoint, 49);
  EXPECT_EQ(narrow.run.linesPerPage, 49);

  Settings laser;
  selectPrinter(laser, 4);
  laser.saved.leftMarginFlag = "OFF]";
  laser.saved.columnsFlag = "1-COL]";
  computeLayoutDefaults(laser);
  EXPECT_EQ(laser.run.wrapPoint, 180);
  EXPECT_EQ(laser.run.linesPerPage, 55);
}

// Two blocks of L + 4 lines fill a sheet of each paper as 49 and 55 fill
// Letter; a number the user set stays on every paper.
TEST(LayoutDefaults, AutomaticLinesFollowThePaper) {
  struct Case {
    int printer;
    int letter, a4, legal;
  };
  // For example, 49 lines make 2 * (49 + 4) = 106 lines on a Letter sheet and 64 make 136 on
  // Legal; for the laser printer 55 make 118 and 73 make 154.
  const Case cases[] = {{1, 49, 52, 64}, {2, 49, 52, 64}, {3, 49, 52, 64}, {4, 55, 59, 73}, {5, 49, 52, 64}};
  for (const Case& c : cases) {
    for (const auto& [paper, lines] :
         {std::pair{Paper::letter, c.letter}, std::pair{Paper::a4, c.a4}, std::pair{Paper::legal, c.legal}}) {
      SCOPED_TRACE(testing::Message() << "type " << c.printer << " on " << paperName(paper));
      Settings settings;
      selectPrinter(settings, c.printer);
      settings.run.paper = paper;
      computeLayoutDefaults(settings);
      EXPECT_EQ(settings.run.linesPerPage, lines);
      EXPECT_EQ(crunchLayoutFrom(settings).linesPerPage, lines);
      EXPECT_EQ(crunchLayoutFrom(settings).paper, paper);
      // A saved number in range wins before the paper is looked at, so 60 comes out on all three
      // papers.
      settings.saved.savedLinesPerPage = 60;
      computeLayoutDefaults(settings);
      EXPECT_EQ(settings.run.linesPerPage, 60);
    }
  }
}

// The printer and flags of one case, with the layout they should give. The flags are raw text, so
// that misspelt values can be tried too.
struct CrunchLayoutCase {
  int printer;
  const char* margin;
  const char* columns;
  const char* graphics;
  CrunchLayout expected;
};

// Fills just the fields the test compares. The paper, laser font and encoding keep their defaults
// and are not checked against it.
CrunchLayout expectedLayout(int wrapPoint, int linesPerPage, bool twoColumns, bool leftMargin, bool graphics,
                            bool laser, bool narrow) {
  CrunchLayout layout;
  layout.wrapPoint = wrapPoint;
  layout.linesPerPage = linesPerPage;
  layout.twoColumns = twoColumns;
  layout.leftMargin = leftMargin;
  layout.graphics = graphics;
  layout.laser = laser;
  layout.narrow = narrow;
  layout.documentName = "notes.txt";
  return layout;
}

TEST(CrunchLayoutFrom, TakesEveryValueFromTheSettings) {
  const CrunchLayoutCase cases[] = {
      {1, "OFF]", "2-COL]", "ON]", expectedLayout(64, 49, true, false, true, false, false)},
      {5, "ON]", "1-COL]", "OFF]", expectedLayout(126, 49, false, true, false, false, false)},
      {4, "ON]", "2-COL]", "ON]", expectedLayout(80, 55, true, true, true, true, false)},
      {2, "OFF]", "1-COL]", "ON]", expectedLayout(124, 49, false, false, true, false, true)},
      {3, "ON]", "2-COL]", "ON]", expectedLayout(49, 49, true, true, true, false, true)},
      // Only "OFF]" turns graphics off, only "2-COL]" gives two columns and
      // only "ON]" the margin; the wrap point of the flags before stays.
      {1, "on]", "junk", "off]", expectedLayout(49, 49, false, false, true, false, false)},
  };
  for (const CrunchLayoutCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.printer << " " << c.margin << " " << c.columns << " "
                                    << c.graphics);
    Settings settings;
    selectPrinter(settings, c.printer);
    settings.run.inputFileName = "notes.txt";
    // Stands for a wrap point left from earlier flags. Rows with known flags overwrite it from the
    // table; the "junk" row matches none and must still show 49.
    settings.run.wrapPoint = 49;
    settings.saved.leftMarginFlag = c.margin;
    settings.saved.columnsFlag = c.columns;
    settings.saved.graphicsFlag = c.graphics;
    computeLayoutDefaults(settings);
    const CrunchLayout layout = crunchLayoutFrom(settings);
    const CrunchLayout& e = c.expected;
    EXPECT_EQ(layout.wrapPoint, e.wrapPoint);
    EXPECT_EQ(layout.linesPerPage, e.linesPerPage);
    EXPECT_EQ(layout.twoColumns, e.twoColumns);
    EXPECT_EQ(layout.leftMargin, e.leftMargin);
    EXPECT_EQ(layout.graphics, e.graphics);
    EXPECT_EQ(layout.laser, e.laser);
    EXPECT_EQ(layout.narrow, e.narrow);
    // The text margin follows the printer, not the margin flag: types 1 and 5 both give 10, though
    // one has the margin off and the other on.
    EXPECT_EQ(layout.textMargin(), e.laser ? 16 : 10);
    EXPECT_EQ(layout.documentName, e.documentName);
  }
}

// Graphics go off at the first text only for a laser printer without its font. Type 1 gives false
// both ways, because laserFontFound counts only when the printer is a laser.
TEST(CrunchLayoutFrom, TheLaserKeepsGraphicsOnlyWithItsFontFound) {
  struct Case {
    int printer;
    bool fontFound;
    bool graphicsOffAtFirstText;
  } cases[] = {{4, false, true}, {4, true, false}, {1, true, false}, {1, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.printer << ", font found " << c.fontFound);
    Settings settings;
    selectPrinter(settings, c.printer);
    settings.run.laserFontFound = c.fontFound;
    computeLayoutDefaults(settings);
    EXPECT_EQ(crunchLayoutFrom(settings).graphicsOffAtFirstText(), c.graphicsOffAtFirstText);
  }
}

// Both guards in one layout: 0 and 101 fall back to 64 and 49, while the limits 255 and 2 pass
// unchanged. The wrap point is set directly, without computing the defaults, so that it reaches
// the check.
TEST(CrunchLayoutFrom, WrapPointAndLinesStayInRange) {
  Settings settings;
  selectPrinter(settings, 1);
  settings.run.wrapPoint = 0;  // a garbled flag left it unset
  settings.saved.savedLinesPerPage = 101;
  EXPECT_EQ(crunchLayoutFrom(settings).wrapPoint, 64);
  EXPECT_EQ(crunchLayoutFrom(settings).linesPerPage, 49);
  settings.run.wrapPoint = 255;
  settings.saved.savedLinesPerPage = 2;
  EXPECT_EQ(crunchLayoutFrom(settings).wrapPoint, 255);
  EXPECT_EQ(crunchLayoutFrom(settings).linesPerPage, 2);
}

TEST(CrunchLayoutFrom, AFailedSettingsLoadTakesTheWrapPointFromTheTable) {
  Settings settings;
  selectPrinter(settings, 1);
  settings.saved.columnsFlag = kOneColumn;
  settings.saved.leftMarginFlag = kFlagOff;
  // A value no table row gives, so it shows which source was used: 20 means run.wrapPoint was
  // taken, 146 the row for type 1 in one column without margin.
  settings.run.wrapPoint = 20;
  EXPECT_EQ(crunchLayoutFrom(settings).wrapPoint, 20);
  settings.run.configLoadFailed = 1;
  EXPECT_EQ(crunchLayoutFrom(settings).wrapPoint, 146);
  EXPECT_EQ(settings.run.wrapPoint, 20) << "the layout leaves the settings alone";
  // The table path puts a saved wrap point in range above the table, so 70 replaces 146 while the
  // load still counts as failed.
  settings.saved.savedWrapPoint = 70;
  EXPECT_EQ(crunchLayoutFrom(settings).wrapPoint, 70);
}

// The result is filled by hand, so the write-back is tested without running a crunch. The first
// call has neither graphics turned off nor a failed load, and must leave the graphics flag and the
// wrap point alone.
TEST(RememberCrunch, WritesBackWhatTheSettingsKeep) {
  CrunchResult result;
  result.stats.linesRead = 120;
  result.stats.leftPageNumber = 3;
  result.stats.rightPageNumber = 4;
  result.stats.wrapCount = 7;
  result.stats.blanksRemoved = 2;
  result.linesPerPage = 55;

  Settings settings;
  selectPrinter(settings, 4);
  // Lower case on purpose: had rememberCrunch rewritten the flag as "ON]", the comparison below
  // would show it.
  settings.saved.graphicsFlag = "on]";
  settings.run.wrapPoint = 20;
  rememberCrunch(settings, result);
  EXPECT_EQ(settings.run.crunchStats.linesRead, 120);
  EXPECT_EQ(settings.run.crunchStats.leftPageNumber, 3);
  EXPECT_EQ(settings.run.crunchStats.rightPageNumber, 4);
  EXPECT_EQ(settings.run.crunchStats.wrapCount, 7);
  EXPECT_EQ(settings.run.crunchStats.blanksRemoved, 2);
  EXPECT_EQ(settings.run.linesPerPage, 55);
  EXPECT_EQ(settings.saved.graphicsFlag, "on]") << "graphics the crunch left alone keep their flag";
  EXPECT_EQ(settings.run.wrapPoint, 20);

  // Now both conditions hold. The flags must be set by hand, since the defaults were never
  // computed and empty ones would leave the wrap point at 20; laser, two columns and no margin
  // give 90.
  result.graphicsTurnedOff = true;
  settings.run.configLoadFailed = 1;
  settings.saved.columnsFlag = kTwoColumns;
  settings.saved.leftMarginFlag = kFlagOff;
  rememberCrunch(settings, result);
  EXPECT_EQ(settings.saved.graphicsFlag, kFlagOff);
  EXPECT_EQ(settings.run.wrapPoint, 90) << "the wrap point the crunch took from the table";
}

// The flag is read anew for each crunch, with no need to compute the defaults again. With graphics
// off the byte E9 comes out as an asterisk; otherwise it passes unchanged. Printer type 1 keeps
// the laser rule out of it.
TEST(SettingsCrunch, GraphicsFlagDecidesPerCrunch) {
  Settings settings = typeOne(20, 5);
  settings.saved.graphicsFlag = kFlagOff;
  EXPECT_EQ(firstLeftText(crunchedLines(settings, "caf\xe9\n")), "caf*");
  settings.saved.graphicsFlag = kFlagOn;
  EXPECT_EQ(firstLeftText(crunchedLines(settings, "caf\xe9\n")), "caf\xe9");
  settings.saved.graphicsFlag = "on]";  // only "OFF]" replaces
  EXPECT_EQ(firstLeftText(crunchedLines(settings, "caf\xe9\n")), "caf\xe9");
}

TEST(SettingsCrunch, SettingsOutsideTheBuffersAreGuarded) {
  // Lines per mini-page of 500 or 1 would overrun the buffers or never
  // read; a wrap point of 0 would never end a wrap.
  for (int lines : {500, 1, -3}) {
    Settings settings = typeOne(10, 49);
    // Set after typeOne has computed the defaults, so the bad number is still in the settings when
    // the crunch starts and crunchLayoutFrom has to catch it. Two short lines then fill one block
    // of 49 + 4 = 53 lines.
    settings.saved.savedLinesPerPage = static_cast<int16_t>(lines);
    const std::vector<std::string> crunched = crunchedLines(settings, "one\ntwo\n");
    EXPECT_EQ(settings.run.linesPerPage, 49) << lines;
    EXPECT_EQ(crunched.size(), 49u + 4) << "one block";
  }
  // The "junk" flag counts as one column and the wrap point of 0 becomes 64, so the first line
  // holds 64 of the 100 characters.
  Settings garbled = typeOne(0, 5);
  garbled.saved.columnsFlag = "junk";
  garbled.run.wrapPoint = 0;
  EXPECT_EQ(firstLeftText(crunchedLines(garbled, std::string(100, 'x'))), std::string(64, 'x'));
}

TEST(SettingsCrunch, WrapPointRecomputedPerBlockAfterAFailedSettingsLoad) {
  Settings settings = typeOne(0, 5, kTwoColumns);  // type 1, margin OFF: 64
  // Differs from the 64 of the table, so the two crunches can be told apart: the 30 characters are
  // cut at 20 while the load counts as good, and fit whole once it has failed.
  settings.run.wrapPoint = 20;
  const std::string line(30, 'x');
  EXPECT_EQ(firstLeftText(crunchedLines(settings, line)), std::string(20, 'x'));

  settings.run.configLoadFailed = 1;
  EXPECT_EQ(firstLeftText(crunchedLines(settings, line)), line);
  // The second crunch also wrote its wrap point back, where the first had left the 20 in place.
  EXPECT_EQ(settings.run.wrapPoint, 64);
}

}  // namespace
}  // namespace tf
