// Streaming line input, for every text file the program reads: a large
// buffer over a file descriptor or bytes in memory, lines found with memchr.  LF or CR LF ends a line. Memory
// is the buffer plus the longest line, whatever the length of the file; a reader given a line limit never
// holds more than its buffer.
#pragma once

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tf {

// A failure to open, read or write a file.  code is the errno value, 0 when
// there was none.
class FileError : public std::runtime_error {
 public:
  FileError(const std::string& what, int code) : std::runtime_error(what), code_(code) {}
  int code() const { return code_; }

 private:
  int code_;
};

// What a reader with a line limit does with a longer line: fails (the file
// is not one of the program's own), hands it out in pieces of the limit,
// each read as a line of its own, or gives its first limit bytes and passes
// over the rest.
enum class LongLines { fail, pieces, truncate };

class LineReader {
 public:
  static constexpr size_t kBufferSize = 1 << 19;
  // A limit that any line of the program's own files keeps to.
  static constexpr size_t kTextFileLimit = 64 * 1024;

  // Opens a document; a missing or unreadable file or a directory throws.
  explicit LineReader(const std::string& path);
  // Reads a descriptor the caller keeps open and closes.
  explicit LineReader(int fd);
  // Reads bytes the caller keeps alive while reading.
  static LineReader fromMemory(std::string_view bytes);

  LineReader(LineReader&& other) noexcept;
  LineReader& operator=(LineReader&&) = delete;
  LineReader(const LineReader&) = delete;
  ~LineReader();

  // Lines longer than limit (at most half the buffer) are failed with a
  // FileError or cut into pieces; without a limit a line of any length is
  // read whole.
  void limitLines(size_t limit, LongLines longLines);

  // True when no byte is left.  May read the next part of the input.
  bool atEnd() {
    if (skipping_) skipRestOfLine();
    if (pos_ < end_) return false;
    refill();
    return pos_ >= end_;
  }

  // The next line without its end: LF or CR LF ends a line, a lone CR stays
  // in it, and a last line without a line end is still a line.  At the end of
  // the input the line is empty.
  void readLine(std::string& line);

  // The same line as a view, valid until the next read: into the buffer when
  // the line lies in it (a short rest at the buffer's end is moved to its
  // start before the next read, so only lines of half a buffer or more are
  // copied, into a spill text).
  std::string_view nextLine() {
    spilled_ = false;
    // A line whole in the buffer, within the limit, is found here; the
    // rest (the buffer's end, a cut line's rest, a line over the limit)
    // goes the long way.
    if (!skipping_ && pos_ < end_) {
      const char* lf = static_cast<const char*>(std::memchr(pos_, '\n', static_cast<size_t>(end_ - pos_)));
      if (lf != nullptr) {
        const char* end = lf != pos_ && lf[-1] == '\r' ? lf - 1 : lf;
        const auto size = static_cast<size_t>(end - pos_);
        if (limit_ == 0 || size <= limit_) {
          const std::string_view line(pos_, size);
          pos_ = lf + 1;
          return line;
        }
      }
    }
    return nextLineTheLongWay();
  }

  // The bytes read and not yet handed out, for a caller that finds line
  // ends itself: empty while a cut line's rest is still to be passed over.
  // A caller that found a line end in them (of a line within the limit, if
  // one is set) hands the line out with skipTo(the byte after its LF); at a
  // rest without a line end it calls nextLine(), which reads on.
  std::string_view buffered() const {
    if (skipping_) return {};
    return {pos_, static_cast<size_t>(end_ - pos_)};
  }
  void skipTo(const char* next) {
    pos_ = next;
    spilled_ = false;
  }

  // How many bytes of the input have been handed out as lines so far: how
  // far a reader of the whole input has got.
  int64_t bytesRead() const {
    const int64_t unread = end_ > pos_ ? static_cast<int64_t>(end_ - pos_) : 0;
    return fetched_ > unread ? fetched_ - unread : 0;
  }

  // When the last line came from the spill text, hands that text (the line,
  // and perhaps spare bytes after it) to the caller in exchange for a
  // buffer the reader reuses, so a huge line is never held twice.
  bool lastLineSpilled() const { return spilled_; }
  void swapSpill(std::string& other) { spill_.swap(other); }

 private:
  enum class Source { kDescriptor, kMemory };
  LineReader() = default;
  void refill();
  std::string_view nextLineTheLongWay();
  size_t readSome(char* into, size_t room);
  std::string_view longLine();
  std::string_view limited(std::string_view line, const char* lineEnd);
  void skipRestOfLine();

  Source source_ = Source::kMemory;
  int fd_ = -1;
  bool ownsFd_ = false;
  std::string name_;
  std::vector<char> buffer_;
  std::string spill_;
  bool spilled_ = false;
  const char* pos_ = nullptr;
  const char* end_ = nullptr;
  bool eof_ = false;
  int64_t fetched_ = 0;  // bytes taken from the input
  size_t limit_ = 0;     // 0: none
  LongLines longLines_ = LongLines::fail;
  bool skipping_ = false;  // the rest of a truncated line is still to be passed over
};

}  // namespace tf
