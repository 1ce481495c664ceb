// The Document Crunch Report shown after every interactive crunch: the
// document's length, the ordinary pages it would fill, the mini-pages the
// crunch made and the pages saved.
#pragma once

#include "ui/app.h"

namespace tf {

// Draws the report over rows 8-22 of the screen from crunchStats, clears the
// counters and waits at its OK box.
void showCrunchReport(App& app);

}  // namespace tf
