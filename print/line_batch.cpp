#include "print/line_batch.h"

namespace tf {

bool CrunchedFile::open(const std::string& path) {
  try {
    reader_.emplace(path);
    reader_->limitLines(LineReader::kTextFileLimit, LongLines::pieces);
    return true;
  } catch (const FileError&) {
    return false;
  }
}

}  // namespace tf
