// Replacing a file whole without ever leaving it half-written.
#pragma once

#include <string>
#include <string_view>

#include "platform/output_files.h"

namespace tf::platform {

// A file written under a temporary name beside its own and given that name
// when complete, so readers see the old file or the new one, never a mix or
// an empty file.  Until commit() nothing at path changes; a failure, a signal
// or an end without commit removes the temporary file.  A link at path is
// replaced, never followed.
class ReplacementFile {
 public:
  explicit ReplacementFile(const std::string& path);
  ~ReplacementFile();
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  // False when the temporary file could not be made; error() says why.
  bool ok() const { return fd_ >= 0; }
  const std::string& error() const { return error_; }
  // Writes all of bytes; false on a failure (and error() says why).
  bool write(std::string_view bytes);
  // Flushes the file to disk (when toDisk), closes it and gives it its name;
  // false, the old file untouched, on any failure.
  bool commit(bool toDisk, std::string& error);

 private:
  std::string path_;
  std::string temp_;
  int fd_ = -1;
  int failure_ = 0;  // errno of the failure to make the file, or of a failed write
  std::string error_;
  RemovedOnSignal removedOnSignal_;
};

// Writes bytes through a ReplacementFile, flushed to disk.  False (and the
// old file untouched) on any failure; error says why.
bool writeFileAtomically(const std::string& path, std::string_view bytes, std::string& error);

}  // namespace tf::platform
