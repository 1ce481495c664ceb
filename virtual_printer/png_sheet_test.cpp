/*
 * Draws sheets with cairo, writes them as PNG and checks that the files give back exactly the
 * pixels drawn. Each drawing case yields a Sheet, whose bytes serve both as input to writePngSheet
 * and as the expected values. The file is then decoded by cairo, next to one cairo wrote from the
 * same surface, and the two are compared pixel by pixel. A second test covers paths that cannot be
 * written.
 */
#include "virtual_printer/png_sheet.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/test_app.h"

namespace tf {
namespace {

using testing::TempDir;

// A sheet as the cairo output draws it: one byte a pixel, 255 the paper.
struct Sheet {
  Sheet(int width, int height) : surface(cairo_image_surface_create(CAIRO_FORMAT_A8, width, height)) {
    cr = cairo_create(surface);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgba(cr, 0, 0, 0, 1);
    cairo_paint(cr);
    // From here on drawing takes alpha away, so full ink leaves 0 and a pixel half covered by a
    // glyph's edge is left near 127.
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
  }
  ~Sheet() {
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
  }
  const uint8_t* pixels() {
    // Cairo may still hold drawing back; the bytes are only sure to be current after a flush.
    cairo_surface_flush(surface);
    return cairo_image_surface_get_data(surface);
  }
  int width() const { return cairo_image_surface_get_width(surface); }
  int height() const { return cairo_image_surface_get_height(surface); }
  // Cairo pads A8 rows to four bytes, so a sheet 13 pixels wide has a stride of 16 and rows must
  // be stepped by stride, not width.
  int stride() const { return cairo_image_surface_get_stride(surface); }
  uint8_t at(int x, int y) { return pixels()[y * stride() + x]; }

  cairo_surface_t* surface;
  cairo_t* cr;
};

// The grey value of every pixel of a PNG file, read back by cairo.
std::vector<uint8_t> readBack(const std::string& path, int& width, int& height) {
  cairo_surface_t* image = cairo_image_surface_create_from_png(path.c_str());
  std::vector<uint8_t> grey;
  // A file cairo cannot read leaves both sizes 0 and the result empty, which the caller's size
  // checks catch.
  width = height = 0;
  if (cairo_surface_status(image) == CAIRO_STATUS_SUCCESS) {
    width = cairo_image_surface_get_width(image);
    height = cairo_image_surface_get_height(image);
    const int stride = cairo_image_surface_get_stride(image);
    const unsigned char* data = cairo_image_surface_get_data(image);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        // Cairo decodes a grey PNG to 32 bits a pixel with red, green and blue equal, so the
        // lowest byte is the grey value.
        const uint32_t pixel = reinterpret_cast<const uint32_t*>(data + y * stride)[x];
        grey.push_back(static_cast<uint8_t>(pixel & 0xFF));
      }
    }
  }
  cairo_surface_destroy(image);
  return grey;
}

int bitDepth(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The signature takes 8 bytes, the chunk's length and type 8, width and height 8, which puts the
  // bit depth at offset 24.
  return bytes.size() > 24 ? static_cast<unsigned char>(bytes[24]) : -1;
}

