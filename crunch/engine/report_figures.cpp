#include "crunch/engine/report_figures.h"

namespace tf {

int64_t floorDivide(int64_t a, int64_t b) {
  const int64_t quotient = a / b;
  // C++ division truncates towards zero; step down for a negative quotient
  // that is not whole.
  return (a % b != 0 && ((a < 0) != (b < 0))) ? quotient - 1 : quotient;
}

ReportFigures reportFigures(const CrunchStats& stats) {
  const int64_t l = stats.linesRead;
  const int64_t p = stats.leftPageNumber;
  ReportFigures figures;
  figures.originalLines = l;
  figures.originalPages = floorDivide(l, 66) + 1;
  figures.tersefileLines = p * 50;
  figures.tersefilePages = floorDivide(p, 4) + 1;
  figures.wraps = stats.wrapCount;
  figures.blankLinesOut = stats.blanksRemoved;
  figures.pagesSaved = floorDivide(l, 66) - floorDivide(p, 4);
  return figures;
}

}  // namespace tf
