// The characters a print job could not print as themselves: counted as the
// job prints them, and told afterwards in one line (batch and automatic
// mode, on standard error) or in the message panel.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/settings.h"

namespace tf {

// How many distinct characters a message names before "...".
inline constexpr size_t kStandInsNamed = 4;

// Counts one character printed as a stand-in.  missingPackages names the
// font packages whose files could not be read and might have had it.
void countStandIn(PrintStandIns& standIns, char32_t ch, std::string_view missingPackages);

// "12 characters printed as stand-ins (no font has U+1F600 U+1F601 ...)",
// naming the packages to install when a font file was missing; "" when the
// job printed every character as itself.
std::string standInMessage(const PrintStandIns& standIns);

// The same as up to three lines that fit the message panel.
std::vector<std::string> standInPanelLines(const PrintStandIns& standIns);

}  // namespace tf
