// For tests: sheets as hashes of their pixels, so a sheet drawn alone can be
// held against the same sheet of the whole stream.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/paper.h"
#include "viewer/sheet_index.h"
#include "virtual_printer/cairo_page_output.h"
#include "virtual_printer/virtual_printer.h"

namespace tf::testing {

inline uint64_t hashOf(const SheetRaster& r) {
  if (r.pixels == nullptr) return 0;
  uint64_t h = 0;
  for (int y = 0; y < r.height; ++y)
    h = h * 31 + std::hash<std::string_view>()(
                     std::string_view(reinterpret_cast<const char*>(r.pixels) + y * r.stride, r.width));
  return h;
}

// Each sheet of the whole stream drawn in turn, as its pixels' hash.
inline std::vector<uint64_t> wholeStreamSheets(PrinterModel model, Paper paper, const std::string& stream) {
  std::unique_ptr<CairoPageOutput> raster = CairoPageOutput::openRaster(paperSize(paper));
  struct EachSheet : PageCanvas {
    explicit EachSheet(CairoPageOutput& o) : out(o) {}
    void drawText(const TextRun& run) override { out.drawText(run); }
    void endPage() override {
      out.endPage();
      hashes.push_back(hashOf(out.lastSheet()));
    }
    CairoPageOutput& out;
    std::vector<uint64_t> hashes;
  } canvas(*raster);
  VirtualPrinter printer(model, canvas, {}, paper);
  printer.feed(stream);
  printer.finish();
  return canvas.hashes;
}

}  // namespace tf::testing
