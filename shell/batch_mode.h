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

}  // namespace tf
