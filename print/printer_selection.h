// The printer selection and the flags it sets.
#pragma once

#include <string>

#include "core/settings.h"

namespace tf {

// Stores the selection as given (taken by value, so the type's own
// selection may be passed) and sets the flags that belong to it ("1":
// type 1; "2", "3": their type and narrow; "4": laser), every other flag
// cleared.  Any other selection sets no flag.
void selectPrinterType(PrinterType& type, std::string selection);

}  // namespace tf
