// libFuzzer target: any byte stream through the printer interpreters.  The
// first byte picks the printer and the size of the pieces the rest is fed in;
// the canvas checks that every run it is given is whole and on the sheet's
// scale.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "virtual_printer/virtual_printer.h"

namespace {

struct CheckingCanvas : tf::PageCanvas {
  void drawText(const tf::TextRun& run) override {
    if (run.bytes.empty() || run.xs.size() != run.bytes.size()) std::abort();
    for (double x : run.xs) {
      if (!std::isfinite(x) || x < -1000 || x > 10000) std::abort();
    }
    if (!std::isfinite(run.top) || !std::isfinite(run.baseline) || !(run.height >= 0) ||
        !(run.advance >= -10000)) {
      std::abort();
    }
    if (run.font) {
      for (unsigned char b : run.bytes) {
        const auto& g = run.font->glyphs[b];
        if (g && g->rows.size() != static_cast<size_t>((g->width + 7) / 8) * static_cast<size_t>(g->height))
          std::abort();
      }
    }
  }
  void endPage() override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const tf::PrinterModel models[] = {tf::PrinterModel::dotMatrix9Pin, tf::PrinterModel::dotMatrix24Pin,
                                     tf::PrinterModel::laser};
  const tf::PrinterModel model = models[data[0] % 3];
  const size_t piece = 1 + data[0] / 3;
  CheckingCanvas canvas;
  tf::VirtualPrinter printer(model, canvas, [](const std::string&) {});
  std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  while (!rest.empty()) {
    const size_t n = std::min(piece, rest.size());
    printer.feed(rest.substr(0, n));
    rest.remove_prefix(n);
  }
  printer.finish();
  return 0;
}
