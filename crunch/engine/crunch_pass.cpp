#include "crunch/engine/crunch_pass.h"

#include <algorithm>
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

constexpr size_t kStopped = SIZE_MAX;

bool hasPrintable(std::string_view text) {
  for (const char ch : text) {
    if (static_cast<unsigned char>(ch) >= 32) return true;
  }
  return false;
}

// The cleaning rule for one byte at a time, from text into out: every byte
// is stored and the write position moves on only for bytes that stay, which
// keeps the loop free of branches but one, taken only when stopping.  Adds
// to kept; false when it stopped.
bool cleanEachByte(char* out, size_t& kept, const unsigned char* text, size_t count, HighBytes high) {
  const std::array<char, 256>& table = high == HighBytes::star ? kStarHigh : kKeepHigh;
  for (size_t j = 0; j < count; ++j) {
    const unsigned char ch = text[j];
    if (high == HighBytes::stop && ch >= 128) return false;
    out[kept] = table[ch];
    kept += ch >= 32;
  }
  return true;
}

#if defined(__SSE2__)
// A bit for each byte of block that cleaning must look at: those below 32,
// and those of 128 and above unless they stay.
inline unsigned specialBytes(__m128i block, HighBytes high) {
  // Signed, bytes of 128 and above are negative and so below 32 as well;
  // unsigned, min(byte, 31) == byte holds for bytes below 32 only.
  const __m128i special = high == HighBytes::keep
                              ? _mm_cmpeq_epi8(_mm_min_epu8(block, _mm_set1_epi8(31)), block)
                              : _mm_cmplt_epi8(block, _mm_set1_epi8(32));
  return static_cast<unsigned>(_mm_movemask_epi8(special));
}
#endif

// Cleans size bytes from text into out (at least size bytes, apart from
// text); returns how many stay.  Bytes of 128 and above stay, become "*", or
// (stop) end the cleaning at once with kStopped, for a line that must be
// converted first.
//
// Sixteen bytes at a time are stored as they are, and the positions move on
// by sixteen when none of them needs cleaning; else they move to the first
// byte that does, which is dropped or replaced, and the next sixteen are
// taken from just after it.  So each byte to clean costs one more turn, and
// bytes go one by one only in lines shorter than sixteen and at the end of a
// line whose last bytes need cleaning.  Prose has a tab now and then and
// nothing else to clean.
size_t cleanCopy(char* out, const char* text, size_t size, HighBytes high) {
  size_t kept = 0;
  size_t i = 0;
#if defined(__SSE2__)
  while (i + 16 <= size) {
    // out has room for the whole block: kept + 16 <= i + 16 <= size.
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + kept), block);
    const unsigned mask = specialBytes(block, high);
    if (mask == 0) {
      kept += 16;
      i += 16;
      continue;
    }
    const auto first = static_cast<size_t>(__builtin_ctz(mask));
    kept += first;
    i += first;
    // A byte below 32 is dropped; one of 128 or more is here only when it
    // does not stay as it is.
    if (static_cast<unsigned char>(text[i]) >= 128) {
      if (high == HighBytes::stop) return kStopped;
      out[kept++] = '*';
    }
    ++i;
  }
  const size_t rest = size - i;
  if (rest == 0) return kept;
  if (size >= 16 && kept >= 16) {
    // The last bytes are the end of the line's last sixteen: stored so that
    // they land at kept, and the sixteen bytes before kept, which that store
    // overwrites, put back.
    const __m128i last = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + size - 16));
    if ((specialBytes(last, high) >> (16 - rest)) == 0) {
      const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out + kept - 16));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + kept + rest - 16), last);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + kept - 16), before);
      return kept + rest;
    }
  }
#endif
  if (!cleanEachByte(out, kept, reinterpret_cast<const unsigned char*>(text) + i, size - i, high))
    return kStopped;
  return kept;
}

// What cleanLineFrom gives when the line must go the long way: its end is
// not among the bytes it may look at, or (stop) it holds a byte of 128 or
// more.
constexpr size_t kLongWay = SIZE_MAX - 1;