// Text in the built-in face, antialiased; or rectangles on whole pixels,
// black and white only.
void drawText(Sheet& sheet) {
  cairo_select_font_face(sheet.cr, "monospace", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(sheet.cr, 23.5);
  for (int line = 0; line < 6; ++line) {
    // The fractional positions put glyph edges between pixels, which gives the greys that call for
    // eight bits.
    cairo_move_to(sheet.cr, 3.3 + line, 30 + 31.7 * line);
    cairo_show_text(sheet.cr, "Tersefile Page 1 -- MEMO.TXT | qu'il fît beau");
  }
}
// Text low on a tall sheet: long runs of paper above, between the lines
// and below.
void drawTextLow(Sheet& sheet) {
  // Baselines now run from 530 to 688.5, so on 900 rows the writer meets long paper runs before
  // and after the text.
  cairo_translate(sheet.cr, 0, 500);
  drawText(sheet);
}
void drawRectangles(Sheet& sheet) {
  // The sheet must be wider than 9 and higher than 5 for the remainders. At 13 by 7, x is at most
  // 3 and y at most 1, so even a 9 by 5 rectangle stays inside.
  for (int i = 0; i < 40; ++i)
    cairo_rectangle(sheet.cr, (i * 37) % (sheet.width() - 9), (i * 13) % (sheet.height() - 5), 1 + i % 9,
                    1 + i % 5);
  cairo_fill(sheet.cr);
}

TEST(PngSheet, KeepsEveryPixelOfTheGreyRendering) {
  struct Case {
    const char* name;
    int width, height;
    void (*draw)(Sheet&);
    int depth;
  } cases[] = {
      {"antialiased text", 700, 200, drawText, 8},
      {"antialiased text among paper", 700, 900, drawTextLow, 8},
      {"black and white", 301, 90, drawRectangles, 1},  // rows that end inside a byte
      {"black and white, narrow", 13, 7, drawRectangles, 1},
      {"blank paper", 64, 16, [](Sheet&) {}, 1},
  };
  // A row of 301 pixels packs into 38 bytes with 5 pixels in the last, and one of 13 into 2 bytes.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    Sheet sheet(c.width, c.height);
    c.draw(sheet);
    EXPECT_EQ(blackAndWhite(sheet.pixels(), sheet.width(), sheet.height(), sheet.stride()), c.depth == 1);
    const std::string ours = dir.str() + "/ours.png";
    std::string error;
    InkedRows inked;
    ASSERT_TRUE(
        writePngSheet(ours, sheet.pixels(), sheet.width(), sheet.height(), sheet.stride(), error, &inked))
        << error;
    EXPECT_EQ(bitDepth(ours), c.depth);
    // Worked out from the pixels alone; blank paper keeps the defaults 0 and -1, meaning no inked
    // rows.
    InkedRows expectedInk;
    for (int y = 0; y < sheet.height(); ++y) {
      for (int x = 0; x < sheet.width(); ++x) {
        if (sheet.at(x, y) == 255) continue;
        if (expectedInk.first > expectedInk.last) expectedInk.first = y;
        expectedInk.last = y;
        break;
      }
    }
    EXPECT_EQ(inked.first, expectedInk.first);
    EXPECT_EQ(inked.last, expectedInk.last);

    // The same sheet as cairo's own writer keeps it: eight bits of grey.
    const std::string cairos = dir.str() + "/cairo.png";
    ASSERT_EQ(cairo_surface_write_to_png(sheet.surface, cairos.c_str()), CAIRO_STATUS_SUCCESS);
    int width = 0, height = 0, cairoWidth = 0, cairoHeight = 0;
    const std::vector<uint8_t> read = readBack(ours, width, height);
    const std::vector<uint8_t> reference = readBack(cairos, cairoWidth, cairoHeight);
    ASSERT_EQ(width, c.width);
    ASSERT_EQ(height, c.height);
    // One index serves both vectors below, so their sizes must agree first.
    ASSERT_EQ(read.size(), reference.size());
    int differing = 0;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const uint8_t expected = sheet.at(x, y);
        // Shows that reading back is itself exact, so a difference counted below comes from the
        // file writePngSheet made.
        EXPECT_EQ(reference[static_cast<size_t>(y * width + x)], expected);
        if (read[static_cast<size_t>(y * width + x)] != expected) ++differing;
      }
    }
    EXPECT_EQ(differing, 0);
  }
}

TEST(PngSheet, ASheetThatCannotBeWrittenSaysWhy) {
  Sheet sheet(8, 8);
  std::string error;
  EXPECT_FALSE(writePngSheet("/no/such/dir/sheet.png", sheet.pixels(), 8, 8, sheet.stride(), error));
  EXPECT_NE(error.find("/no/such/dir/sheet.png"), std::string::npos);
  // This Linux device refuses data as a full disk would; only the false result is checked, not the
  // reason.
  EXPECT_FALSE(writePngSheet("/dev/full", sheet.pixels(), 8, 8, sheet.stride(), error));
}

}  // namespace
}  // namespace tf
