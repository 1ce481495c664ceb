// The seven figures of the crunch report, from the counters of one crunch.
#pragma once

#include <cstdint>

#include "core/settings.h"

namespace tf {

struct ReportFigures {
  int64_t originalLines = 0;   // l, the read attempts
  int64_t originalPages = 0;   // INT(l / 66) + 1: 66 lines to an ordinary page
  int64_t tersefileLines = 0;  // p * 50
  int64_t tersefilePages = 0;  // INT(p / 4) + 1: four mini-pages to a sheet
  int64_t wraps = 0;
  int64_t blankLinesOut = 0;
  int64_t pagesSaved = 0;      // INT(l / 66) - INT(p / 4), may be 0 or negative
};

// INT(a / b) for b > 0: the largest integer not above the quotient.  For
// every 16-bit a it equals the single-precision result, and it stays exact
// far beyond where a float would round.
int64_t floorDivide(int64_t a, int64_t b);

// l is linesRead, p is leftPageNumber.
ReportFigures reportFigures(const CrunchStats& stats);

}  // namespace tf
