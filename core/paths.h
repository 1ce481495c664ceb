// Joining directories and names with exactly one "/" between them.
#pragma once

#include <string>

namespace tf {

// A directory as a prefix for bare names: "/home/u" gives "/home/u/", "/"
// stays "/", "" stays "" (the current directory).
inline std::string directoryPrefix(const std::string& directory) {
  if (directory.empty() || directory.back() == '/') return directory;
  return directory + '/';
}

}  // namespace tf
