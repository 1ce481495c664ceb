#include "virtual_printer/png_sheet.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "platform/atomic_file.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tf {
namespace {

// Compression for speed: a sheet is mostly paper, which the fastest level
// already packs tightly, and the filters that would pack text better cost
// more time than they save in size.
constexpr int kLevel = 2;
constexpr size_t kChunkSize = 256 * 1024;  // compressed bytes in one IDAT chunk

// A byte with its bits in the other order: PNG puts the first pixel of a
// byte in its highest bit.
constexpr std::array<uint8_t, 256> makeReversed() {
  std::array<uint8_t, 256> table{};
  for (int b = 0; b < 256; ++b) {
    int r = 0;
    for (int bit = 0; bit < 8; ++bit) r |= ((b >> bit) & 1) << (7 - bit);
    table[static_cast<size_t>(b)] = static_cast<uint8_t>(r);
  }
  return table;
}
constexpr std::array<uint8_t, 256> kReversed = makeReversed();

void putBigEndian(uint8_t* at, uint32_t value) {
  at[0] = static_cast<uint8_t>(value >> 24);
  at[1] = static_cast<uint8_t>(value >> 16);
  at[2] = static_cast<uint8_t>(value >> 8);
  at[3] = static_cast<uint8_t>(value);
}

// One row of 0 and 255 as bits, 1 for white.
void packRow(const uint8_t* row, int width, uint8_t* out) {
  int x = 0;
#if defined(__SSE2__)
  for (; x + 16 <= width; x += 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
    const auto bits = static_cast<unsigned>(_mm_movemask_epi8(block));
    *out++ = kReversed[bits & 0xFF];
    *out++ = kReversed[bits >> 8];
  }
#endif
  for (; x < width; x += 8) {
    uint8_t byte = 0;
    for (int bit = 0; bit < 8 && x + bit < width; ++bit)
      byte |= static_cast<uint8_t>((row[x + bit] >> 7) << (7 - bit));
    *out++ = byte;
  }
}

// Deflate's fixed codes, enough to write the rows of paper that skip the
// compressor: literals and runs of one byte, as one block, then an empty
// stored block to end on a whole byte, where the compressor goes on.
class FixedCodeWriter {
 public:
  explicit FixedCodeWriter(std::vector<uint8_t>& out) : out_(out) {}

  void startBlock() { put(0b010, 3); }  // not the last block, fixed codes
  // Bits as they were put, for a row written many times: put once, then
  // replayed by repeat().
  void record() { recording_ = true; }
  void repeat(int times) {
    recording_ = false;
    for (int i = 0; i < times; ++i) {
      for (const auto& [value, bits] : recorded_) put(value, bits);
    }
  }
  // A row's bytes as literals and runs, each byte like the one before it
  // being a copy at distance 1.
  void row(const uint8_t* bytes, size_t size) {
    for (size_t i = 0; i < size;) {
      size_t j = i + 1;
      while (j < size && bytes[j] == bytes[i]) ++j;
      literal(bytes[i]);
      size_t run = j - i - 1;
      for (; run >= 3; run -= std::min<size_t>(run, 258)) copy(std::min<size_t>(run, 258));
      for (; run > 0; --run) literal(bytes[i]);
      i = j;
    }
  }
  // The end of the block, and an empty stored block that ends on a whole
  // byte.
  void endBlock() {
    code(0, 7);
    put(0, 3);
    if (count_ > 0) put(0, 8 - count_);
    for (const uint8_t b : {0x00, 0x00, 0xFF, 0xFF}) out_.push_back(b);
  }

 private:
  // Bits go into bytes from the lowest up.
  void put(uint32_t value, int bits) {
    if (recording_) recorded_.emplace_back(value, bits);
    bits_ |= static_cast<uint64_t>(value) << count_;
    count_ += bits;
    while (count_ >= 8) {
      out_.push_back(static_cast<uint8_t>(bits_));
      bits_ >>= 8;
      count_ -= 8;
    }
  }
  // A code goes from its highest bit.
  void code(uint32_t value, int bits) {
    uint32_t reversed = 0;
    for (int i = 0; i < bits; ++i) reversed |= ((value >> i) & 1) << (bits - 1 - i);
    put(reversed, bits);
  }
  void literal(uint8_t byte) {
    if (byte < 144) {
      code(0x30 + byte, 8);
    } else {
      code(0x190 + byte - 144u, 9);
    }
  }
  // A copy of length (3 to 258) bytes from distance 1.
  void copy(size_t length) {
    static constexpr uint16_t kBase[] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                         31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
    int index = 28;
    while (kBase[index] > length) --index;
    const int extra = index < 8 || index == 28 ? 0 : (index - 4) / 4;
    const uint32_t symbol = 257 + static_cast<uint32_t>(index);
    if (symbol < 280) {
      code(symbol - 256, 7);
    } else {
      code(0xC0 + symbol - 280, 8);
    }
    if (extra > 0) put(static_cast<uint32_t>(length - kBase[index]), extra);
    code(0, 5);  // distance 1
  }

