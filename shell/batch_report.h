// What batch mode's --report writes for a document: a line naming it, then
// the crunch report's seven figures, one "name: value" line each, named by
// the report's own labels and in its order.
#pragma once

#include <string>

#include "core/settings.h"

namespace tf {

std::string batchReport(const std::string& document, const CrunchStats& stats);

}  // namespace tf
