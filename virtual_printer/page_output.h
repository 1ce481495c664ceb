// Where the virtual printer's pages are written: a PDF file (one page a
// sheet, pdf_page_output.h), PNG files (NAME-1.png, NAME-2.png, ... at 300
// dots per inch, one a sheet, cairo_page_output.h), or a PDF handed on as it
// is made (a CUPS job).
#pragma once

#include <memory>
#include <string>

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

// True when path names an output openPageOutput can write: a name ending in
// ".pdf" or ".png", in any case.
bool isPageOutputPath(const std::string& path);

// The output path names, for sheets of pageWidth x pageHeight points;
// nothing (and the reason in error) when it cannot be written.
std::unique_ptr<PageOutput> openPageOutput(const std::string& path, std::string& error,
                                           double pageWidth = kPageWidth, double pageHeight = kPageHeight);

}  // namespace tf
