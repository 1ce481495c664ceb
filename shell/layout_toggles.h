// The three layout toggles of the Layout menu: each flips its flag in the
// settings, through the switch they share.
#pragma once

#include "core/settings.h"

namespace tf {

// Each flips its flag through Settings::layoutSwitch; a flag holding neither
// value of its pair takes the value the switch last selected.  toggleColumns
// also clears savedWrapPoint so that the table decides again.  Colours are
// the caller's.
void toggleColumns(Settings& settings);
void toggleGraphics(Settings& settings);
void toggleLeftMargin(Settings& settings);

}  // namespace tf
