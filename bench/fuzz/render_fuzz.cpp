// libFuzzer target: any byte stream through the printer interpreters.  The
// first byte picks the printer, the size of the pieces the rest is fed in
// and with it the paper; the canvas checks that every run it is given is
// whole and on the sheet: its characters within the sheet's width, no cell
// past its bottom edge, a soft font's bitmaps within an inch of their
// reference points, the characters its header names printable ones, and no
// more pages than the limit.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/paper.h"
#include "virtual_printer/page_canvas.h"
#include "virtual_printer/virtual_printer.h"

namespace {

constexpr int64_t kSheetLimit = 50;
constexpr double kDot = 72.0 / 300;  // a soft font's dot in points
constexpr double kEdge = 1e-6;

struct CheckingCanvas : tf::PageCanvas {
  explicit CheckingCanvas(tf::PaperSize size) : sheet(size) {}
  void drawText(const tf::TextRun& run) override {
    if (run.bytes.empty() || run.xs.size() != run.bytes.size()) std::abort();
    for (double x : run.xs) {
      if (!std::isfinite(x) || x < 0 || x > sheet.width) std::abort();
    }
    if (!std::isfinite(run.top) || !std::isfinite(run.baseline) || !(run.height >= 0) || !(run.advance >= 0))
      std::abort();
    if (!run.font) {
      if (run.top + run.height > sheet.height + kEdge || run.top < -sheet.height) std::abort();
      return;
    }
    const tf::SoftFont& font = *run.font;
    if (font.characters) {
      for (const char32_t c : *font.characters) {
        if (c != 0 && (c < 0x20 || (c >= 0x7F && c <= 0x9F) || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF))
          std::abort();
      }
    }
    if (run.baseline < 0 ||
        run.baseline + (font.cellHeightDots - font.baselineDots) * kDot > sheet.height + kEdge)
      std::abort();
    for (unsigned char b : run.bytes) {
      const auto& g = font.glyphs[b];
      if (!g) continue;
      if (g->rows.size() != static_cast<size_t>((g->width + 7) / 8) * static_cast<size_t>(g->height))
        std::abort();
      if (g->left < -300 || g->left + g->width > 300 || g->top > 300 || g->height - g->top > 300)
        std::abort();
    }
  }
  void endPage() override {
    if (++pages > kSheetLimit) std::abort();
  }
  const tf::PaperSize sheet;
  int64_t pages = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const tf::PrinterModel models[] = {tf::PrinterModel::dotMatrix9Pin, tf::PrinterModel::dotMatrix24Pin,
                                     tf::PrinterModel::laser};
  const tf::Paper papers[] = {tf::Paper::letter, tf::Paper::a4, tf::Paper::legal};
  const tf::PrinterModel model = models[data[0] % 3];
  const tf::Paper paper = papers[data[0] / 3 % 3];
  const size_t piece = 1 + data[0] / 3;
  CheckingCanvas canvas(tf::paperSize(paper));
  tf::VirtualPrinter printer(
      model, canvas, [](const std::string&) {}, paper);
  printer.limitSheets(kSheetLimit);
  std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  while (!rest.empty()) {
    const size_t n = std::min(piece, rest.size());
    printer.feed(rest.substr(0, n));
    rest.remove_prefix(n);
  }
  printer.finish();
  if (printer.pages() != canvas.pages) std::abort();
  return 0;
}
