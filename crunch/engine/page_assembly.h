// Page assembly: one mini-page block of the crunched file from the filled
// column buffers (header, joined lines, separator, two empty lines), written
// through a buffered writer that ends every line with CR LF.
#pragma once

#include <string>
#include <string_view>

#include "crunch/engine/crunch_pass.h"
#include "crunch/engine/line_reader.h"
#include "shell/settings/settings.h"

namespace tf {

// Output of the crunched file, gathered in a large buffer and written in one
// call per flush.  Write failures (disk full, /dev/full) throw
// CrunchFileError, at the flush that meets them.
class CrunchWriter {
 public:
  static constexpr size_t kFlushSize = 1 << 20;

  // Creates or empties the file.
  explicit CrunchWriter(const std::string& path);
  // Writes to a descriptor the caller keeps open and closes.
  explicit CrunchWriter(int fd);
  // Appends to a text in memory.  A pointer, so that a path held in a
  // std::string can never be taken for the target text.
  explicit CrunchWriter(std::string* target);
  CrunchWriter(const CrunchWriter&) = delete;
  CrunchWriter& operator=(const CrunchWriter&) = delete;
  // Writes what is left, without reporting errors; call close() to hear
  // about them.
  ~CrunchWriter();

  void append(std::string_view text) { buffer_.append(text); }
  void appendRepeated(char ch, size_t count) { buffer_.append(count, ch); }
  // The text of the line being built, for appending to it in place.
  std::string& pending() { return buffer_; }
  // Ends the line with CR LF; flushes when the buffer is full.
  void endLine() {
    buffer_.append("\r\n", 2);
    if (buffer_.size() >= kFlushSize) flush();
  }
  void flush();
  // Flushes and closes a file this writer opened.
  void close();

 private:
  int fd_ = -1;
  bool ownsFd_ = false;
  std::string* memory_ = nullptr;
  std::string name_;
  std::string buffer_;
};

// The separator line under every block, by printer type and margin: 136
// dashes (16 spaces and 120 with the margin on) for types 1 and 5, 120 (16 +
// 100) for the narrow types 2 and 3, 179 (24 + 160) for the laser printer.
std::string separatorLine(const Settings& settings);

// Appends slot k's finished line: the margin, the left text, and in
// two-column mode the pad up to W + 4, " | " and the right text.
void appendJoinedLine(std::string& out, const Settings& settings, int wrapPoint,
                      std::string_view left, std::string_view right);

// The header line of the next block; advances leftPageNumber (and
// rightPageNumber in two-column mode).
std::string nextHeaderLine(Settings& settings, int wrapPoint);

// Writes one block of linesPerPage + 4 lines; first tells the observer, which
// sends the printer set-up strings.
void writeBlock(Settings& settings, const ColumnBuffers& columns, CrunchWriter& output,
                CrunchObserver& observer);

}  // namespace tf
