// Replacing a file whole without ever leaving it half-written.
#pragma once

#include <string>
#include <string_view>

namespace tf::platform {

// Writes bytes to a temporary file in the same directory as path, flushes it
// to disk and renames it over path, so readers see the old file or the new
// one, never a mix or an empty file.  False (and the old file untouched) on
// any failure; error says why.
bool writeFileAtomically(const std::string& path, std::string_view bytes, std::string& error);

}  // namespace tf::platform