  std::vector<uint8_t>& out_;
  uint64_t bits_ = 0;
  int count_ = 0;
  bool recording_ = false;
  std::vector<std::pair<uint32_t, int>> recorded_;
};

// True when every pixel of the row is paper.
bool paperRow(const uint8_t* row, int width) {
  int x = 0;
#if defined(__SSE2__)
  const __m128i white = _mm_set1_epi8(static_cast<char>(0xFF));
  for (; x + 16 <= width; x += 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(block, white)) != 0xFFFF) return false;
  }
#endif
  for (; x < width; ++x) {
    if (row[x] != 255) return false;
  }
  return true;
}

// A sheet's file, written under a temporary name and given its own when
// whole, so an ended or failed run never leaves half a picture.
class PngFile {
 public:
  explicit PngFile(const std::string& path) : file_(path) {}
  bool open() const { return file_.ok(); }
  const std::string& error() const { return file_.error(); }

  void chunk(const char* type, const uint8_t* data, size_t size) {
    uint8_t head[8];
    putBigEndian(head, static_cast<uint32_t>(size));
    std::memcpy(head + 4, type, 4);
    uLong crc = crc32(0, head + 4, 4);
    if (size > 0) crc = crc32(crc, data, static_cast<uInt>(size));
    uint8_t tail[4];
    putBigEndian(tail, static_cast<uint32_t>(crc));
    write(head, 8);
    write(data, size);
    write(tail, 4);
  }
  void write(const uint8_t* data, size_t size) {
    if (size > 0 && !file_.write({reinterpret_cast<const char*>(data), size})) failed_ = true;
  }
  // Gives the file its name; false when any write failed.
  bool close(std::string& error) {
    if (failed_) {
      error = file_.error();
      return false;
    }
    return file_.commit(false, error);
  }

 private:
  platform::ReplacementFile file_;
  bool failed_ = false;
};

}  // namespace

bool blackAndWhite(const uint8_t* pixels, int width, int height, int stride) {
  constexpr uint64_t kHighBits = 0x8080808080808080ULL;
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = pixels + static_cast<size_t>(y) * static_cast<size_t>(stride);
    int x = 0;
    for (; x + 8 <= width; x += 8) {
      uint64_t word;
      std::memcpy(&word, row + x, 8);
      // Each byte 0 or 255 is its high bit spread over the byte.
      if (word != ((word & kHighBits) >> 7) * 0xFF) return false;
    }
    for (; x < width; ++x) {
      if (row[x] != 0 && row[x] != 255) return false;
    }
  }
  return true;
}

