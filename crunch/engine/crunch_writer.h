// The writer of the crunched file, to a file or to a text in memory.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "core/line_reader.h"  // FileError

namespace tf {

// Output of the crunched file, gathered in a large buffer and written in one
// call per flush.  A file is written by a thread of its own
// while the next buffer fills: a full buffer is handed over once the one
// before it is written.  Write failures (disk full, /dev/full) throw
// FileError, at the hand-over after the write that met them, or at flush()
// or close(), which wait for every byte to be written.
class CrunchWriter {
 public:
  static constexpr size_t kFlushSize = 1 << 19;
  // Room that room() can always give at once.
  static constexpr size_t kMaxRoom = 64 * 1024;

  // Creates or empties the file.
  explicit CrunchWriter(const std::string& path);
  // Appends to a text in memory.  A pointer, so that a path held in a
  // std::string can never be taken for the target text.
  explicit CrunchWriter(std::string* target);
  CrunchWriter(const CrunchWriter&) = delete;
  CrunchWriter& operator=(const CrunchWriter&) = delete;
  // Writes what is left, without reporting errors; call close() to hear
  // about them.
  ~CrunchWriter();

  void append(std::string_view text);
  // Space for size (at most kMaxRoom) more bytes; commit(end) keeps what was
  // written up to end.
  char* room(size_t size) {
    if (size > capacity_ - used_) handOver();
    return buffer_.get() + used_;
  }
  void commit(const char* end) { used_ = static_cast<size_t>(end - buffer_.get()); }
  size_t pending() const { return used_; }
  // Ends the line with CR LF; hands the buffer over when it is full.
  void endLine() {
    char* out = room(2);
    out[0] = '\r';
    out[1] = '\n';
    used_ += 2;
    if (used_ >= kFlushSize) handOver();
  }
  // Hands the buffer over to be written when it holds kFlushSize bytes or
  // more.
  void handOverWhenFull() {
    if (used_ >= kFlushSize) handOver();
  }
  // Writes everything gathered, and waits until it is written.
  void flush();
  // Flushes and closes a file this writer opened.
  void close();

 private:
  class Background;

  void allocate();
  void handOver();
  void writeOut(const char* data, size_t size);

  int fd_ = -1;  // the file, until close()
  std::string* memory_ = nullptr;
  std::string name_;
  std::unique_ptr<char[]> buffer_;
  size_t capacity_ = 0;
  size_t used_ = 0;
  std::unique_ptr<Background> background_;  // started at the first hand-over
};

}  // namespace tf
