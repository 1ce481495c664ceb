#include "crunch/engine/report_figures.h"

namespace tf {

int64_t floorDivide(int64_t a, int64_t b) {
  const int64_t quotient = a / b;
  // C++ division truncates towards zero; step down for a negative quotient
  // that is not whole.
  return (a % b != 0 && ((a < 0) != (b < 0))) ? quotient - 1 : quotient;
}

ReportFigures reportFigures(const CrunchStats& stats) {
  const int64_t lines = stats.linesRead;
  const int64_t miniPages = stats.leftPageNumber;
  ReportFigures figures;
  figures.originalLines = lines;
  figures.originalPages = floorDivide(lines, 66) + 1;
  figures.tersefileLines = miniPages * 50;
  figures.tersefilePages = floorDivide(miniPages, 4) + 1;
  figures.wraps = stats.wrapCount;
  figures.blankLinesOut = stats.blanksRemoved;
  figures.pagesSaved = floorDivide(lines, 66) - floorDivide(miniPages, 4);
  return figures;
}

}  // namespace tf
