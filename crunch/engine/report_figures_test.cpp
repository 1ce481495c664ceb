#include "crunch/engine/report_figures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tf {
namespace {

struct FiguresCase {
  int64_t linesRead, pages, wraps, blanks;
  ReportFigures expected;
};

TEST(ReportFigures, Examples) {
  const FiguresCase cases[] = {
      // 1,000 lines in two columns, 49 lines per mini-page: 11 blocks, 21 pages.
      {1001, 21, 0, 0, {1001, 16, 1050, 6, 0, 0, 10}},
      // Ten lines in one column.
      {11, 1, 0, 0, {11, 1, 50, 1, 0, 0, 0}},
      // More mini-pages than saved pages: negative.
      {60, 4, 3, 2, {60, 1, 200, 2, 3, 2, -1}},
      // 100,000 lines: every figure past 16 bits.
      {100001, 2083, 70000, 40000, {100001, 1516, 104150, 521, 70000, 40000, 995}},
      {0, 0, 0, 0, {0, 1, 0, 1, 0, 0, 0}},
  };
  for (const FiguresCase& c : cases) {
    SCOPED_TRACE(c.linesRead);
    CrunchStats stats;
    stats.linesRead = c.linesRead;
    stats.leftPageNumber = c.pages;
    stats.rightPageNumber = c.pages + 1;
    stats.wrapCount = c.wraps;
    stats.blanksRemoved = c.blanks;
    const ReportFigures f = reportFigures(stats);
    EXPECT_EQ(f.originalLines, c.expected.originalLines);
    EXPECT_EQ(f.originalPages, c.expected.originalPages);
    EXPECT_EQ(f.tersefileLines, c.expected.tersefileLines);
    EXPECT_EQ(f.tersefilePages, c.expected.tersefilePages);
    EXPECT_EQ(f.wraps, c.expected.wraps);
    EXPECT_EQ(f.blankLinesOut, c.expected.blankLinesOut);
    EXPECT_EQ(f.pagesSaved, c.expected.pagesSaved);
  }
}

TEST(ReportFigures, FloorDivisionMatchesSinglePrecisionForEverySixteenBitValue) {
  for (int a = -32768; a <= 32767; ++a) {
    for (int b : {4, 66}) {
      const auto single = static_cast<int64_t>(std::floor(static_cast<float>(a) / static_cast<float>(b)));
      ASSERT_EQ(floorDivide(a, b), single) << a << " / " << b;
    }
  }
}

TEST(ReportFigures, FloorDivisionStaysExactBeyondFloatPrecision) {
  // One line short of a billion pages: single precision rounds the line
  // count up to the next multiple of 66 and would report a page too many.
  const int64_t lines = 66LL * 1000000000 - 1;
  EXPECT_EQ(std::floor(static_cast<float>(lines) / 66.0f), 1e9f);
  EXPECT_EQ(floorDivide(lines, 66), 999999999);
  EXPECT_EQ(floorDivide(-1, 66), -1);
  EXPECT_EQ(floorDivide(-66, 66), -1);
  EXPECT_EQ(floorDivide(-67, 66), -2);
}

}  // namespace
}  // namespace tf
