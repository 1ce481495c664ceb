// Where the virtual printer's pages are written: a PDF file (one page a
// sheet, pdf_page_output.h), or a PDF handed on as it is made (a CUPS job);
// with cairo (cairo_page_output.h) PNG files (NAME-1.png, NAME-2.png, ... at
// 300 dots per inch, one a sheet), a PostScript file or SVG files (one a
// sheet).
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "core/paper.h"
#include "virtual_printer/page_canvas.h"

namespace tf {

// A canvas that writes its pages; each page goes out when it ends.
class PageOutput : public PageCanvas {
 public:
  // Finishes the output (a PDF's last objects; the file takes its name);
  // false, and why, on a failure.
  virtual bool close(std::string& error) = 0;
  // Closes it without writing the file: a PDF file keeps what it held
  // before (sheets already written as PNG stay).
  virtual void discard() = 0;
};

// True when path ends in extension (".pdf"), in any case, after a name.
bool hasExtension(const std::string& path, std::string_view extension);

// True when path names an output openPageOutput can write: a name ending in
// ".pdf", ".png", ".ps" or ".svg", in any case.
bool isPageOutputPath(const std::string& path);

// The output path names, every page a sheet of that size; nothing (and the
// reason in error) when it cannot be written.
std::unique_ptr<PageOutput> openPageOutput(const std::string& path, std::string& error,
                                           PaperSize sheet = paperSize(Paper::letter));

}  // namespace tf
