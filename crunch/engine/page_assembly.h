// Page assembly: one mini-page block of the crunched file from the filled
// column buffers (header, joined lines, separator, two empty lines), written
// through a buffered writer that ends every line with CR LF.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "core/line_reader.h"
#include "core/settings.h"  // CrunchStats
#include "crunch/engine/crunch_layout.h"
#include "crunch/engine/crunch_pass.h"

namespace tf {

// Output of the crunched file, gathered in a large buffer and written in one
// call per flush.  A file or descriptor is written by a thread of its own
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

  int fd_ = -1;
  bool ownsFd_ = false;
  std::string* memory_ = nullptr;
  std::string name_;
  std::unique_ptr<char[]> buffer_;
  size_t capacity_ = 0;
  size_t used_ = 0;
  std::unique_ptr<Background> background_;  // started at the first hand-over
};

// The separator line under every block, by printer type and margin: 136
// dashes (16 spaces and 120 with the margin on) for types 1 and 5, 120 (16 +
// 100) for the narrow types 2 and 3, 179 (24 + 160) for the laser printer.
std::string separatorLine(const CrunchLayout& layout);

// How the lines of a block are joined.
struct RowShape {
  bool twoColumns;
  int linesPerPage;
  size_t wrapPoint;
  size_t margin;       // textMargin with the left margin on, else 0
  size_t longestLine;  // with everything its copies write past its end
};

// Writes the blocks of one crunch: what every block shares (how its lines
// are joined, the document's name for the headers, the separator) is worked
// out once.
class BlockWriter {
 public:
  using JoinRows = void (*)(const ColumnBuffers& columns, const RowShape& shape, CrunchWriter& output);

  explicit BlockWriter(const CrunchLayout& layout);

  // Writes one block of linesPerPage + 4 lines and advances the page
  // numbers; first tells the observer, which sends the printer set-up
  // strings.
  void write(const ColumnBuffers& columns, CrunchStats& stats, CrunchWriter& output,
             CrunchObserver& observer);

 private:
  void writeHeader(CrunchStats& stats, CrunchWriter& output);

  const bool twoColumns_;
  const int linesPerPage_;
  const size_t wrapPoint_;
  const size_t margin_;       // textMargin with the left margin on, else 0
  const size_t textBlocks_;   // the blocks that copy any column line
  const size_t padBlocks_;    // the blocks of spaces that pad any left text
  const size_t longestLine_;  // with everything its copies write past its end
  const std::string indent_;  // of the header
  std::string name_;          // in the headers: code page 437, upper case
  size_t gap_ = 0;            // between the halves of a two-column header
  const std::string separator_;
  const RowShape shape_;
  const JoinRows joinRows_;  // with the block copies of the wrap point
  std::string header_;
};

// Writes one block as BlockWriter does, for a crunch of a single block.
void writeBlock(const CrunchLayout& layout, const ColumnBuffers& columns, CrunchStats& stats,
                CrunchWriter& output, CrunchObserver& observer);

}  // namespace tf
