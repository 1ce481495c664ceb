// Other programs the benchmarks measure beside the program's own: found on
// the path, or installed from Debian when they are missing and the
// benchmark runs as root.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <string>

#include "bench/crunch_runs.h"

namespace bench {

inline bool onPath(const std::string& name) {
  return runTool({"sh", "-c", "command -v " + name + " > /dev/null"}, "").ok;
}

// A yardstick only: installed when it is missing and this runs as root,
// else its row is left out with a note.
inline bool haveTool(const std::string& name, const std::string& package) {
  if (onPath(name)) return true;
  if (::geteuid() == 0 && onPath("apt-get")) {
    std::printf("%s is missing: installing the Debian package %s for the comparison\n", name.c_str(),
                package.c_str());
    std::fflush(stdout);
    runTool(
        {"sh", "-c", "DEBIAN_FRONTEND=noninteractive apt-get install -y -q " + package + " > /dev/null 2>&1"},
        "");
    if (onPath(name)) return true;
  }
  std::printf("note: %s is not installed (Debian package %s); its row is left out\n", name.c_str(),
              package.c_str());
  return false;
}

}  // namespace bench
