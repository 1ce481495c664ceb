// The byte scanning of the crunch: finding the end of a line, cleaning its
// bytes (those below 32 dropped, those of 128 and above kept, made "*" or
// stopped at), finding the last space a piece may end after, and copying
// text in blocks of 16 bytes.  Each goes sixteen bytes at a time with SSE2,
// which every x86-64 processor has; the plain forms are for processors
// without it, and TF_SCALAR_CRUNCH (the CMake option of that name) builds
// them on any processor, so that their tests run there too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#if defined(__SSE2__) && !defined(TF_SCALAR_CRUNCH)
#define TF_CRUNCH_SSE2 1
#include <emmintrin.h>
#endif

namespace tf {

// Whether the scans below go in blocks of 16 bytes.  The plain forms of
// cleanLineFrom and cleanLineEnd always give up, so every line goes the
// long way.
#if defined(TF_CRUNCH_SSE2)
inline constexpr bool kScansInBlocks = true;
#else
inline constexpr bool kScansInBlocks = false;
#endif

// Copies size bytes in blocks of 16, so short copies need no call: reads
// and writes up to kCopySlack bytes past the end, which both sides must have.
inline constexpr size_t kCopySlack = 15;
inline void copyWithSlack(char* out, const char* in, size_t size) {
  for (size_t i = 0; i < size; i += 16) std::memcpy(out + i, in + i, 16);
}
// The blocks that copy any text of up to size bytes.
constexpr size_t copyBlocksFor(size_t size) { return (size + 15) / 16; }

// Copies n blocks of 16 bytes: all are loaded before any is stored, so no
// load waits on a store of the same copy (nor seems to, where the two
// addresses only look alike to the processor).
template <size_t n>
[[gnu::always_inline]] inline void copyBlocksOf(char* out, const char* in) {
#if defined(TF_CRUNCH_SSE2)
  __m128i blocks[n];
#pragma GCC unroll 17
  for (size_t i = 0; i < n; ++i) blocks[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 16 * i));
#pragma GCC unroll 17
  for (size_t i = 0; i < n; ++i) _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16 * i), blocks[i]);
#else
  char blocks[16 * n];
  std::memcpy(blocks, in, sizeof blocks);
  std::memcpy(out, blocks, sizeof blocks);
#endif
}

// Copies blocks of 16 bytes.  Texts of up to some length copied with the
// same number of blocks each time take the same jump into a row of copies,
// always foreseen, where copies of their own lengths would keep the
// processor guessing (and a loop would be made a call of memcpy).
[[gnu::always_inline]] inline void copyBlocks(char* out, const char* in, size_t blocks) {
  switch (blocks) {
    case 0: return;
    case 1: return copyBlocksOf<1>(out, in);
    case 2: return copyBlocksOf<2>(out, in);
    case 3: return copyBlocksOf<3>(out, in);
    case 4: return copyBlocksOf<4>(out, in);
    case 5: return copyBlocksOf<5>(out, in);
    case 6: return copyBlocksOf<6>(out, in);
    case 7: return copyBlocksOf<7>(out, in);
    case 8: return copyBlocksOf<8>(out, in);
    case 9: return copyBlocksOf<9>(out, in);
    case 10: return copyBlocksOf<10>(out, in);
    case 11: return copyBlocksOf<11>(out, in);
    case 12: return copyBlocksOf<12>(out, in);
    case 13: return copyBlocksOf<13>(out, in);
    case 14: return copyBlocksOf<14>(out, in);
    case 15: return copyBlocksOf<15>(out, in);
    case 16: return copyBlocksOf<16>(out, in);
    case 17: return copyBlocksOf<17>(out, in);
    default: std::memcpy(out, in, 16 * blocks);
  }
}

// What cleaning does with a byte of 128 or more: keeps it, makes it "*", or
// stops, for a line that must be converted or looked at first.
enum class HighBytes { keep, star, stop };

// Drops every character below 32 and, when replaceHigh is set, turns every
// character of 128 or more into "*".  Works in place.
void cleanLine(std::string& line, bool replaceHigh);

// What cleanCopy gives when it stopped at a byte of 128 or more.
inline constexpr size_t kStopped = SIZE_MAX;

// Cleans size bytes from text into out (at least size bytes, apart from
// text); returns how many stay.  Bytes of 128 and above stay, become "*", or
// (stop) end the cleaning at once with kStopped, for a line that must be
// converted first.  Looks at no byte of text past size and writes none of
// out past size.
size_t cleanCopy(char* out, const char* text, size_t size, HighBytes high);

// Cleans size bytes of text in place (bytes of 128 and above stay or become
// "*"; high is never stop); returns how many stay.
size_t cleanInPlace(char* text, size_t size, HighBytes high);

#if defined(TF_CRUNCH_SSE2)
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

// What cleanLineFrom gives when the line must go the long way: its end is
// not among the bytes it may look at, or (stop) it holds a byte of 128 or
// more.
inline constexpr size_t kLongWay = SIZE_MAX - 1;

// Finds the end of the line that starts at text and cleans it into out on
// the same pass, as cleanCopy would clean it: the bytes before its LF, the
// LF itself being a byte below 32 that the search stops at anyway.  A CR of
// a CR LF, or a lone CR, is dropped as cleaning drops it.  Looks at no byte
// at or after end (out has room for end - text + 16 bytes); next is set to
// the byte after the LF.
inline size_t cleanLineFrom(char* out, const char* text, const char* end, HighBytes high, const char*& next) {
#if defined(TF_CRUNCH_SSE2)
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
#if defined(TF_CRUNCH_SSE2)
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

// The position after the last space among the first size bytes of text, or
// 0 when there is none; text has 16 readable bytes from its start.
[[gnu::always_inline]] inline size_t afterLastSpace(const char* text, size_t size) {
#if defined(TF_CRUNCH_SSE2)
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

}  // namespace tf
