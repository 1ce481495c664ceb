#include "crunch/engine/crunch_pass.h"

#include <algorithm>

#include "crunch/engine/crunch_writer.h"
#include "crunch/engine/document_encoding.h"
#include "crunch/engine/page_assembly.h"
#include "crunch/engine/visual_order.h"
#include "platform/cp437.h"

namespace tf {
namespace {

bool hasPrintable(std::string_view text) {
  for (const char ch : text) {
    if (static_cast<unsigned char>(ch) >= 32) return true;
  }
  return false;
}

}  // namespace

bool ColumnSlot::oneWideCharacter() const {
  size_t pos = 0;
  const std::string_view text = view();
  int characters = 0;
  while (pos < text.size()) {
    if (columnCells(nextUtf8Character(text, pos)) > 0) ++characters;
  }
  return characters == 1;
}

CrunchPass::CrunchPass(const CrunchLayout& layout, CrunchResult& result, LineReader& input,
                       CrunchObserver& observer)
    : result_(result),
      input_(input),
      observer_(observer),
      wrapPoint_(layout.boundedWrapPoint()),
      linesPerPage_(layout.boundedLinesPerPage()),
      twoColumns_(layout.twoColumns),
      laser_(layout.graphicsOffAtFirstText()),
      utf8_(layout.encoding == DocumentEncoding::utf8),
      replaceHigh_(!layout.graphics),
      pieceBlocks_(copyBlocksFor(static_cast<size_t>(wrapPoint_))),
      line_(kShortLine + kLineSlack, '\0') {
  result_.linesPerPage = linesPerPage_;
}

void CrunchPass::startBlock() {
  for (int k = 1; k < linesPerPage_; ++k) {
    columns_.leftColumn[k].clear();
    columns_.rightColumn[k].clear();
  }
  columns_.cellsDiffer = false;
}

void CrunchPass::fillColumns() {
  observer_.blockStarted();
  blankRun_ = 0;
  if (!fillColumn(columns_.leftColumn, true)) return;
  blankRun_ = 0;
  if (!twoColumns_) return;
  fillColumn(columns_.rightColumn, false);
}

void CrunchPass::applyLaserRule(std::string_view text) {
  // The laser printer has no graphic characters: from the first printable
  // character the left column meets, graphics are off for good.  Bytes
  // before it are control characters, which cleaning drops anyway, so the
  // whole line is cleaned with graphics off.
  if (laser_ && !replaceHigh_ && hasPrintable(text)) {
    replaceHigh_ = true;
    result_.graphicsTurnedOff = true;
  }
}

size_t CrunchPass::cleanInto(std::string_view text, ColumnSlot& slot, bool inPlace, HighBytes high) {
  if (text.size() <= static_cast<size_t>(wrapPoint_))
    return cleanCopy(slot.buffer(), text.data(), text.size(), high);
  if (inPlace) {
    // A line longer than half the read buffer: take the reader's copy and
    // clean it in place.  Only a cleaning that cannot stop may go in place.
    const size_t size = text.size();
    input_.swapSpill(line_);
    line_.resize(std::max(size, kShortLine) + kLineSlack);
    return cleanInPlace(line_.data(), size, high);
  }
  if (line_.size() < text.size() + kLineSlack) line_.resize(text.size() + kLineSlack);
  return cleanCopy(line_.data(), text.data(), text.size(), high);
}

void CrunchPass::graphicsOffAfterPrintable(bool leftColumn, size_t size) {
  // Cleaning did not stop, so every byte was below 128, and some byte
  // stayed: the line has a printable character.
  if (leftColumn && laser_ && !replaceHigh_ && size > 0) {
    replaceHigh_ = true;
    result_.graphicsTurnedOff = true;
  }
}

// In a UTF-8 document only lines with bytes of 128 or more are taken
// character by character: cleaning stops at such a byte, and only then is
// the line taken again, the slow way.  Cleaning also stops there while the
// laser rule may still turn graphics off, which must happen before those
// bytes are cleaned.
HighBytes CrunchPass::highBytes() const {
  const bool stopAtHigh = utf8_ || (laser_ && !replaceHigh_);
  return stopAtHigh ? HighBytes::stop : replaceHigh_ ? HighBytes::star : HighBytes::keep;
}

[[gnu::always_inline]] inline bool CrunchPass::readInto(ColumnSlot& slot, bool leftColumn) {
  // Most lines have nothing to clean and are found in one pass over the
  // reader's buffer, then cut straight from it: the buffer stays as it is
  // until the next line is read, and has the slack of line_ after the line.
  const std::string_view buffered = input_.buffered();
  const char* text = buffered.data();
  const char* dirty = nullptr;
  const char* lf = cleanLineEnd(text, text + std::min(buffered.size(), kShortLine), highBytes(), dirty);
  if (lf == nullptr || static_cast<size_t>(text + buffered.size() - lf) < kLineSlack)
    return readIntoTheLongWay(slot, leftColumn, lf, dirty);
  input_.skipTo(lf + 1);
  const auto size = static_cast<size_t>(lf - text);
  graphicsOffAfterPrintable(leftColumn, size);
  cutText_ = text;
  lineSize_ = size;
  if (size > static_cast<size_t>(wrapPoint_)) return true;
  slot.assignBlocks(text, size, pieceBlocks_);
  return false;
}

bool CrunchPass::readIntoTheLongWay(ColumnSlot& slot, bool leftColumn, const char* lf, const char* dirty) {
  const size_t wrapPoint = static_cast<size_t>(wrapPoint_);
  const HighBytes high = highBytes();
  const bool stopAtHigh = high == HighBytes::stop;
  if (lf != nullptr || dirty != nullptr) {
    // A line to clean is cleaned into line_ on the same pass that finds its
    // end; the rest (long lines, a line the buffer ends in, one to take
    // character by character) go the long way below.
    const std::string_view buffered = input_.buffered();
    const char* text = buffered.data();
    const char* end = text + std::min(buffered.size(), kShortLine);
    const char* next = nullptr;
    const size_t size = cleanLineFrom(line_.data(), text, end, high, next);
    if (size != kLongWay) {
      input_.skipTo(next);
      graphicsOffAfterPrintable(leftColumn, size);
      cutText_ = line_.data();
      lineSize_ = size;
      if (size > wrapPoint) return true;
      slot.assignBlocks(line_.data(), size, pieceBlocks_);
      return false;
    }
  }
  const std::string_view text = input_.nextLine();
  const bool inPlace = !stopAtHigh && input_.lastLineSpilled();
  size_t size = cleanInto(text, slot, inPlace, high);
  if (size == kStopped) {
    if (utf8_) return readCharacters(text, slot, leftColumn);
    if (leftColumn) applyLaserRule(text);
    size = cleanInto(text, slot, false, replaceHigh_ ? HighBytes::star : HighBytes::keep);
  } else {
    graphicsOffAfterPrintable(leftColumn, size);
  }
  // Cleaning never lengthens a line: one not longer than the wrap point was
  // cleaned straight into its slot.
  if (text.size() <= wrapPoint) {
    slot.setSize(size);
    return false;
  }
  cutText_ = line_.data();
  lineSize_ = size;
  if (lineSize_ > wrapPoint) return true;
  slot.assignBlocks(line_.data(), lineSize_, pieceBlocks_);
  return false;
}

bool CrunchPass::readCharacters(std::string_view text, ColumnSlot& slot, bool leftColumn) {
  // The first line read is the only one that can begin the document.
  cleanUtf8Line(text, result_.stats.linesRead == 1, wide_);
  if (leftColumn && laser_ && !replaceHigh_ && !wide_.empty()) {
    replaceHigh_ = true;
    result_.graphicsTurnedOff = true;
  }
  if (replaceHigh_) starBeyondAscii(wide_);
  if (platform::isAscii(wide_)) {
    // Nothing beyond ASCII is left (graphics are off, or there were only
    // control characters): the line is cut as any other.
    const size_t size = wide_.size();
    if (line_.size() < size + kLineSlack) line_.resize(size + kLineSlack);
    std::memcpy(line_.data(), wide_.data(), size);
    cutText_ = line_.data();
    lineSize_ = size;
    if (size > static_cast<size_t>(wrapPoint_)) return true;
    slot.assignBlocks(line_.data(), size, pieceBlocks_);
    return false;
  }
  cutText_ = wide_.data();
  lineSize_ = wide_.size();
  const Piece whole = cutPiece(wide_, static_cast<size_t>(wrapPoint_), ColumnSlot::kPieceBytes);
  if (whole.last) {
    assignWide(slot, wide_, whole.cells);
    return false;
  }
  wideLine_ = true;
  return true;
}

void CrunchPass::assignWide(ColumnSlot& slot, std::string_view piece, size_t cells) {
  columns_.cellsDiffer = true;
  if (hasRightToLeft(piece)) {
    const std::string visual = visualOrder(piece);
    if (visual.size() <= ColumnSlot::kCapacity) {
      slot.assignText(visual.data(), visual.size(), columnCells(visual));
      return;
    }
  }
  slot.assignText(piece.data(), piece.size(), cells);
}

bool CrunchPass::fillColumn(ColumnBuffer& column, bool leftColumn) {
  CrunchStats& stats = result_.stats;
  int s = 1;
  while (s < linesPerPage_) {
    ColumnSlot& slot = column[s];
    // The blank-line rule and the end of an empty run look at the slot a
    // line ends in: a short line, the last piece of a wrapped one, or any
    // piece carried over from an earlier column.
    bool lineEnds = true;
    if (cutting_) {
      const bool wasCarried = carried_;
      nextPiece(slot);
      lineEnds = wasCarried || !cutting_;
    } else {
      ++stats.linesRead;
      observer_.readAttempt(stats.linesRead);
      if (input_.atEnd()) return false;
      if (readInto(slot, leftColumn)) {
        cutting_ = true;
        firstCut_ = true;
        carried_ = false;
        restPos_ = 0;
        nextPiece(slot);
        lineEnds = false;  // a line longer than the wrap point always leaves a rest
      }
    }
    if (lineEnds) {
      if (slot.empty()) {
        ++blankRun_;
        if (blankRun_ > 1) {
          // The next line goes over this empty slot.
          --s;
          ++stats.blanksRemoved;
        }
        blankRun_ = 1;
      }
      if (slot.holdsMoreThanOneCharacter()) blankRun_ = 0;
    }
    ++s;
  }
  // Pieces left over go to the top of the next column.
  if (cutting_) carried_ = true;
  return true;
}

void CrunchPass::nextWidePiece(ColumnSlot& slot) {
  const std::string_view rest(cutText_ + restPos_, lineSize_ - restPos_);
  const Piece piece = cutPiece(rest, static_cast<size_t>(wrapPoint_), ColumnSlot::kPieceBytes);
  assignWide(slot, rest.substr(0, piece.bytes), piece.cells);
  if (piece.last) {
    cutting_ = false;
    wideLine_ = false;
    restPos_ = 0;
    return;
  }
  // Counted as the pieces of any line are.
  result_.stats.wrapCount += firstCut_ ? 1 : 2;
  firstCut_ = false;
  restPos_ += piece.bytes;
}

[[gnu::always_inline]] inline void CrunchPass::nextPiece(ColumnSlot& slot) {
  if (wideLine_) return nextWidePiece(slot);
  const char* rest = cutText_ + restPos_;
  const size_t restSize = lineSize_ - restPos_;
  const size_t wrapPoint = static_cast<size_t>(wrapPoint_);
  if (restSize <= wrapPoint) {
    slot.assignBlocks(rest, restSize, pieceBlocks_);
    cutting_ = false;
    restPos_ = 0;
    return;
  }
  // The first cut of a line counts 1; every later cut of a rest still
  // longer than the wrap point counts 2 (the rest stored, then wrapped
  // again), so k pieces add 2k - 3.
  result_.stats.wrapCount += firstCut_ ? 1 : 2;
  firstCut_ = false;
  // Break after the last space within the wrap point; without one, break
  // hard after exactly wrapPoint characters, so every piece takes at least
  // one character and no text is lost.
  const size_t afterSpace = afterLastSpace(rest, wrapPoint);
  const size_t cut = afterSpace != 0 ? afterSpace : wrapPoint;
  slot.assignBlocks(rest, cut, pieceBlocks_);
  restPos_ += cut;
}

void runCrunch(const CrunchLayout& layout, CrunchResult& result, LineReader& input, CrunchWriter& output,
               CrunchObserver& observer) {
  result = CrunchResult{};
  CrunchPass pass(layout, result, input, observer);
  BlockWriter blocks(layout);
  do {
    pass.startBlock();
    pass.fillColumns();
    blocks.write(pass.columns(), result.stats, output, observer);
  } while (pass.moreToCrunch());
  output.flush();
}

}  // namespace tf
