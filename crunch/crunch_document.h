// The crunch of the input document into the crunched file, with its progress
// line, its file-error message and, outside automatic mode, the report.
#pragma once

#include <functional>

#include "ui/app.h"

namespace tf {

// What the caller does before each block is written: the program sends the
// printer set-up strings there, so a printer that is not ready says so while
// crunching.
using BlockStep = std::function<void(App&)>;

// Crunches inputFileName into tempFilePath, running beforeEachBlock before
// every block.  False when the document could not be read or the crunched
// file not written (or no document is named).
bool crunchDocument(App& app, const BlockStep& beforeEachBlock);

}  // namespace tf
