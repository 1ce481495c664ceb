// For tests: a stream rendered into PDF or PNG files by the page outputs,
// and those files read back.
#pragma once

#include <cairo.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "virtual_printer/page_output.h"
#include "virtual_printer/virtual_printer.h"

namespace tf::testing {

// A PNG sheet.
struct Image {
  explicit Image(const std::string& path) : surface(cairo_image_surface_create_from_png(path.c_str())) {}
  ~Image() { cairo_surface_destroy(surface); }
  bool ok() const { return cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS; }
  int width() const { return cairo_image_surface_get_width(surface); }
  int height() const { return cairo_image_surface_get_height(surface); }
  bool ink(int x, int y) const {
    const unsigned char* row =
        cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
    const uint32_t pixel = reinterpret_cast<const uint32_t*>(row)[x];
    return ((pixel >> 8) & 0xFF) < 128;
  }
  // Rows from y0 to y1 with ink between x0 and x1: first and last.
  std::pair<int, int> inkRows(int x0, int x1, int y0, int y1) const {
    int first = -1, last = -1;
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) {
        if (ink(x, y)) {
          if (first < 0) first = y;
          last = y;
          break;
        }
      }
    }
    return {first, last};
  }
  std::set<int> inkColumns(int x0, int x1, int y0, int y1) const {
    std::set<int> columns;
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) {
        if (ink(x, y)) columns.insert(x);
      }
    }
    return columns;
  }
  cairo_surface_t* surface;
};

inline int64_t renderToFile(PrinterModel model, const std::string& stream, const std::string& path,
                            Paper paper = Paper::letter) {
  std::string error;
  auto out = openPageOutput(path, error, paperSize(paper));
  EXPECT_TRUE(out) << error;
  if (!out) return -1;
  VirtualPrinter printer(model, *out, {}, paper);
  printer.feed(stream);
  printer.finish();
  EXPECT_TRUE(out->close(error)) << error;
  return printer.pages();
}

// The pages of a PDF, given its bytes.
inline int pdfPageCount(const std::string& pdf) {
  int pages = 0;
  for (size_t at = pdf.find("/Type /Page"); at != std::string::npos; at = pdf.find("/Type /Page", at + 1)) {
    if (pdf.compare(at, 12, "/Type /Pages") != 0) ++pages;
  }
  return pages;
}

// The size of each page of a PDF, given its bytes, in points, as pdfinfo
// reads them (a page may inherit its size from the page tree).
inline std::vector<PaperSize> pdfPageSizes(const std::string& pdf) {
  char name[] = "/tmp/tf-pages-XXXXXX";
  const int fd = ::mkstemp(name);
  if (fd < 0) return {};
  const bool written = ::write(fd, pdf.data(), pdf.size()) == static_cast<ssize_t>(pdf.size());
  ::close(fd);
  std::vector<PaperSize> sizes;
  std::FILE* p = written
                     ? ::popen(("pdfinfo -f 1 -l 1000000 " + std::string(name) + " 2>/dev/null").c_str(), "r")
                     : nullptr;
  if (p != nullptr) {
    char line[256];
    while (std::fgets(line, sizeof line, p) != nullptr) {
      int page = 0;
      double w = 0, h = 0;
      if (std::sscanf(line, "Page %d size: %lf x %lf pts", &page, &w, &h) == 3) sizes.push_back({w, h});
    }
    ::pclose(p);
  }
  ::unlink(name);
  return sizes;
}

inline constexpr double kPx = 300.0 / 72;  // PNG pixels per point

}  // namespace tf::testing
