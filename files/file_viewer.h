// The viewer of the input document: 23 lines a screen, read-only, keyboard
// only.
#pragma once

#include "ui/app.h"

namespace tf {

// Shows inputFileName 23 document lines at a time with a status line; any key
// shows the next screen, Esc ends.  At the end of the document a panel says
// so, until Esc.  Nothing happens when no document is chosen; a document that
// cannot be read says so on row 25.
void viewInputFile(App& app);

}  // namespace tf
