// The first-page preview: the first printed sheet of the crunched file on the
// 640 x 200 two-colour graphics screen, the sheet lit and every character a
// dark dot, so line lengths and the column layout show before printing.
#pragma once

#include "ui/app.h"

namespace tf {

// How the preview ended: a key, or PgDn, which asks for every sheet as it
// prints (the sheet viewer, which the shell shows).
enum class PreviewEnd { key, allSheets };

// Draws the first 2 x linesPerPage lines of tempFilePath on the sheet of the
// selected printer type, waits for a key and goes back to the text screen.
// Without a graphics screen or a crunched file it says so in the message
// panel.  Does nothing when tempFilePath is empty.
PreviewEnd previewFirstPage(App& app);

}  // namespace tf
