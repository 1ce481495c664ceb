#include "platform/image_encoding.h"

#include <chafa.h>
#include <png.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <numeric>

#include "platform/cp437.h"

namespace tf::platform {
namespace {

// libchafa spreads a canvas's work over threads of its own, which it starts
// for every canvas: for the bands a picture is drawn in, one thread is the
// quicker by far, and leaves the program's other thread its core.
void oneChafaThread() {
  static std::once_flag once;
  std::call_once(once, [] { chafa_set_n_threads(1); });
}

// libchafa's objects, let go of on every way out.
struct ChafaConfig {
  ChafaConfig() { oneChafaThread(); }
  ChafaCanvasConfig* p = chafa_canvas_config_new();
  ~ChafaConfig() { chafa_canvas_config_unref(p); }
};
struct ChafaCanvasHandle {
  ChafaCanvas* p;
  ~ChafaCanvasHandle() { chafa_canvas_unref(p); }
};

// libchafa reads RGB: each grey pixel three times, in a copy that goes as
// soon as the canvas has taken the pixels, before it makes its output.
void drawGrey(ChafaCanvas* canvas, const GreyImage& image) {
  std::vector<uint8_t> rgb(image.pixels.size() * 3);
  uint8_t* out = rgb.data();
  for (const uint8_t grey : image.pixels) {
    *out++ = grey;
    *out++ = grey;
    *out++ = grey;
  }
  chafa_canvas_draw_all_pixels(canvas, CHAFA_PIXEL_RGB8, rgb.data(), image.width, image.height,
                               image.width * 3);
}

// The image at most width x height pixels, each the mean of the pixels it
// covers: libchafa needs no more than that to choose a cell's character,
// and would take many times a window-sized picture's pixels in memory.
GreyImage reduced(const GreyImage& image, int width, int height) {
  width = std::min(width, image.width);
  height = std::min(height, image.height);
  GreyImage out(width, height);
  for (int y = 0; y < height; ++y) {
    const int y0 = static_cast<int>(static_cast<int64_t>(y) * image.height / height);
    const int y1 = static_cast<int>(static_cast<int64_t>(y + 1) * image.height / height);
    for (int x = 0; x < width; ++x) {
      const int x0 = static_cast<int>(static_cast<int64_t>(x) * image.width / width);
      const int x1 = static_cast<int>(static_cast<int64_t>(x + 1) * image.width / width);
      uint32_t sum = 0;
      for (int sy = y0; sy < y1; ++sy)
        for (int sx = x0; sx < x1; ++sx) sum += image.at(sx, sy);
      const auto dots = static_cast<uint32_t>((x1 - x0) * (y1 - y0));
      out.at(x, y) = static_cast<uint8_t>((sum + dots / 2) / dots);
    }
  }
  return out;
}

// The pixels of an image over rows of cells that show cell rows top to
// top + here of them.
GreyImage bandOf(const GreyImage& image, int top, int here, int rows) {
  const int y0 = static_cast<int>(static_cast<int64_t>(top) * image.height / rows);
  const int y1 = static_cast<int>(static_cast<int64_t>(top + here) * image.height / rows);
  GreyImage band(image.width, std::max(1, y1 - y0));
  std::copy(image.pixels.begin() + static_cast<std::ptrdiff_t>(y0) * image.width,
            image.pixels.begin() + static_cast<std::ptrdiff_t>(y0 + band.height) * image.width,
            band.pixels.begin());
  return band;
}

}  // namespace

std::string pngBytes(const GreyImage& image) {
  if (image.width <= 0 || image.height <= 0) return {};
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(image.width);
  png.height = static_cast<png_uint_32>(image.height);
  png.format = PNG_FORMAT_GRAY;
  png.flags = PNG_IMAGE_FLAG_FAST;
  png_alloc_size_t size = 0;
  if (!png_image_write_to_memory(&png, nullptr, &size, 0, image.pixels.data(), image.width, nullptr))
    return {};
  std::string out(size, '\0');
  if (!png_image_write_to_memory(&png, out.data(), &size, 0, image.pixels.data(), image.width, nullptr)) {
    png_image_free(&png);
    return {};
  }
  out.resize(size);
  return out;
}

std::string base64(std::string_view bytes) {
  static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const uint32_t v = static_cast<uint8_t>(bytes[i]) << 16 | static_cast<uint8_t>(bytes[i + 1]) << 8 |
                       static_cast<uint8_t>(bytes[i + 2]);
    out += kDigits[v >> 18];
    out += kDigits[(v >> 12) & 63];
    out += kDigits[(v >> 6) & 63];
    out += kDigits[v & 63];
  }
  if (i < bytes.size()) {
    const bool two = i + 1 < bytes.size();
    const uint32_t v =
        static_cast<uint8_t>(bytes[i]) << 16 | (two ? static_cast<uint8_t>(bytes[i + 1]) << 8 : 0);
    out += kDigits[v >> 18];
    out += kDigits[(v >> 12) & 63];
    out += two ? kDigits[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

std::string kittyImage(const GreyImage& image, int cols, int rows, int id) {
  const std::string payload = base64(pngBytes(image));
  if (payload.empty()) return {};
  // The first chunk carries the command: transmit and show PNG data (f=100)
  // over cols x rows cells, no reply (q=2), the cursor not moved (C=1), so
  // nothing scrolls however low the image ends.
  constexpr size_t kChunk = 4096;
  std::string out;
  out.reserve(payload.size() + payload.size() / kChunk * 16 + 64);
  for (size_t at = 0; at < payload.size(); at += kChunk) {
    const bool more = at + kChunk < payload.size();
    out += "\x1b_G";
    if (at == 0) {
      out += "a=T,f=100,q=2,C=1,i=" + std::to_string(id) + ",c=" + std::to_string(cols) +
             ",r=" + std::to_string(rows) + ",";
    }
    out += more ? "m=1;" : "m=0;";
    out.append(payload, at, kChunk);
    out += "\x1b\\";
  }
  return out;
}

std::string kittyDelete(int id) { return "\x1b_Ga=d,d=I,q=2,i=" + std::to_string(id) + "\x1b\\"; }

std::string sixelImage(const GreyImage& image, int cols, int rows, int cellWidth, int cellHeight) {
  if (image.width <= 0 || image.height <= 0 || cols <= 0 || rows <= 0) return {};
  ChafaConfig config;
  chafa_canvas_config_set_pixel_mode(config.p, CHAFA_PIXEL_MODE_SIXELS);
  chafa_canvas_config_set_canvas_mode(config.p, CHAFA_CANVAS_MODE_TRUECOLOR);
  chafa_canvas_config_set_cell_geometry(config.p, cellWidth, cellHeight);
  chafa_canvas_config_set_geometry(config.p, cols, rows);
  ChafaCanvasHandle canvas{chafa_canvas_new(config.p)};
  drawGrey(canvas.p, image);
  // The sequences that open and close sixel data, whatever terminal libchafa
  // would guess from the environment.
  ChafaTermInfo* info = chafa_term_info_new();
  chafa_term_info_set_seq(info, CHAFA_TERM_SEQ_BEGIN_SIXELS, "\033P%1;%2;%3q", nullptr);
  chafa_term_info_set_seq(info, CHAFA_TERM_SEQ_END_SIXELS, "\033\\", nullptr);
  GString* printed = chafa_canvas_print(canvas.p, info);
  std::string out(printed->str, printed->len);
  g_string_free(printed, TRUE);
  chafa_term_info_unref(info);
  return out;
}

std::string sixelImageInBands(const GreyImage& image, int cols, int rows, int cellWidth, int cellHeight,
                              const std::function<std::string(int row)>& moveTo) {
  if (image.width <= 0 || image.height <= 0 || cols <= 0 || rows <= 0 || cellHeight <= 0) return {};
  // Rows whose pixels make whole sixel rows: 6 / gcd(cell height, 6) of
  // them, as many times over as make about 384 pixels.  Each band costs its
  // canvas's setting up; this many make a window's picture about as quick
  // as one image, in a fraction of the memory.
  const int step = 6 / std::gcd(cellHeight, 6);
  const int bandRows = std::max(step, 384 / (cellHeight * step) * step);
  std::string out;
  for (int top = 0; top < rows; top += bandRows) {
    const int here = std::min(bandRows, rows - top);
    out += moveTo(top) + sixelImage(bandOf(image, top, here, rows), cols, here, cellWidth, cellHeight);
  }
  return out;
}

std::vector<std::string> characterRows(const GreyImage& picture, int cols, int rows, bool braille) {
  std::vector<std::string> out;
  if (picture.width <= 0 || picture.height <= 0 || cols <= 0 || rows <= 0) return out;
  // Eight pixels across and down a cell are plenty for its character.
  const bool large = picture.width > cols * 8 || picture.height > rows * 8;
  GreyImage image = large ? reduced(picture, cols * 8, rows * 8) : picture;
  // Small print reduced to a few pixels a character is a light grey, which
  // two colours would show as paper: ink is made four times as dark, so a
  // pixel an eighth inked is drawn as ink, and the rest is dithered.
  for (uint8_t& grey : image.pixels) grey = static_cast<uint8_t>(255 - std::min(255, (255 - grey) * 4));
  ChafaConfig config;
  chafa_canvas_config_set_pixel_mode(config.p, CHAFA_PIXEL_MODE_SYMBOLS);
  chafa_canvas_config_set_dither_mode(config.p, CHAFA_DITHER_MODE_DIFFUSION);
  // Two colours, told rather than guessed: ink the foreground, paper the
  // background; each cell's shape is chosen for them.
  chafa_canvas_config_set_canvas_mode(config.p, CHAFA_CANVAS_MODE_FGBG);
  chafa_canvas_config_set_fg_color(config.p, 0x000000);
  chafa_canvas_config_set_bg_color(config.p, 0xFFFFFF);
  ChafaSymbolMap* symbols = chafa_symbol_map_new();
  chafa_symbol_map_add_by_tags(
      symbols, braille ? CHAFA_SYMBOL_TAG_BRAILLE
                       : static_cast<ChafaSymbolTags>(CHAFA_SYMBOL_TAG_BLOCK | CHAFA_SYMBOL_TAG_SPACE));
  chafa_canvas_config_set_symbol_map(config.p, symbols);
  chafa_symbol_map_unref(symbols);
  // A band of rows at a time: a cell's character depends on its own pixels
  // only, and libchafa's canvas holds 8 x 8 pixels of four bytes a cell.
  constexpr int kBandRows = 16;
  for (int top = 0; top < rows; top += kBandRows) {
    const int here = std::min(kBandRows, rows - top);
    chafa_canvas_config_set_geometry(config.p, cols, here);
    ChafaCanvasHandle canvas{chafa_canvas_new(config.p)};
    drawGrey(canvas.p, bandOf(image, top, here, rows));
    for (int y = 0; y < here; ++y) {
      std::string row;
      for (int x = 0; x < cols; ++x) {
        const char32_t ch = chafa_canvas_get_char_at(canvas.p, x, y);
        appendUtf8(row, ch == 0 ? U' ' : ch);
      }
      out.push_back(std::move(row));
    }
  }
  return out;
}

}  // namespace tf::platform
