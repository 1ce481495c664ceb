// Batch mode: tersefile --batch [OPTIONS] [DOCUMENT...] crunches and prints
// each document in turn as automatic mode does, with no terminal at all.
// Start-up reads the settings files and the environment as usual; nothing
// waits for a key; what a message panel would show goes to standard error
// as one line naming the document.
#pragma once

#include <string>
#include <vector>

namespace tf {

// The words after --batch; usage is the program's --help text, version its
// version number.  Returns the
// exit status: 0 when every document was printed, 1 when any failed, 2 for
// a usage error.  A signal that ends the run (SIGINT, SIGTERM, SIGHUP)
// removes the temporary crunched file and exits with 128 + the signal.
int runBatch(const std::vector<std::string>& words, const char* usage, const char* version = "");

// tersefile --view [OPTIONS] DOCUMENT: the words after --view, which are
// batch mode's options and one document.  The document is crunched as batch
// mode crunches it and its job goes, not to the printer, but to the sheet
// viewer, which shows it on the terminal; P there prints it as batch mode
// would, on the printer the options name.  Without a terminal on standard
// input and output it is a usage error.  Returns the exit status: 0, or 1
// when the crunch or a print asked for failed, 2 for a usage error, 129
// when the terminal went away; a signal ends it with 128 + the signal.
int runView(const std::vector<std::string>& words, const char* usage, const char* version = "");

}  // namespace tf
