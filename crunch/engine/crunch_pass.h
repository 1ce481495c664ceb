// The crunch pass: for every mini-page block it reads the document, cleans
// every line, wraps long lines and drops surplus empty lines into the two
// column buffers, and counts what it did in a CrunchResult.  It runs on a
// CrunchLayout and never sees the settings.  No screen here: what the screen
// shows while crunching hangs on a CrunchObserver.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "core/crunch_stats.h"
#include "core/line_reader.h"
#include "crunch/engine/byte_scan.h"
#include "crunch/engine/crunch_layout.h"

namespace tf {

class CrunchWriter;

// One line of a column, held in place, so filling a column never
// allocates.  A piece takes at most the wrap point (at most 255) in cells
// (a character wider than a wrap point of 1 takes its two), which in bytes
// is one a cell for ASCII and code page 437 text, and up to several times
// that in UTF-8 (four bytes a character, and combining marks of no cells
// at all): a piece of a UTF-8 line is cut when it would overflow
// kPieceBytes, and its visual form (Arabic letters of two bytes become
// presentation forms of three) never takes more than kCapacity.  Beside
// the bytes the slot keeps the cells they take, equal for text of one byte
// a cell.
class ColumnSlot {
 public:
  static constexpr size_t kPieceBytes = 1024;
  static constexpr size_t kCapacity = kPieceBytes * 3 / 2;
  static_assert(kPieceBytes >= 4 * kMaxWrapPoint);

  size_t size() const { return size_; }
  size_t cells() const { return cells_; }
  bool empty() const { return size_ == 0; }
  // Every byte a character of one cell: ASCII, or code page 437.
  bool oneByteACell() const { return size_ == cells_; }
  const char* data() const { return text_; }
  std::string_view view() const { return {text_, size_}; }
  operator std::string_view() const { return view(); }
  std::string str() const { return std::string(view()); }

  // Whether the slot holds more than one character that takes cells (the
  // marks on a character, and other characters of no width, are not
  // counted): a line of one character neither counts as empty nor ends a
  // run of empty lines.
  bool holdsMoreThanOneCharacter() const {
    // No character takes more than two cells, and two cells of one byte
    // each are two characters.
    return cells_ > 2 || (cells_ == 2 && (size_ == 2 || !oneWideCharacter()));
  }

  void clear() { size_ = cells_ = 0; }
  // Text of one byte a cell; size is at most kCapacity.
  void assign(const char* text, size_t size) {
    std::memcpy(text_, text, size);
    size_ = cells_ = static_cast<uint16_t>(size);
  }
  // Text of the given cells; size is at most kCapacity.
  void assignText(const char* text, size_t size, size_t cells) {
    std::memcpy(text_, text, size);
    size_ = static_cast<uint16_t>(size);
    cells_ = static_cast<uint16_t>(cells);
  }
  // The same as assign from a text with kCopySlack readable bytes after its
  // end.
  void assignFromPadded(const char* text, size_t size) {
    copyWithSlack(text_, text, size);
    size_ = cells_ = static_cast<uint16_t>(size);
  }
  // The same copying the given blocks of 16 bytes, which cover size; text
  // has them all readable.
  [[gnu::always_inline]] void assignBlocks(const char* text, size_t size, size_t blocks) {
    copyBlocks(text_, text, blocks);
    size_ = cells_ = static_cast<uint16_t>(size);
  }
  char* buffer() { return text_; }
  // The size of text of one byte a cell written into buffer().
  void setSize(size_t size) { size_ = cells_ = static_cast<uint16_t>(size); }

 private:
  bool oneWideCharacter() const;

  uint16_t size_ = 0;
  uint16_t cells_ = 0;
  // The slack for copyWithSlack, and room for copyBlocksFor(kCapacity) blocks.
  char text_[kCapacity + kCopySlack]{};
  static_assert(16 * copyBlocksFor(kCapacity) <= kCapacity + kCopySlack);
};

// Slots 1 to 100 of a column; slot 0 is never used.  A column fills slots 1
// to linesPerPage - 1.
inline constexpr int kColumnSlots = 101;
using ColumnBuffer = std::array<ColumnSlot, kColumnSlots>;

struct ColumnBuffers {
  ColumnBuffer leftColumn;
  ColumnBuffer rightColumn;
  // Some slot of the block holds text that is not one byte a cell, so its
  // lines are joined counting cells.
  bool cellsDiffer = false;
};

// What the screen around the crunch hears.  Every hook runs in the order the
// crunch takes its steps, so a hook may show a panel, draw the progress line
// or send the printer set-up strings.
struct CrunchObserver {
  virtual ~CrunchObserver() = default;
  // At the start of fillColumns, before anything is read for the block.
  virtual void blockStarted() {}
  // Once per read attempt, after linesRead grew and before the end-of-file
  // test, so the last call shows the attempt that met the end.
  virtual void readAttempt(int64_t /*linesRead*/) {}
  // At the start of every block's writing (BlockWriter::write).
  virtual void beforeBlockWritten() {}
};

// What one crunch did, filled while it runs, so that after a file error it
// holds what was done up to there: the counters of the report, the lines per
// mini-page of its blocks, and whether the laser rule turned graphics off
// (for the rest of the crunch; the settings keep it).
struct CrunchResult {
  CrunchStats stats;
  int linesPerPage = 0;
  bool graphicsTurnedOff = false;
};

// One crunch of one document: the column buffers and the working state kept
// between lines and blocks (blankRun, the line being cut into pieces).  The
// counters go to result as they grow.
class CrunchPass {
 public:
  CrunchPass(const CrunchLayout& layout, CrunchResult& result, LineReader& input, CrunchObserver& observer);