// Finds the end of the line that starts at text and cleans it into out on
// the same pass, as cleanCopy would clean it: the bytes before its LF, the
// LF itself being a byte below 32 that the search stops at anyway.  A CR of
// a CR LF, or a lone CR, is dropped as cleaning drops it.  Looks at no byte
// at or after end (out has room for end - text + 16 bytes); next is set to
// the byte after the LF.
inline size_t cleanLineFrom(char* out, const char* text, const char* end, HighBytes high, const char*& next) {
#if defined(__SSE2__)
  size_t kept = 0;
  const char* at = text;
  while (end - at >= 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + kept), block);
    const unsigned mask = specialBytes(block, high);
    if (mask == 0) {
      kept += 16;
      at += 16;
      continue;
    }
    const auto first = static_cast<size_t>(__builtin_ctz(mask));
    kept += first;
    at += first;
    const auto ch = static_cast<unsigned char>(*at);
    if (ch == '\n') {
      next = at + 1;
      return kept;
    }
    if (ch >= 128) {
      if (high == HighBytes::stop) return kLongWay;
      out[kept++] = '*';
    }
    ++at;
  }
#else
  (void)out, (void)text, (void)end, (void)high, (void)next;
#endif
  return kLongWay;
}

// Finds the LF that ends the line at text when no byte before it needs
// cleaning, looking at no byte at or after end: the LF, or nullptr when a
// byte needs cleaning (dirty is set to it) or no LF came before end.
[[gnu::always_inline]] inline const char* cleanLineEnd(const char* text, const char* end, HighBytes high,
                                                       const char*& dirty) {
#if defined(__SSE2__)
  for (const char* at = text; end - at >= 16; at += 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const unsigned mask = specialBytes(block, high);
    if (mask == 0) continue;
    // Whether the first byte to look at is the LF, from the block as
    // loaded: a load of the byte could wait on stores to other places.
    const unsigned lf = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, _mm_set1_epi8('\n'))));
    const auto first = static_cast<unsigned>(__builtin_ctz(mask));
    if ((lf >> first) & 1) return at + first;
    dirty = at + first;
    return nullptr;
  }
#else
  (void)text, (void)end, (void)high, (void)dirty;
#endif
  return nullptr;
}

// Cleans size bytes of text in place (bytes of 128 and above stay or become
// "*"); returns how many stay.  Sixteen bytes at a time (eight without SSE2)
// are moved as they are when none of them needs cleaning; a block holding
// such a byte goes byte by byte.
size_t cleanInPlace(char* text, size_t size, HighBytes high) {
  size_t kept = 0;
  size_t i = 0;
#if defined(__SSE2__)
  while (i + 16 <= size) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
    const unsigned mask = specialBytes(block, high);
    // The bytes before the first one to clean go out with the whole block;
    // that store may overwrite the rest of the block, so the rest is taken
    // from a copy.
    alignas(16) unsigned char copy[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(copy), block);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(text + kept), block);
    if (mask == 0) {
      kept += 16;
    } else {
      const auto first = static_cast<size_t>(__builtin_ctz(mask));
      kept += first;
      cleanEachByte(text, kept, copy + first, 16 - first, high);
    }
    i += 16;
  }
#endif
  constexpr uint64_t kOnes = 0x0101010101010101ULL;
  constexpr uint64_t kHighBits = 0x8080808080808080ULL;
  const uint64_t highMask = high == HighBytes::keep ? 0 : kHighBits;
  while (i < size) {
    // The last bytes of a line fill a word padded with spaces, which need
    // no cleaning.
    const size_t count = size - i < 8 ? size - i : 8;
    uint64_t word = kOnes * ' ';
    std::memcpy(&word, text + i, count);
    // A byte below 32 leaves its high bit set in (word - 32 per byte) & ~word.
    const uint64_t special = ((word - kOnes * 32) & ~word & kHighBits) | (word & highMask);
    unsigned char bytes[8];
    std::memcpy(bytes, &word, 8);
    if (special == 0) {
      std::memmove(text + kept, bytes, count);
      kept += count;
    } else {
      cleanEachByte(text, kept, bytes, count, high);
    }
    i += count;
  }
  return kept;
}

