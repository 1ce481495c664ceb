/*
 * Chooses the PDF or cairo writer by the path's ending, with the same two tests for checking a
 * path as for opening it.
 */
#include "virtual_printer/page_output.h"

#include "virtual_printer/cairo_page_output.h"
#include "virtual_printer/pdf_page_output.h"

namespace tf {

// Only the path is folded to lower case, so extension must be given in lower case: "A.PDF" matches
// ".pdf", while ".pdf" alone has no name and fails.
bool hasExtension(const std::string& path, std::string_view extension) {
  if (path.size() <= extension.size()) return false;
  for (size_t i = 0; i < extension.size(); ++i) {
    const char c = path[path.size() - extension.size() + i];
    if ((c >= 'A' && c <= 'Z' ? c + 32 : c) != extension[i]) return false;
  }
  return true;
}

bool isPageOutputPath(const std::string& path) {
  return hasExtension(path, ".pdf") || CairoPageOutput::isOutputPath(path);
}

std::unique_ptr<PageOutput> openPageOutput(const std::string& path, std::string& error, PaperSize sheet) {
  if (hasExtension(path, ".pdf")) return PdfPageOutput::open(path, error, sheet);
  if (CairoPageOutput::isOutputPath(path)) return CairoPageOutput::open(path, error, sheet);
  error = path + ": the output must end in .pdf, .png, .ps or .svg";
  return nullptr;
}

}  // namespace tf
