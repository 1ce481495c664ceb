#include "print/line_batch.h"

#include <optional>
#include <vector>

#include "core/unicode_text.h"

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

bool charactersForFonts(const std::string& crunchedFile, std::vector<char32_t>& characters,
                        const std::function<bool()>& stop, int64_t* lines) {
  characters.clear();
  int64_t counted = 0;
  try {
    LineReader reader(crunchedFile);
    reader.limitLines(LineReader::kTextFileLimit, LongLines::pieces);
    // One bit for each character of Unicode.
    std::vector<bool> seen(0x110000);
    std::vector<char32_t> unseen;
    uint32_t steps = 0;
    while (!reader.atEnd()) {
      if (++steps % 4096 == 0 && stop()) return false;
      // The lines before the first byte of 128 or more are passed over
      // whole; the line that holds it is read.
      const std::string_view buffered = reader.buffered();
      const char* begin = buffered.data();
      const char* high = firstHighByte(begin, begin + buffered.size());
      if (const void* lf = high > begin ? memrchr(begin, '\n', static_cast<size_t>(high - begin)) : nullptr) {
        const char* next = static_cast<const char*>(lf) + 1;
        counted += std::count(begin, next, '\n');
        reader.skipTo(next);
        continue;
      }
      const std::string_view line = reader.nextLine();
      ++counted;
      // The line's characters not seen before count once the whole line
      // has proved to be UTF-8: a line that is not prints byte by byte.
      unseen.clear();
      bool valid = true;
      for (size_t pos = 0; pos < line.size() && valid;) {
        if (static_cast<uint8_t>(line[pos]) < 0x80) {
          ++pos;
          continue;
        }
        const std::optional<char32_t> ch = platform::decodeUtf8(line, pos);
        valid = ch.has_value();
        if (valid && !seen[*ch]) unseen.push_back(*ch);
      }
      if (!valid) continue;
      for (const char32_t ch : unseen) {
        if (seen[ch]) continue;
        seen[ch] = true;
        if (printsFromFont(ch)) characters.push_back(ch);
      }
    }
  } catch (const FileError&) {
    return false;
  }
  std::sort(characters.begin(), characters.end());
  if (lines) *lines = counted;
  return true;
}

std::optional<int64_t> countCrunchedLines(const std::string& crunchedFile,
                                          const std::function<bool()>& stop) {
  try {
    LineReader reader(crunchedFile);
    reader.limitLines(LineReader::kTextFileLimit, LongLines::pieces);
    int64_t lines = 0;
    uint32_t steps = 0;
    while (!reader.atEnd()) {
      // The whole lines read so far at once, by their line ends: a buffer
      // at a time, and stop asked for each; a long line at a time, and stop
      // asked every few.
      const std::string_view buffered = reader.buffered();
      const void* lf = buffered.empty() ? nullptr : memrchr(buffered.data(), '\n', buffered.size());
      if (lf != nullptr || ++steps % 16 == 0) {
        if (stop()) return std::nullopt;
      }
      if (lf != nullptr) {
        const char* next = static_cast<const char*>(lf) + 1;
        lines += std::count(buffered.data(), next, '\n');
        reader.skipTo(next);
        continue;
      }
      reader.nextLine();
      ++lines;
    }
    return lines;
  } catch (const FileError&) {
    return std::nullopt;
  }
}

}  // namespace tf
