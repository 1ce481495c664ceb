#include "print/shipped_files.h"

#include <filesystem>
#include <system_error>

// Set by the build: the install's data directory from its program directory,
// the program this build makes, and the source tree's data directory.
#ifndef TERSEFILE_DATA_FROM_PROGRAM
#define TERSEFILE_DATA_FROM_PROGRAM "../share/tersefile"
#endif
#ifndef TERSEFILE_BUILD_PROGRAM
#define TERSEFILE_BUILD_PROGRAM ""
#endif
#ifndef TERSEFILE_SOURCE_DATA
#define TERSEFILE_SOURCE_DATA ""
#endif

namespace tf {
namespace {

bool isRegularFile(const std::string& path) {
  std::error_code ec;
  return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

}  // namespace

std::string runningProgram() {
  std::error_code ec;
  std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : program.string();
}

std::string besideProgram(const std::string& program, const std::string& relative) {
  if (program.empty()) return "";
  return (std::filesystem::path(program).parent_path() / relative).lexically_normal().string();
}

std::string shippedDataFile(const std::string& program, const std::string& name) {
  const std::string installed = besideProgram(program, std::string(TERSEFILE_DATA_FROM_PROGRAM) + "/" + name);
  if (isRegularFile(installed)) return installed;
  // Only the build's own program: the tests' programs, built beside it, see
  // no more than an install would.
  const std::string build = TERSEFILE_BUILD_PROGRAM;
  const std::string source = std::string(TERSEFILE_SOURCE_DATA) + "/" + name;
  std::error_code ec;
  if (!program.empty() && !build.empty() && std::filesystem::equivalent(program, build, ec) &&
      isRegularFile(source))
    return source;
  return "";
}

}  // namespace tf
