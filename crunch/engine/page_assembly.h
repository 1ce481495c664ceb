// Page assembly: one mini-page block of the crunched file from the filled
// column buffers (header, joined lines, separator, two empty lines), written
// through the crunched file's writer, which ends every line with CR LF.
#pragma once

#include <string>

#include "core/crunch_stats.h"
#include "crunch/engine/crunch_layout.h"
#include "crunch/engine/crunch_pass.h"
#include "crunch/engine/crunch_writer.h"

namespace tf {

// The separator line under every block, by printer type and margin: 136
// dashes (16 spaces and 120 with the margin on) for types 1 and 5, 120 (16 +
// 100) for the narrow types 2 and 3, 179 (24 + 160) for the laser printer.
std::string separatorLine(const CrunchLayout& layout);

// How the lines of a block are joined.
struct RowShape {
  bool twoColumns;
  int linesPerPage;
  size_t wrapPoint;
  size_t margin;  // textMargin with the left margin on, else 0
  // The longest line of one byte a cell, with everything its copies write
  // past its end.
  size_t longestLine;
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
  std::string name_;          // in the headers, upper case, in the crunched file's character set
  size_t gap_ = 0;            // between the halves of a two-column header
  const std::string separator_;
  const RowShape shape_;
  const JoinRows joinRows_;  // with the block copies of the wrap point
  std::string header_;
};

}  // namespace tf
