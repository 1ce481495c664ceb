// What a message panel says, as one line of text: batch mode tells it on
// standard error where the program would wait for OK.
#pragma once

#include <string>

#include "ui/console.h"

namespace tf {

// The panel's text (column 12 of rows 16 to 18, each line without its
// surrounding blanks, joined by a blank) and, in parentheses, the reason on
// the status row when there is one, in UTF-8.  The reason is taken off the
// status row, so the next message does not repeat it.
std::string panelMessage(Console& console);

}  // namespace tf
