#include "virtual_printer/png_sheet.h"

#include <zlib.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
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
    for (int bit = 0; bit < 8 && x + bit < width; ++bit) byte |= static_cast<uint8_t>((row[x + bit] >> 7) << (7 - bit));
    *out++ = byte;
  }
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
                   std::string& error) {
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

  z_stream z{};
  if (deflateInit(&z, kLevel) != Z_OK) {
    error = path + ": cannot compress";
    return false;
  }
  const size_t rowBytes = bits ? (static_cast<size_t>(width) + 7) / 8 : static_cast<size_t>(width);
  std::vector<uint8_t> row(1 + rowBytes);  // the filter byte, 0, then the pixels
  std::vector<uint8_t> compressed(kChunkSize);
  z.next_out = compressed.data();
  z.avail_out = static_cast<uInt>(compressed.size());
  auto drain = [&] {
    const size_t size = compressed.size() - z.avail_out;
    if (size > 0) png.chunk("IDAT", compressed.data(), size);
    z.next_out = compressed.data();
    z.avail_out = static_cast<uInt>(compressed.size());
  };
  for (int y = 0; y < height; ++y) {
    const uint8_t* source = pixels + static_cast<size_t>(y) * static_cast<size_t>(stride);
    if (bits) {
      packRow(source, width, row.data() + 1);
    } else {
      std::memcpy(row.data() + 1, source, rowBytes);
    }
    z.next_in = row.data();
    z.avail_in = static_cast<uInt>(row.size());
    while (z.avail_in > 0) {
      deflate(&z, Z_NO_FLUSH);
      if (z.avail_out == 0) drain();
    }
  }
  int status;
  do {
    status = deflate(&z, Z_FINISH);
    if (z.avail_out == 0 || status == Z_STREAM_END) drain();
  } while (status == Z_OK);
  deflateEnd(&z);
  png.chunk("IEND", nullptr, 0);
  std::string why;
  if (status != Z_STREAM_END || !png.close(why)) {
    error = why.empty() ? path + ": the sheet could not be written" : why;
    return false;
  }
  return true;
}

}  // namespace tf
