// The seven figures of the crunch report, from the counters of one crunch.
#pragma once

#include <cstdint>

#include "core/crunch_stats.h"

namespace tf {

// Divisions round down: 66 lines to an ordinary page, four mini-pages to a
// sheet, 50 lines counted to a mini-page.
struct ReportFigures {
  int64_t originalLines = 0;   // the read attempts
  int64_t originalPages = 0;   // original lines / 66, + 1
  int64_t tersefileLines = 0;  // mini-pages * 50
  int64_t tersefilePages = 0;  // mini-pages / 4, + 1
  int64_t wraps = 0;
  int64_t blankLinesOut = 0;
  int64_t pagesSaved = 0;  // original lines / 66 - mini-pages / 4; may be 0 or negative
};

// a / b rounded down, for b > 0: the largest integer not above the quotient.
// For every 16-bit a it equals the single-precision result, and it stays
// exact far beyond where a float would round.
int64_t floorDivide(int64_t a, int64_t b);

// The original lines are linesRead, the mini-pages leftPageNumber (the last
// left page number of the crunch).
ReportFigures reportFigures(const CrunchStats& stats);

}  // namespace tf
