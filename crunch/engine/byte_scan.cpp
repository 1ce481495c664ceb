#include "crunch/engine/byte_scan.h"

#include <array>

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

}  // namespace

void cleanLine(std::string& line, bool replaceHigh) {
  line.resize(cleanInPlace(line.data(), line.size(), replaceHigh ? HighBytes::star : HighBytes::keep));
}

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
#if defined(TF_CRUNCH_SSE2)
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

// Sixteen bytes at a time (eight in the plain form) are moved as they are
// when none of them needs cleaning; a block holding such a byte goes byte by
// byte.
size_t cleanInPlace(char* text, size_t size, HighBytes high) {
  size_t kept = 0;
  size_t i = 0;
#if defined(TF_CRUNCH_SSE2)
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

}  // namespace tf