  // Empties slots 1 to linesPerPage - 1 of both columns for the next block.
  void startBlock();

  // Fills the left column and, in two-column mode, the right one.  Stops
  // when a read attempt meets the end of the document.
  void fillColumns();

  // True while pieces of a wrapped line wait for the next column.
  bool carrying() const { return cutting_; }

  // True while another block is needed: the document has bytes left or
  // pieces are carried.
  bool moreToCrunch() { return cutting_ || !input_.atEnd(); }

  const ColumnBuffers& columns() const { return columns_; }

 private:
  // Fills one column; false when the end of the document was met.
  bool fillColumn(ColumnBuffer& column, bool leftColumn);
  // The next piece of the line being cut, into slot.  The last piece clears
  // cutting_.
  void nextPiece(ColumnSlot& slot);
  // The same for a line of characters beyond ASCII (wideLine_), cut by
  // cells; the last piece clears wideLine_ too.
  void nextWidePiece(ColumnSlot& slot);
  // A piece of such a line into slot, in visual order.
  void assignWide(ColumnSlot& slot, std::string_view piece, size_t cells);
  // Reads and cleans the next line into slot; true when it is longer than
  // the wrap point and waits to be cut (see cutText_).
  bool readInto(ColumnSlot& slot, bool leftColumn);
  // The same for a line that is not both clean and whole in the buffer,
  // after readInto found its LF, or the first byte to clean (or neither).
  bool readIntoTheLongWay(ColumnSlot& slot, bool leftColumn, const char* lf, const char* dirty);
  // The same for a line of a UTF-8 document that holds a byte of 128 or
  // more, taken character by character.
  bool readCharacters(std::string_view text, ColumnSlot& slot, bool leftColumn);
  HighBytes highBytes() const;
  // Cleans text into slot when it is not longer than the wrap point, else
  // into line_; in place from the reader's spilled copy when inPlace.  The
  // bytes that stay, or kStopped.
  size_t cleanInto(std::string_view text, ColumnSlot& slot, bool inPlace, HighBytes high);
  void applyLaserRule(std::string_view text);
  // The laser rule for a line cleaned without stopping to size bytes.
  void graphicsOffAfterPrintable(bool leftColumn, size_t size);

  // line_ keeps this many bytes after the longest line it held, for the
  // block copies of its pieces and the search for a space.
  static constexpr size_t kLineSlack = 16 * copyBlocksFor(kMaxWrapPoint) + 16;
  // Lines up to this many bytes are found and cleaned in one pass; line_
  // never holds less.
  static constexpr size_t kShortLine = 4096;

  CrunchResult& result_;
  LineReader& input_;
  CrunchObserver& observer_;
  ColumnBuffers columns_;

  const int wrapPoint_;
  const int linesPerPage_;
  const bool twoColumns_;
  const bool laser_;          // graphics go off at the first printable character
  const bool utf8_;           // lines with bytes of 128 or more are taken as characters
  bool replaceHigh_;          // graphics are off
  const size_t pieceBlocks_;  // the blocks that copy any piece of a line
  int blankRun_ = 0;

  // The cleaned line longer than the wrap point being cut into pieces (its
  // first lineSize_ bytes from cutText_), and the place of its rest.  The
  // line is in line_ (whose text only grows), or in the reader's buffer when
  // it needed no cleaning: no line is read while pieces are left.  Pieces
  // that do not fit in the column are carried by leaving the rest there, so
  // a line of any length is cut in one pass without copies of its rest.
  // A line of characters beyond ASCII is cut from wide_, by cells.
  std::string line_;
  const char* cutText_ = nullptr;
  size_t lineSize_ = 0;
  size_t restPos_ = 0;
  bool cutting_ = false;
  bool firstCut_ = false;
  bool carried_ = false;   // the rest began in an earlier column
  bool wideLine_ = false;  // the line being cut is in wide_
  std::string wide_;
};

// The whole crunch after both files are open: result starts afresh, then
// blocks (startBlock, fillColumns, BlockWriter::write) follow while the
// document has lines or pieces are carried; the output is flushed at the
// end.  File errors throw FileError, with result holding what was done until
// then.
void runCrunch(const CrunchLayout& layout, CrunchResult& result, LineReader& input, CrunchWriter& output,
               CrunchObserver& observer);

}  // namespace tf
