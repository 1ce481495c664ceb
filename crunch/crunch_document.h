// The crunch of the input document into the crunched file, with its progress
// line, its file-error message and, outside automatic mode, the report.
#pragma once

#include "ui/app.h"

namespace tf {

// Crunches inputFileName into tempFilePath.  False when the document could
// not be read or the crunched file not written (or no document is named).
bool crunchDocument(App& app);

}  // namespace tf
