// The five control strings as a list, for tests that compare what is in
// force, and those of printer type 1.
#pragma once

#include <string>
#include <vector>

#include "core/settings.h"

namespace tf::testing {

inline std::vector<std::string> codes(const Settings& s) {
  const PrinterCodes& c = s.run.printerCodes;
  return {c.eliteCode, c.condensedCode, c.superscriptCode, c.spacingCode, c.resetCode};
}

inline const std::vector<std::string> kType1Codes = {"\x1bM", "\x0f", "\x1bS0", "\0331", "\x1b@"};

}  // namespace tf::testing
