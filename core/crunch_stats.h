// The counters of one crunch: the crunch engine fills them, the settings
// keep those of the last crunch for its report.  A header of its own, so the
// engine sees these and nothing else of the settings.
#pragma once

#include <cstdint>

namespace tf {

// Counters of one crunch, shown by the crunch report.
struct CrunchStats {
  int64_t linesRead = 0;
  int64_t leftPageNumber = 0;
  int64_t rightPageNumber = 0;
  int64_t wrapCount = 0;
  int64_t blanksRemoved = 0;
};

}  // namespace tf
