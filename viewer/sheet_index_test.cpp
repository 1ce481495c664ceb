#include "viewer/sheet_index.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/test_app.h"
#include "viewer/testing/sheet_hashes.h"
#include "virtual_printer/testing/pcl_fonts.h"

namespace tf {
namespace {

using testing::character;
using testing::fontHeader;
using testing::hashOf;
using testing::kGlyphA;
using testing::kGlyphB;
using testing::TempDir;
using testing::wholeStreamSheets;

// Dot-matrix forms: lines of every length, form feeds, blank forms, a run
// of lines over several forms with no form feed (each goes on at the top of
// the next), and forms of one line each, many to a piece of the stream.
std::string dotMatrixStream() {
  std::string s = "\x1bM\x0f\0331";
  for (int i = 0; i < 700; ++i) {
    s += "line " + std::to_string(i) + std::string(static_cast<size_t>(i * 7 % 130), 'x') + "\r\n";
    if (i % 150 == 0) s += "\x0c\x1bP\x12\0332";
    if (i == 300) s += "\x0c\x0c";
  }
  for (int i = 0; i < 20; ++i) s += "x" + std::to_string(i) + "\r\n\x0c";
  return s + "end";
}

// The laser with soft fonts, one of them changed partway, and the page size
// changed.
std::string laserStream() {
  std::string s = fontHeader(7) + character('A', kGlyphA) + character('B', kGlyphB) + "\x1b(7X\x1b&a0R";
  for (int i = 0; i < 1500; ++i) {
    s += (i % 3 ? "ABBA " : "BAAB? ") + std::to_string(i) + "\r\n";
    if (i == 500) s += "\x1b*c7d66E" + character('B', kGlyphA);  // B now has A's dots
    if (i % 170 == 0) s += "\x0c";
    if (i == 1000) s += "\x1b&l3A\x1b(7X";
  }
  return s;
}

TEST(SheetIndex, EverySheetDrawnAloneIsTheWholeStreamsSheet) {
  struct Case {
    const char* name;
    PrinterModel model;
    Paper paper;
    std::string stream;
  };
  const Case cases[] = {
      {"9 pins", PrinterModel::dotMatrix9Pin, Paper::letter, dotMatrixStream()},
      {"laser", PrinterModel::laser, Paper::a4, laserStream()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint64_t> whole = wholeStreamSheets(c.model, c.paper, c.stream);
    ASSERT_GE(whole.size(), 20u) << whole.size();  // more than one checkpoint's sheets
    TempDir dir;
    std::string error;
    std::unique_ptr<SheetIndex> index = SheetIndex::open(c.model, c.paper, dir.str(), error);
    ASSERT_TRUE(index) << error;
    // The stream comes as a print job writes it, in pieces of any size.
    for (size_t at = 0; at < c.stream.size(); at += 997)
      ASSERT_TRUE(index->write(std::string_view(c.stream).substr(at, 997), error)) << error;
    index->endStream();
    index->waitCounted();
    EXPECT_FALSE(index->counting());
    ASSERT_EQ(index->sheetsKnown(), static_cast<int64_t>(whole.size()));
    // Backwards, so that no sheet is drawn just after the one before it.
    for (int64_t n = index->sheetsKnown(); n >= 1; --n)
      EXPECT_EQ(hashOf(index->drawSheet(n)), whole[static_cast<size_t>(n - 1)]) << "sheet " << n;
    EXPECT_EQ(index->drawSheet(0).pixels, nullptr);
    EXPECT_EQ(index->drawSheet(index->sheetsKnown() + 1).pixels, nullptr);
  }
}

TEST(SheetIndex, AnySheetOfTensOfThousandsIsDrawnAlone) {
  // Forms of a line each, so many that the checkpoints thin out.
  std::string stream;
  const int sheets = 40000;
  for (int n = 1; n <= sheets; ++n) stream += "sheet " + std::to_string(n) + "\r\n\x0c";
  TempDir dir;
  std::string error;
  std::unique_ptr<SheetIndex> index =
      SheetIndex::open(PrinterModel::dotMatrix9Pin, Paper::letter, dir.str(), error);
  ASSERT_TRUE(index->write(stream, error));
  index->endStream();
  index->waitCounted();
  ASSERT_EQ(index->sheetsKnown(), sheets);
  for (const int n : {1, 2, 17, 16385, 33333, sheets}) {
    const std::vector<uint64_t> alone =
        wholeStreamSheets(PrinterModel::dotMatrix9Pin, Paper::letter, "sheet " + std::to_string(n) + "\r\n");
    EXPECT_EQ(hashOf(index->drawSheet(n)), alone.at(0)) << "sheet " << n;
  }
}

TEST(SheetIndex, TheStreamIsAFileWithNoNameAnywhere) {
  TempDir dir;
  std::string error;
  {
    std::unique_ptr<SheetIndex> index =
        SheetIndex::open(PrinterModel::laser, Paper::letter, dir.str(), error);
    ASSERT_TRUE(index) << error;
    ASSERT_TRUE(index->write("one\x0ctwo", error));
    index->endStream();
    index->waitCounted();
    EXPECT_EQ(index->sheetsKnown(), 2);
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
  ::chmod(dir.str().c_str(), 0500);
  if (::geteuid() != 0) {
    EXPECT_EQ(SheetIndex::open(PrinterModel::laser, Paper::letter, dir.str(), error), nullptr);
    EXPECT_NE(error.find(dir.str()), std::string::npos) << error;
  }
  ::chmod(dir.str().c_str(), 0700);
  EXPECT_EQ(SheetIndex::open(PrinterModel::laser, Paper::letter, dir.str() + "/missing", error), nullptr);
  EXPECT_NE(error.find("missing"), std::string::npos) << error;
}

TEST(SheetIndex, AStreamThatPrintsNothingHasNoSheets) {
  TempDir dir;
  std::string error;
  std::unique_ptr<SheetIndex> index =
      SheetIndex::open(PrinterModel::dotMatrix9Pin, Paper::letter, dir.str(), error);
  ASSERT_TRUE(index->write("\x1b@\r\n  \r\n", error));
  index->endStream();
  index->waitCounted();
  EXPECT_EQ(index->sheetsKnown(), 0);
  EXPECT_EQ(index->drawSheet(1).pixels, nullptr);
}

}  // namespace
}  // namespace tf
