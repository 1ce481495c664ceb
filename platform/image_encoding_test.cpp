/*
 * Checks the encoders by taking their output apart again. PNG and base64 are decoded back to
 * pixels, the kitty commands are split at their escape sequences, and for sixel the raster
 * attributes are read instead of the picture data. Character rows are decoded cell by cell into
 * ink or paper. The pictures are made in code, from seeded noise or black marks on white, so the
 * expected cells follow from pixel arithmetic.
 */
#include "platform/image_encoding.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <random>

#include "platform/cp437.h"

namespace tf::platform {
namespace {

// Gathers six bits a digit and gives out a byte once eight are there. "Zg==" has Z = 25 and g =
// 32, so bits is 25 * 64 + 32 = 1632 with count 12; shifted right by 4 that is 102, 'f'. The four
// bits left over are dropped at the '='.
std::string fromBase64(const std::string& text) {
  std::string out;
  uint32_t bits = 0;
  int count = 0;
  for (const char c : text) {
    const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const char* at = std::strchr(digits, c);
    if (c == '=' || at == nullptr) break;
    // Bytes already given out stay in the upper bits until they are shifted off the top; unsigned
    // arithmetic allows that, and the mask below hides them.
    bits = bits << 6 | static_cast<uint32_t>(at - digits);
    count += 6;
    if (count >= 8) {
      count -= 8;
      out += static_cast<char>((bits >> count) & 0xFF);
    }
  }
  return out;
}

// The seed is fixed, so each run sees the same pixels. Noise hardly compresses, which keeps the
// PNG about as large as the pixels themselves; the kitty test needs that to get several chunks.
GreyImage noise(int width, int height) {
  GreyImage image(width, height);
  std::mt19937 random(5);
  for (uint8_t& p : image.pixels) p = static_cast<uint8_t>(random());
  return image;
}

// Gives an empty image when libpng refuses the bytes, so comparing with a picture that has pixels
// fails instead of stopping the test.
GreyImage readPng(const std::string& bytes) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size())) return {};
  // Set between the two libpng calls: the first fills in the file's own format, and this asks the
  // second for one grey byte a pixel, the size the buffer has.
  png.format = PNG_FORMAT_GRAY;
  GreyImage image(static_cast<int>(png.width), static_cast<int>(png.height));
  if (!png_image_finish_read(&png, nullptr, image.pixels.data(), image.width, nullptr)) return {};
  return image;
}

TEST(ImageEncoding, Base64AndPng) {
  // Lengths 0 to 6 meet each remainder of division by three twice or more: none, one byte over
  // (two '=') and two bytes over (one '=').
  const std::pair<const char*, const char*> vectors[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
  };
  for (const auto& [bytes, text] : vectors) EXPECT_EQ(base64(bytes), text);
  const GreyImage image = noise(301, 77);
  EXPECT_EQ(readPng(pngBytes(image)), image);
  // An image without pixels gives no bytes at all, not a PNG of size nothing.
  EXPECT_EQ(pngBytes(GreyImage()), "");
}

TEST(ImageEncoding, KittyImageIsThePngInChunksOverTheCells) {
  const GreyImage image = noise(200, 120);  // a PNG of tens of kilobytes
  const std::string out = kittyImage(image, 25, 7, 4522);
  std::string payload;
  size_t chunks = 0;
  // Walks from one command to the next. Base64 has no ESC, so the first ESC backslash after a
  // command's start is its end.
  for (size_t at = 0; at < out.size();) {
    ASSERT_EQ(out.compare(at, 3, "\x1b_G"), 0) << "at " << at;
    const size_t end = out.find("\x1b\\", at);
    ASSERT_NE(end, std::string::npos);
    const std::string command = out.substr(at + 3, end - at - 3);
    const size_t semicolon = command.find(';');
    const std::string keys = command.substr(0, semicolon), data = command.substr(semicolon + 1);
    const bool last = end + 2 == out.size();
    // The first chunk alone carries the image's keys, and it expects m=1, so the picture must fill
    // more than one chunk.
    EXPECT_EQ(keys, chunks == 0 ? "a=T,f=100,q=2,C=1,i=4522,c=25,r=7,m=1" : last ? "m=0" : "m=1");
    EXPECT_LE(data.size(), 4096u);
    // Four digits make three bytes, so a chunk cut at a multiple of four ends on a whole byte;
    // only the last may be any length.
    EXPECT_TRUE(last || data.size() % 4 == 0);
    payload += data;
    ++chunks;
    at = end + 2;
  }
  EXPECT_GT(chunks, 3u);
  EXPECT_EQ(readPng(fromBase64(payload)), image);
  EXPECT_EQ(kittyDelete(4522), "\x1b_Ga=d,d=I,q=2,i=4522\x1b\\");
}

// A page of white with a black band: text row 1, columns 5 to 14.
GreyImage band() {
  // Measured for cells of 8 x 16 pixels, 20 x 4 of them: y 16 to 31 is row 1, x 40 to 119 is
  // columns 5 to 14.
  GreyImage image(160, 64);
  for (int y = 16; y < 32; ++y)
    for (int x = 40; x < 120; ++x) image.at(x, y) = 0;
  return image;
}

