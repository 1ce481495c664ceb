#include "crunch/engine/crunch_pass.h"

#include <array>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

bool hasPrintable(std::string_view text) {
  for (const char ch : text) {
    if (static_cast<unsigned char>(ch) >= 32) return true;
  }
  return false;
}

// Cleans size bytes from text into out, which may be text itself; returns
// how many stay.  Sixteen bytes at a time (eight without SSE2) are copied as
// they are when none of them is below 32 (nor 128 or above, when those
// become "*"); only a block holding such a byte goes byte by byte.  Prose
// has a tab now and then and nothing else to clean, so nearly every block
// takes the fast way.
size_t cleanBytes(char* out, const char* text, size_t size, bool replaceHigh) {
  const std::array<char, 256>& table = replaceHigh ? kStarHigh : kKeepHigh;
  size_t kept = 0;
  size_t i = 0;
  // Every byte is stored and the write position moves on only for bytes
  // that stay, which keeps the byte loop free of branches.
  auto bytes = [&](size_t end) {
    for (; i < end; ++i) {
      const auto ch = static_cast<unsigned char>(text[i]);
      out[kept] = table[ch];
      kept += ch >= 32;
    }
  };
#if defined(__SSE2__)
  const __m128i below32 = _mm_set1_epi8(31);
  while (i + 16 <= size) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
    // Signed, bytes of 128 and above are negative and so below 32 as well;
    // unsigned, min(byte, 31) == byte holds for bytes below 32 only.
    const __m128i special = replaceHigh ? _mm_cmplt_epi8(block, _mm_set1_epi8(32))
                                        : _mm_cmpeq_epi8(_mm_min_epu8(block, below32), block);
    const int mask = _mm_movemask_epi8(special);
    // The bytes before the first one to clean go out with the whole block
    // (out has room for it: kept + 16 <= i + 16 <= size).  Cleaning in place,
    // that store may overwrite the rest of the block in text, so the rest is
    // taken from a copy.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + kept), block);
    if (mask == 0) {
      kept += 16;
      i += 16;
    } else if (out != text) {
      const size_t end = i + 16;
      const auto first = static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
      kept += first;
      i += first;
      bytes(end);
    } else {
      alignas(16) unsigned char copy[16];
      _mm_store_si128(reinterpret_cast<__m128i*>(copy), block);
      const auto first = static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
      kept += first;
      for (size_t j = first; j < 16; ++j) {
        out[kept] = table[copy[j]];
        kept += copy[j] >= 32;
      }
      i += 16;
    }
  }
  // The last bytes of a line of 16 or more: when nothing was dropped so far,
  // the last 16 bytes are one more block, overlapping bytes already done.
  if (i < size && size >= 16 && kept == i) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + size - 16));
    const __m128i special = replaceHigh ? _mm_cmplt_epi8(block, _mm_set1_epi8(32))
                                        : _mm_cmpeq_epi8(_mm_min_epu8(block, below32), block);
    if (_mm_movemask_epi8(special) == 0) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + size - 16), block);
      return size;
    }
  }
#endif
  constexpr uint64_t kOnes = 0x0101010101010101ULL;
  constexpr uint64_t kHighBits = 0x8080808080808080ULL;
  const uint64_t highMask = replaceHigh ? kHighBits : 0;
  while (i < size) {
    // The last bytes of a line fill a word padded with spaces, which need
    // no cleaning.
    const size_t count = size - i < 8 ? size - i : 8;
    uint64_t word = kOnes * ' ';
    std::memcpy(&word, text + i, count);
    // A byte below 32 leaves its high bit set in (word - 32 per byte) & ~word.
    const uint64_t special = ((word - kOnes * 32) & ~word & kHighBits) | (word & highMask);
    if (special == 0) {
      std::memmove(out + kept, text + i, count);
      kept += count;
      i += count;
    } else {
      bytes(i + count);
    }
  }
  return kept;
}

}  // namespace

void cleanLine(std::string& line, bool replaceHigh) {
  line.resize(cleanBytes(line.data(), line.data(), line.size(), replaceHigh));
}

CrunchPass::CrunchPass(const CrunchLayout& layout, CrunchResult& result, LineReader& input,
                       CrunchObserver& observer, LineConverter* converter)
    : result_(result),
      input_(input),
      observer_(observer),
      converter_(converter),
      wrapPoint_(layout.boundedWrapPoint()),
      linesPerPage_(layout.boundedLinesPerPage()),
      twoColumns_(layout.twoColumns),
      laser_(layout.laser),
      replaceHigh_(!layout.graphics) {
  result_.linesPerPage = linesPerPage_;
}

void CrunchPass::startBlock() {
  for (int k = 1; k < linesPerPage_; ++k) {
    columns_.leftColumn[k].clear();
    columns_.rightColumn[k].clear();
  }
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

bool CrunchPass::readInto(ColumnSlot& slot, bool leftColumn) {
  const size_t wrapPoint = static_cast<size_t>(wrapPoint_);
  std::string_view text = input_.nextLine();
  if (converter_ != nullptr && converter_->changes(text)) {
    converted_.assign(text.data(), text.size());
    converter_->convert(converted_);
    text = converted_;
  }
  if (leftColumn) applyLaserRule(text);
  // Cleaning never lengthens a line: one not longer than the wrap point goes
  // straight into its slot.
  if (text.size() <= wrapPoint) {
    slot.setSize(cleanBytes(slot.buffer(), text.data(), text.size(), replaceHigh_));
    return false;
  }
  // line_ keeps kCopySlack bytes after the longest line it held, for the
  // copies of its pieces.
  if (converter_ == nullptr && input_.lastLineSpilled()) {
    // A line longer than half the read buffer: take the reader's copy and
    // clean it in place.
    const size_t size = text.size();
    input_.swapSpill(line_);
    line_.resize(size + kCopySlack);
    lineSize_ = cleanBytes(line_.data(), line_.data(), size, replaceHigh_);
  } else {
    if (line_.size() < text.size() + kCopySlack) line_.resize(text.size() + kCopySlack);
    lineSize_ = cleanBytes(line_.data(), text.data(), text.size(), replaceHigh_);
  }
  if (lineSize_ > wrapPoint) return true;
  slot.assignFromPadded(line_.data(), lineSize_);
  return false;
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
      if (slot.size() > 1) blankRun_ = 0;
    }
    ++s;
  }
  // Pieces left over go to the top of the next column.
  if (cutting_) carried_ = true;
  return true;
}

void CrunchPass::nextPiece(ColumnSlot& slot) {
  const char* rest = line_.data() + restPos_;
  const size_t restSize = lineSize_ - restPos_;
  const size_t wrapPoint = static_cast<size_t>(wrapPoint_);
  if (restSize <= wrapPoint) {
    slot.assignFromPadded(rest, restSize);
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
  const void* space = ::memrchr(rest, ' ', wrapPoint);
  const size_t cut = space != nullptr ? static_cast<size_t>(static_cast<const char*>(space) - rest) + 1
                                      : wrapPoint;
  slot.assignFromPadded(rest, cut);
  restPos_ += cut;
}

void runCrunch(const CrunchLayout& layout, CrunchResult& result, LineReader& input, CrunchWriter& output,
               CrunchObserver& observer, LineConverter* converter) {
  result = CrunchResult{};
  CrunchPass pass(layout, result, input, observer, converter);
  do {
    pass.startBlock();
    pass.fillColumns();
    writeBlock(layout, pass.columns(), result.stats, output, observer);
  } while (pass.moreToCrunch());
  output.flush();
}

}  // namespace tf