// The position after the last space among the first size bytes of text, or
// 0 when there is none; text has 16 readable bytes from its start.
[[gnu::always_inline]] inline size_t afterLastSpace(const char* text, size_t size) {
#if defined(__SSE2__)
  const __m128i spaces = _mm_set1_epi8(' ');
  size_t end = size;
  for (; end >= 16; end -= 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + end - 16));
    const auto mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, spaces)));
    if (mask != 0) return end - 16 + static_cast<size_t>(32 - __builtin_clz(mask));
  }
  if (end == 0) return 0;
  const __m128i head = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text));
  const auto mask =
      static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(head, spaces))) & ((1u << end) - 1);
  return mask != 0 ? static_cast<size_t>(32 - __builtin_clz(mask)) : 0;
#else
  const void* space = ::memrchr(text, ' ', size);
  return space != nullptr ? static_cast<size_t>(static_cast<const char*>(space) - text) + 1 : 0;
#endif
}

}  // namespace

void cleanLine(std::string& line, bool replaceHigh) {
  line.resize(cleanInPlace(line.data(), line.size(), replaceHigh ? HighBytes::star : HighBytes::keep));
}

CrunchPass::CrunchPass(const CrunchLayout& layout, CrunchResult& result, LineReader& input,
                       CrunchObserver& observer, LineConverter* converter)
    : result_(result),
      input_(input),
      observer_(observer),
      converter_(converter),
      highOnlyConverter_(converter != nullptr && converter->changesOnlyHighBytes()),
      wrapPoint_(layout.boundedWrapPoint()),
      linesPerPage_(layout.boundedLinesPerPage()),
      twoColumns_(layout.twoColumns),
      laser_(layout.laser),
      replaceHigh_(!layout.graphics),
      pieceBlocks_(copyBlocksFor(static_cast<size_t>(wrapPoint_))),
      fastLines_(converter == nullptr || highOnlyConverter_),
      line_(kShortLine + kLineSlack, '\0') {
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

std::string_view CrunchPass::converted(std::string_view text) {
  if (converter_ == nullptr || !converter_->changes(text)) return text;
  converted_.assign(text.data(), text.size());
  converter_->convert(converted_);
  return converted_;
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

// A converter that changes only lines with bytes of 128 or more is not
// asked about every line: cleaning stops at such a byte, and only then is
// the line converted and cleaned again.  Cleaning also stops there while
// the laser rule may still turn graphics off, which must happen before
// those bytes are cleaned.
HighBytes CrunchPass::highBytes() const {
  const bool stopAtHigh = highOnlyConverter_ || (laser_ && !replaceHigh_);
  return stopAtHigh ? HighBytes::stop : replaceHigh_ ? HighBytes::star : HighBytes::keep;
}

[[gnu::always_inline]] inline bool CrunchPass::readInto(ColumnSlot& slot, bool leftColumn) {
  if (!fastLines_) return readIntoTheLongWay(slot, leftColumn, nullptr, nullptr);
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
  if (fastLines_) {
    // A line to clean is cleaned into line_ on the same pass that finds its
    // end; the rest (long lines, a line the buffer ends in, one to convert)
    // go the long way below.
    const std::string_view buffered = input_.buffered();
    const char* text = buffered.data();
    const char* end = text + std::min(buffered.size(), kShortLine);
    const char* next = nullptr;
    const size_t size =
        lf == nullptr && dirty == nullptr ? kLongWay : cleanLineFrom(line_.data(), text, end, high, next);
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
  std::string_view text = input_.nextLine();
  if (!highOnlyConverter_) text = converted(text);
  const bool inPlace = converter_ == nullptr && !stopAtHigh && input_.lastLineSpilled();
  size_t size = cleanInto(text, slot, inPlace, high);
  if (size == kStopped) {
    if (highOnlyConverter_) text = converted(text);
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

[[gnu::always_inline]] inline void CrunchPass::nextPiece(ColumnSlot& slot) {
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
               CrunchObserver& observer, LineConverter* converter) {
  result = CrunchResult{};
  CrunchPass pass(layout, result, input, observer, converter);
  BlockWriter blocks(layout);
  do {
    pass.startBlock();
    pass.fillColumns();
    blocks.write(pass.columns(), result.stats, output, observer);
  } while (pass.moreToCrunch());
  output.flush();
}

}  // namespace tf