TEST(ImageEncoding, SixelIsTheImageAtItsSize) {
  const std::string out = sixelImage(band(), 20, 4, 8, 16);
  ASSERT_GT(out.size(), 20u);
  EXPECT_EQ(out.substr(0, 2), "\x1bP");
  EXPECT_EQ(out.substr(out.size() - 2), "\x1b\\");
  // The first q ends the parameters of the opening sequence; the raster attributes run from there
  // to the first '#', which starts a colour.
  const size_t q = out.find('q');
  ASSERT_NE(q, std::string::npos);
  // The raster attributes: 1:1 pixels, 160 wide, the height in whole sixel
  // bands of six.
  const std::string attributes = out.substr(q + 1, out.find('#', q) - q - 1);
  EXPECT_EQ(attributes.rfind("\"1;1;160;", 0), 0u) << attributes;
  // Skips the nine characters matched above. The 64 pixels are no multiple of six, so 60, ten
  // whole sixel rows, is the least accepted.
  EXPECT_GE(std::stoi(attributes.substr(9)), 60);
}

TEST(ImageEncoding, ALargeSixelPictureGoesInBandsOfWholeSixelRows) {
  // 100 rows of 17 pixels: bands of 18 rows, 306 pixels, the last of 10.
  GreyImage image(320, 1700);
  // One black pixel in each pixel row, moving along a diagonal, so no band is blank.
  for (int y = 0; y < image.height; ++y) image.at(y % 320, y) = 0;
  const std::string out =
      sixelImageInBands(image, 40, 100, 8, 17, [](int row) { return "<" + std::to_string(row) + ">"; });
  std::vector<std::string> bands;
  // The markers that moveTo wrote can be searched for because neither '<' nor '>' occurs in sixel
  // data.
  for (size_t at = out.find('<'); at != std::string::npos; at = out.find('<', at + 1)) {
    const size_t q = out.find('q', at);
    bands.push_back(out.substr(at, out.find('>', at) - at + 1) + out.substr(q + 1, out.find('#', q) - q - 1));
  }
  // Each band an image of its own, its height whole sixel rows within its
  // cells (the last one's 170 pixels make 168).
  EXPECT_EQ(bands, (std::vector<std::string>{"<0>\"1;1;320;306", "<18>\"1;1;320;306", "<36>\"1;1;320;306",
                                             "<54>\"1;1;320;306", "<72>\"1;1;320;306", "<90>\"1;1;320;168"}));
}

TEST(ImageEncoding, CharacterRowsShowTheInkInItsCells) {
  for (const bool braille : {true, false}) {
    SCOPED_TRACE(braille ? "braille" : "blocks");
    const std::vector<std::string> rows = characterRows(band(), 20, 4, braille);
    ASSERT_EQ(rows.size(), 4u);
    for (int r = 0; r < 4; ++r) {
      std::string inked;
      size_t at = 0;
      while (at < rows[r].size()) {
        // Decoding moves at past the character, which is what ends the loop. A blank cell may be a
        // space or the empty braille pattern; bytes that don't decode count as ink.
        const char32_t ch = decodeUtf8(rows[r], at).value_or(U'?');
        inked += ch == U' ' || ch == U'\u2800' ? '.' : '#';
      }
      EXPECT_EQ(inked, r == 1 ? ".....##########....." : "....................") << "row " << r;
    }
  }
}

TEST(ImageEncoding, ATallPictureInCharactersKeepsEveryRowWhereItWas) {
  // 40 rows of cells, drawn a band of rows at a time from a picture four
  // times their pixels: the ink of rows 17 and 33 stays there, and only
  // there.
  GreyImage image(20 * 32, 40 * 64);
  // characterRows draws 16 rows at a time, so these are the second rows of the second and third
  // bands. A band cut or placed wrongly would move their ink.
  for (const int row : {17, 33})
    for (int y = row * 64; y < row * 64 + 64; ++y)
      for (int x = 0; x < image.width; ++x) image.at(x, y) = 0;
  const std::vector<std::string> rows = characterRows(image, 20, 40, false);
  ASSERT_EQ(rows.size(), 40u);
  for (int r = 0; r < 40; ++r) {
    size_t at = 0;
    bool ink = false;
    while (at < rows[r].size())
      if (decodeUtf8(rows[r], at).value_or(U'?') != U' ') ink = true;
    EXPECT_EQ(ink, r == 17 || r == 33) << "row " << r;
  }
}

TEST(ImageEncoding, SmallPrintInCharactersIsInkNotPaper) {
  // A sheet of small print: one pixel row in eight inked across cells 5 to
  // 14 of row 1, which averages to a light grey at a few pixels a cell.
  GreyImage image(20 * 32, 4 * 64);
  // Each cell is 32 x 64 pixels and is reduced to 8 x 8, so a reduced pixel covers 4 x 8 with one
  // row of the eight inked. Its mean is 223, and darkening turns that into 255 - 4 * 32 = 127,
  // about half ink.
  for (int y = 64; y < 128; y += 8)
    for (int x = 5 * 32; x < 15 * 32; ++x) image.at(x, y) = 0;
  for (const bool braille : {true, false}) {
    SCOPED_TRACE(braille ? "braille" : "blocks");
    const std::vector<std::string> rows = characterRows(image, 20, 4, braille);
    ASSERT_EQ(rows.size(), 4u);
    for (int r = 0; r < 4; ++r) {
      int inked = 0;
      for (size_t at = 0; at < rows[r].size();) {
        const char32_t ch = decodeUtf8(rows[r], at).value_or(U'?');
        if (ch != U' ' && ch != U'\u2800') ++inked;
      }
      if (r == 1) {
        // Dithering decides which cells get dots, so half of the ten is enough here, while rows of
        // pure paper must stay wholly blank.
        EXPECT_GE(inked, 5) << "the print shows";
      } else {
        EXPECT_EQ(inked, 0) << "row " << r;
      }
    }
  }
}

}  // namespace
}  // namespace tf::platform