bool writePngSheet(const std::string& path, const uint8_t* pixels, int width, int height, int stride,
                   std::string& error, InkedRows* inked) {
  if (inked != nullptr) *inked = InkedRows{};
  PngFile png(path);
  if (!png.open()) {
    error = png.error();
    return false;
  }
  const bool bits = blackAndWhite(pixels, width, height, stride);
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  png.write(kSignature, sizeof kSignature);
  uint8_t header[13];
  putBigEndian(header, static_cast<uint32_t>(width));
  putBigEndian(header + 4, static_cast<uint32_t>(height));
  header[8] = bits ? 1 : 8;  // bit depth
  header[9] = 0;             // grey
  header[10] = 0;            // deflate
  header[11] = 0;            // the five filters, of which each row takes none
  header[12] = 0;            // not interlaced
  png.chunk("IHDR", header, sizeof header);

  // The zlib stream is made here around raw deflate, so that runs of rows
  // of paper (most of a grey sheet) can skip the compressor: they are
  // written with fixed codes between two full flushes of it, and the
  // checksum of such a row is worked out once for the sheet.
  z_stream z{};
  if (deflateInit2(&z, kLevel, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    error = path + ": cannot compress";
    return false;
  }
  const size_t rowBytes = bits ? (static_cast<size_t>(width) + 7) / 8 : static_cast<size_t>(width);
  std::vector<uint8_t> row(1 + rowBytes);  // the filter byte, 0, then the pixels
  std::vector<uint8_t> compressed(kChunkSize);
  std::vector<uint8_t> paperCodes;
  compressed[0] = 0x78;  // deflate with a window of 32 KiB, no dictionary
  compressed[1] = 0x01;
  z.next_out = compressed.data() + 2;
  z.avail_out = static_cast<uInt>(compressed.size() - 2);
  auto drain = [&] {
    const size_t size = compressed.size() - z.avail_out;
    if (size > 0) png.chunk("IDAT", compressed.data(), size);
    z.next_out = compressed.data();
    z.avail_out = static_cast<uInt>(compressed.size());
  };
  // Compresses the input given, or flushes, until the compressor needs no
  // more room; true unless it failed.
  auto compress = [&](int flush) {
    for (;;) {
      const int status = deflate(&z, flush);
      const bool full = z.avail_out == 0;
      if (full) drain();
      if (status == Z_STREAM_END) return true;
      if (status != Z_OK && status != Z_BUF_ERROR) return false;
      if (!full && z.avail_in == 0 && flush != Z_FINISH) return true;
      if (!full && status == Z_BUF_ERROR) return false;
    }
  };
  auto put = [&](const uint8_t* bytes, size_t size) {
    for (size_t done = 0; done < size;) {
      if (z.avail_out == 0) drain();
      const size_t n = std::min<size_t>(z.avail_out, size - done);
      std::memcpy(z.next_out, bytes + done, n);
      z.next_out += n;
      z.avail_out -= static_cast<uInt>(n);
      done += n;
    }
  };
  // The row of paper as written, and its checksum.
  std::vector<uint8_t> paper(1 + rowBytes, 0xFF);
  paper[0] = 0;
  if (bits) {
    const std::vector<uint8_t> white(static_cast<size_t>(width), 0xFF);
    packRow(white.data(), width, paper.data() + 1);
  }
  uLong sum = adler32(0, nullptr, 0);
  const uLong paperSum = adler32(sum, paper.data(), static_cast<uInt>(paper.size()));
  int paperRun = 0;
  bool ok = true;
  // The compressor starts afresh after the rows of paper: it must not copy
  // from bytes it never saw.
  auto writePaperRun = [&] {
    if (paperRun == 0) return;
    ok = compress(Z_FULL_FLUSH) && ok;
    paperCodes.clear();
    FixedCodeWriter codes(paperCodes);
    codes.startBlock();
    codes.record();
    codes.row(paper.data(), paper.size());
    codes.repeat(paperRun - 1);
    codes.endBlock();
    put(paperCodes.data(), paperCodes.size());
    paperRun = 0;
  };
  for (int y = 0; y < height; ++y) {
    const uint8_t* source = pixels + static_cast<size_t>(y) * static_cast<size_t>(stride);
    const bool blank = paperRow(source, width);
    // Rows of one bit a pixel are small: the compressor packs their paper
    // far tighter than fixed codes, and soon enough.
    if (blank && !bits) {
      sum = adler32_combine(sum, paperSum, static_cast<z_off_t>(paper.size()));
      ++paperRun;
      continue;
    }
    writePaperRun();
    if (inked != nullptr && !blank) {
      if (inked->first > inked->last) inked->first = y;
      inked->last = y;
    }
    if (bits) {
      packRow(source, width, row.data() + 1);
    } else {
      std::memcpy(row.data() + 1, source, rowBytes);
    }
    sum = adler32(sum, row.data(), static_cast<uInt>(row.size()));
    z.next_in = row.data();
    z.avail_in = static_cast<uInt>(row.size());
    ok = compress(Z_NO_FLUSH) && ok;
  }
  writePaperRun();
  ok = compress(Z_FINISH) && ok;
  deflateEnd(&z);
  uint8_t trailer[4];
  putBigEndian(trailer, static_cast<uint32_t>(sum));
  put(trailer, sizeof trailer);
  drain();
  png.chunk("IEND", nullptr, 0);
  std::string why;
  if (!ok || !png.close(why)) {
    error = why.empty() ? path + ": the sheet could not be written" : why;
    return false;
  }
  return true;
}

}  // namespace tf
