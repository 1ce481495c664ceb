// Listing the files of a directory that match a DOS file mask.
#pragma once

#include <string>
#include <vector>

namespace tf::platform {

// Whether a name matches a DOS mask: "?" is one character, "*" any run of
// characters (dots too), case ignored.  A mask ending in ".*" also matches a
// name without that dot, so "*.*" matches every name and "README.*" matches
// "README".
bool maskMatches(const std::string& mask, const std::string& name);

// The regular files of the directory (a symbolic link to one counts) whose
// names match the mask, sorted by name byte by byte.  Names that begin with
// "." are hidden and never listed.  A directory that is missing or cannot be
// read gives an empty list.
std::vector<std::string> findFiles(const std::string& directory, const std::string& mask);

}  // namespace tf::platform
