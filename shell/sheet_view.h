// The sheet viewer for the program's own printing: the sheets of a crunched
// file made as the print job makes them, shown from the menus (PgDn in the
// first-page preview) and by tersefile --view.
#pragma once

#include <memory>
#include <string>

#include "ui/app.h"
#include "viewer/sheet_index.h"
#include "viewer/sheet_viewer.h"

namespace tf {

// What the viewer says of a document printed with these settings: its name,
// the printer type and the paper, in the screen's colours, printing on the
// printer named.
SheetViewerSetup sheetViewerSetup(const Settings& settings, const std::string& document,
                                  const std::string& printer);

// An index for the sheets the selected printer type prints on the paper,
// its stream kept in $TMPDIR (else /tmp); nothing, with why, when there is no
// room for it.
std::unique_ptr<SheetIndex> openSheetIndex(const Settings& settings, platform::System& system,
                                           std::string& error);

// The crunched file (tempFilePath) printed into index as the print job
// prints it, the laser's fonts first, on a console of its own that nobody
// sees, its messages kept: false, with the first of them in told, when the
// job failed.  The index's stream has ended then.
bool printIntoSheets(const App& app, SheetIndex& index, std::string& told);

// The Printer menu's preview goes on to the sheets: the crunched file
// printed into an index as the print job prints it (the laser's fonts
// first), on a console of its own that nobody sees, then the viewer on the
// program's screen at sheet 1; P prints as the Printer menu does.  Back on
// the menu when it ends, with a message when the sheets cannot be made.
void viewCrunchedSheets(App& app);

// Shows the sheets on the program's terminal, opened for them (tersefile
// --view), until the viewer ends: 0, or 129 when the terminal went away,
// or 1 when it cannot be opened (why in error).
int showSheetsOnTerminal(SheetSource& sheets, const SheetViewerSetup& setup, std::string& error);

}  // namespace tf
