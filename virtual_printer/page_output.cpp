#include "virtual_printer/page_output.h"

#include <string_view>

#include "virtual_printer/cairo_page_output.h"
#include "virtual_printer/pdf_page_output.h"

namespace tf {
namespace {

bool endsWith(const std::string& text, std::string_view tail) {
  if (text.size() <= tail.size()) return false;
  for (size_t i = 0; i < tail.size(); ++i) {
    const char c = text[text.size() - tail.size() + i];
    if ((c >= 'A' && c <= 'Z' ? c + 32 : c) != tail[i]) return false;
  }
  return true;
}

}  // namespace

bool isPageOutputPath(const std::string& path) { return endsWith(path, ".pdf") || endsWith(path, ".png"); }

std::unique_ptr<PageOutput> openPageOutput(const std::string& path, std::string& error, double pageWidth,
                                           double pageHeight) {
  if (endsWith(path, ".png")) return CairoPageOutput::open(path, error, pageWidth, pageHeight);
  if (endsWith(path, ".pdf")) return PdfPageOutput::open(path, error, pageWidth, pageHeight);
  error = path + ": the output must end in .pdf or .png";
  return nullptr;
}

}  // namespace tf
