// The commands of the main menu that the shell carries out itself, by menu.
// The other items run commands of the layers they work in (files, printing,
// colours); shell/main_menu.cpp ties every item to its command.
#pragma once

#include "ui/app.h"

namespace tf {

// --- File
// The input document from the file picker; the title and the Crunch menu
// follow a chosen one.
void chooseInputDocument(App& app);
// Asks first; a Y ends the program.  Says where the next pass opens.
void quitProgram(App& app);

// --- Printer
// The print job on the crunched file, which no other program may crunch
// into or print from meanwhile.
void printCurrentCrunchedFile(App& app);
// Says where the next pass opens.
void sendFormFeed(App& app);
// The first-page preview; PgDn there goes on to every sheet in the sheet
// viewer.
void previewPrintedSheets(App& app);
// The driver picker ("*.TFP") until a file chosen there loads; leaving the
// picker without a choice puts back the built-in codes.
void loadPrinterDriver(App& app);

// --- Setup
void setWrapPoint(App& app);
void setMaximumLines(App& app);
void setDataPath(App& app);
void saveConfiguration(App& app);

// --- Crunch
// The crunch of the input document, unless another program is printing from
// the crunched file.
void crunchCurrentFile(App& app);
void deleteTemporaryFile(App& app);

// --- Help
// The reader of the data directory (TFMAN.COM), else the manual page shipped
// beside the program.
void readManual(App& app);
void otherProducts(App& app);

}  // namespace tf
