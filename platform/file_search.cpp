#include "platform/file_search.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <algorithm>

namespace tf::platform {
namespace {

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Glob matching with one backtrack point: the last "*" seen.  Linear enough
// for file names, and never recursive.
bool globMatches(std::string_view mask, std::string_view name) {
  size_t m = 0, n = 0;
  size_t starMask = std::string_view::npos, starName = 0;
  while (n < name.size()) {
    if (m < mask.size() && mask[m] == '*') {
      starMask = m++;
      starName = n;
    } else if (m < mask.size() && (mask[m] == '?' || lower(mask[m]) == lower(name[n]))) {
      ++m;
      ++n;
    } else if (starMask != std::string_view::npos) {
      m = starMask + 1;
      n = ++starName;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == '*') ++m;
  return m == mask.size();
}

}  // namespace

bool maskMatches(const std::string& mask, const std::string& name) {
  if (globMatches(mask, name)) return true;
  // DOS gives every name an extension, empty when it has no dot, so
  // "NAME.*" also finds "NAME".
  std::string_view m = mask;
  if (m.size() >= 2 && m.substr(m.size() - 2) == ".*" && name.find('.') == std::string::npos)
    return globMatches(m.substr(0, m.size() - 2), name);
  return false;
}

std::vector<std::string> findFiles(const std::string& directory, const std::string& mask) {
  std::vector<std::string> names;
  DIR* dir = opendir(directory.empty() ? "." : directory.c_str());
  if (!dir) return names;
  int fd = dirfd(dir);
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name.empty() || name[0] == '.') continue;
    if (!maskMatches(mask, name)) continue;
    struct stat st;
    if (fstatat(fd, entry->d_name, &st, 0) != 0 || !S_ISREG(st.st_mode)) continue;
    names.push_back(std::move(name));
  }
  closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace tf::platform
