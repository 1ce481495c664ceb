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

// The file a typed name means in a directory: an absolute path as it is,
// any other name below the directory.
inline std::string pathInDirectory(const std::string& directory, const std::string& name) {
  if (!name.empty() && name.front() == '/') return name;
  return directoryPrefix(directory) + name;
}

}  // namespace tf
