// Generated prose for the benchmarks: deterministic documents of a given
// size, with lines of 20 to 120 characters, runs of empty lines, tabs and a
// few lines of 300 characters or more.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace bench {

// splitmix64: small, fast and the same everywhere.
struct Random {
  uint64_t state;
  uint64_t next() {
    uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }
  int below(int n) { return static_cast<int>(next() % static_cast<uint64_t>(n)); }
};

// A table of words, packed as it reads.
// clang-format off
inline const char* const kWords[] = {
    "the", "of", "and", "to", "a", "in", "that", "is", "was", "he", "for", "it", "with", "as",
    "his", "on", "be", "at", "by", "had", "not", "are", "but", "from", "or", "have", "an",
    "they", "which", "one", "you", "were", "her", "all", "she", "there", "would", "their",
    "we", "him", "been", "has", "when", "who", "will", "more", "no", "if", "out", "so",
    "said", "what", "up", "its", "about", "into", "than", "them", "can", "only", "other",
    "new", "some", "could", "time", "these", "two", "may", "then", "do", "first", "any",
    "my", "now", "such", "like", "our", "over", "man", "me", "even", "most", "made",
    "after", "also", "did", "many", "before", "must", "through", "back", "years", "where",
    "much", "your", "way", "well", "down", "should", "because", "each", "just", "those",
    "people", "how", "too", "little", "state", "good", "very", "make", "world", "still",
    "own", "see", "men", "work", "long", "get", "here", "between", "both", "life", "being",
    "under", "never", "day", "same", "another", "know", "while", "last", "might", "us",
    "great", "old", "year", "off", "come", "since", "against", "go", "came", "right",
    "used", "take", "three", "circumstances", "nevertheless", "understanding", "government",
};
// clang-format on
inline constexpr int kWordCount = sizeof(kWords) / sizeof(kWords[0]);

// Prose: lines of 20 to 120 characters, runs of empty lines, tabs, and a few
// lines of 300 or more characters.
inline void generateDocument(const std::string& path, uint64_t bytes, uint64_t seed) {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) {
    std::perror(path.c_str());
    std::exit(1);
  }
  Random random{seed};
  std::string buffer;
  buffer.reserve(1 << 20);
  uint64_t written = 0;
  while (written < bytes) {
    const int pick = random.below(1000);
    if (pick < 30) {
      const int run = 1 + random.below(4);
      for (int i = 0; i < run; ++i) buffer += '\n';
    } else {
      const size_t length = pick < 34 ? 300 + static_cast<size_t>(random.below(500))
                                      : 20 + static_cast<size_t>(random.below(101));
      const size_t start = buffer.size();
      if (random.below(10) == 0) buffer += '\t';
      while (buffer.size() - start < length) {
        buffer += kWords[random.below(kWordCount)];
        const int gap = random.below(50);
        buffer += gap == 0 ? '\t' : gap == 1 ? ',' : ' ';
        if (gap == 1) buffer += ' ';
      }
      buffer.resize(start + length);
      buffer += '\n';
    }
    if (buffer.size() >= (1 << 20) - 2048) {
      std::fwrite(buffer.data(), 1, buffer.size(), out);
      written += buffer.size();
      buffer.clear();
    }
  }
  std::fwrite(buffer.data(), 1, buffer.size(), out);
  std::fclose(out);
}

}  // namespace bench
