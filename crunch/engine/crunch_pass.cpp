#include "crunch/engine/crunch_pass.h"

#include <array>
#include <cstring>

#include "crunch/engine/layout.h"
#include "crunch/engine/page_assembly.h"

namespace tf {
namespace {

// What cleaning makes of each byte: itself, or "*" for 128 and above when
// graphic characters are off.  Bytes below 32 are dropped whatever the table
// holds for them.
constexpr std::array<char, 256> makeCleanTable(bool replaceHigh) {
  std::array<char, 256> table{};
  for (int c = 0; c < 256; ++c) {
    table[c] = static_cast<char>(replaceHigh && c >= 128 ? '*' : c);
  }
  return table;
}

constexpr std::array<char, 256> kKeepHigh = makeCleanTable(false);
constexpr std::array<char, 256> kStarHigh = makeCleanTable(true);

bool hasPrintable(const std::string& line) {
  for (const char ch : line) {
    if (static_cast<unsigned char>(ch) >= 32) return true;
  }
  return false;
}

}  // namespace

void cleanLine(std::string& line, bool replaceHigh) {
  const std::array<char, 256>& table = replaceHigh ? kStarHigh : kKeepHigh;
  char* text = line.data();
  const size_t size = line.size();
  // Every byte is stored and the write position moves on only for bytes
  // that stay, which keeps the loop free of branches.
  size_t kept = 0;
  for (size_t i = 0; i < size; ++i) {
    const auto ch = static_cast<unsigned char>(text[i]);
    text[kept] = table[ch];
    kept += ch >= 32;
  }
  line.resize(kept);
}

CrunchPass::CrunchPass(Settings& settings, LineReader& input, CrunchObserver& observer,
                       LineConverter* converter)
    : settings_(settings), input_(input), observer_(observer), converter_(converter) {}

void CrunchPass::startBlock() {
  linesPerPage_ = crunchLinesPerPage(settings_);
  settings_.linesPerPage = static_cast<int16_t>(linesPerPage_);
  for (int k = 1; k < linesPerPage_; ++k) {
    columns_.leftColumn[k].clear();
    columns_.rightColumn[k].clear();
  }
}

void CrunchPass::fillColumns() {
  observer_.blockStarted();
  if (settings_.configLoadFailed == 1) applyWrapPointTable(settings_);
  wrapPoint_ = crunchWrapPoint(settings_);
  // startBlock may not have run (a caller driving the pass itself); L must
  // still stay inside the buffers.
  linesPerPage_ = crunchLinesPerPage(settings_);
  blankRun_ = 0;
  if (!fillColumn(columns_.leftColumn, true)) return;
  blankRun_ = 0;
  if (settings_.columnsFlag != kTwoColumns) return;
  fillColumn(columns_.rightColumn, false);
}

void CrunchPass::clean(std::string& line, bool leftColumn) {
  // The laser printer has no graphic characters: from the first printable
  // character the left column meets, graphics are off for good.  Bytes
  // before it are control characters, which cleaning drops anyway, so the
  // whole line is cleaned with graphics off.
  if (leftColumn && settings_.printerType.laserFlag == kYes &&
      settings_.graphicsFlag != kFlagOff && hasPrintable(line)) {
    settings_.graphicsFlag = kFlagOff;
  }
  cleanLine(line, settings_.graphicsFlag == kFlagOff);
}

bool CrunchPass::fillColumn(ColumnBuffer& column, bool leftColumn) {
  CrunchStats& stats = settings_.crunchStats;
  const size_t wrapPoint = static_cast<size_t>(wrapPoint_);
  int s = 1;
  while (s < linesPerPage_) {
    std::string& slot = column[s];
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
      input_.readLine(line_);
      if (converter_ != nullptr) converter_->convert(line_);
      clean(line_, leftColumn);
      if (line_.size() > wrapPoint) {
        cutting_ = true;
        firstCut_ = true;
        carried_ = false;
        restPos_ = 0;
        nextPiece(slot);
        lineEnds = false;  // a line longer than W always leaves a rest
      } else {
        slot.assign(line_);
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
      if (slot.size() > 1) blankRun_ = 0;
    }
    ++s;
  }
  // Pieces left over go to the top of the next column.
  if (cutting_) carried_ = true;
  return true;
}

void CrunchPass::nextPiece(std::string& slot) {
  const char* rest = line_.data() + restPos_;
  const size_t restSize = line_.size() - restPos_;
  const size_t wrapPoint = static_cast<size_t>(wrapPoint_);
  if (restSize <= wrapPoint) {
    slot.assign(rest, restSize);
    cutting_ = false;
    restPos_ = 0;
    return;
  }
  // The first cut of a line counts 1; every later cut of a rest still
  // longer than W counts 2 (the rest stored, then wrapped again), so k
  // pieces add 2k - 3.
  settings_.crunchStats.wrapCount += firstCut_ ? 1 : 2;
  firstCut_ = false;
  // Break after the last space in the first W characters; without one,
  // break hard after exactly W characters, so every piece takes at least
  // one character and no text is lost.
  const void* space = ::memrchr(rest, ' ', wrapPoint);
  const size_t cut = space != nullptr ? static_cast<size_t>(static_cast<const char*>(space) - rest) + 1
                                      : wrapPoint;
  slot.assign(rest, cut);
  restPos_ += cut;
}

void runCrunch(Settings& settings, LineReader& input, CrunchWriter& output,
               CrunchObserver& observer, LineConverter* converter) {
  settings.crunchStats = CrunchStats{};
  CrunchPass pass(settings, input, observer, converter);
  do {
    pass.startBlock();
    pass.fillColumns();
    writeBlock(settings, pass.columns(), output, observer);
  } while (pass.moreToCrunch());
  output.flush();
}

}  // namespace tf
