// The file picker: the files of currentDirectory that match fileMask, page by
// page in a framed listing, and the choice of one of them by a click on its
// name or by typing a name.
#pragma once

#include "ui/app.h"

namespace tf {

// Lists the files and, when offerChoice is "Y", lets the user choose one.
// The chosen file's path (currentDirectory, "/", the name as the disk has it)
// is left in selectedFile, "" when no file was chosen; every run starts with
// it empty.  Leaves answer "" and mouseButton up, the text window at the
// whole screen and the pointer hidden; the caller redraws its screen.
void pickFile(App& app);

}  // namespace tf
