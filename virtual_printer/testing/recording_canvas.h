// For tests: a canvas that records every inked character the virtual
// printer places, and a stream rendered onto it.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "virtual_printer/page_canvas.h"
#include "virtual_printer/virtual_printer.h"

namespace tf::testing {

struct Placed {
  int64_t page;
  double x, top, height, baseline;
  char byte;
  bool soft;
};

struct RecordingCanvas : PageCanvas {
  void drawText(const TextRun& run) override {
    for (size_t i = 0; i < run.bytes.size(); ++i) {
      if (run.bytes[i] == ' ') continue;  // no ink
      placed.push_back(
          {page, run.xs[i], run.top, run.height, run.baseline, run.bytes[i], run.font != nullptr});
      if (run.font) fonts.insert(run.font);
    }
  }
  void endPage() override { ++page; }
  int64_t page = 0;
  std::vector<Placed> placed;
  std::set<std::shared_ptr<const SoftFont>> fonts;
};

struct Rendered {
  std::vector<Placed> placed;
  int64_t pages = 0;
  bool stopped = false;  // at the sheet limit
  std::vector<std::string> reports;
  // The characters placed on a page at one line position, as text.
  std::string line(int64_t page, double top) const {
    std::string s;
    for (const Placed& p : placed) {
      if (p.page == page && std::abs((p.soft ? p.baseline : p.top) - top) < 1e-6) s += p.byte;
    }
    return s;
  }
};

// Renders a stream fed in pieces of chunk bytes (0: all at once) on sheets
// of paper.
inline Rendered render(PrinterModel model, const std::string& stream, size_t chunk = 0,
                       int64_t sheetLimit = kDefaultSheetLimit, Paper paper = Paper::letter) {
  Rendered r;
  RecordingCanvas canvas;
  VirtualPrinter printer(
      model, canvas, [&r](const std::string& m) { r.reports.push_back(m); }, paper);
  printer.limitSheets(sheetLimit);
  if (chunk == 0) chunk = stream.size() + 1;
  for (size_t at = 0; at < stream.size(); at += chunk)
    printer.feed(std::string_view(stream).substr(at, chunk));
  printer.finish();
  r.placed = std::move(canvas.placed);
  r.pages = printer.pages();
  r.stopped = printer.stopped();
  EXPECT_EQ(canvas.page, r.pages);
  return r;
}

inline const Placed* find(const Rendered& r, char byte, int64_t page = 0) {
  for (const Placed& p : r.placed) {
    if (p.byte == byte && p.page == page) return &p;
  }
  return nullptr;
}

}  // namespace tf::testing
