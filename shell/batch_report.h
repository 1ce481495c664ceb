// What batch mode's --report writes for a document: a line naming it, then
// the crunch report's seven figures, one "name: value" line each, named by
// the report's own labels and in its order; then, in the same form, what
// the printer could not print.
#pragma once

#include <string>

#include "core/settings.h"

namespace tf {

std::string batchReport(const std::string& document, const CrunchStats& stats);

// The lines the report adds after the print job when the printer could not
// print every character of the document: "Characters the printer cannot
// print: N", and "Missing font packages: ..." when a font file could not be
// read; "" when it printed every one.
std::string batchStandInReport(const PrintStandIns& standIns);

}  // namespace tf
