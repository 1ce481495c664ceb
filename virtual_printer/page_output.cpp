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

bool isPageOutputPath(const std::string& path) {
  return endsWith(path, ".pdf") || CairoPageOutput::isOutputPath(path);
}

std::unique_ptr<PageOutput> openPageOutput(const std::string& path, std::string& error, PaperSize sheet) {
  if (endsWith(path, ".pdf")) return PdfPageOutput::open(path, error, sheet);
  if (CairoPageOutput::isOutputPath(path)) return CairoPageOutput::open(path, error, sheet);
  error = path + ": the output must end in .pdf, .png, .ps or .svg";
  return nullptr;
}

}  // namespace tf
