// The sheets a viewer shows: how many there are so far, and any one of them
// drawn alone as the printer would print it.
#pragma once

#include <cstdint>

#include "virtual_printer/cairo_page_output.h"

namespace tf {

// A sheet's dots, 300 to the inch, one byte each from 0 (ink) to 255
// (paper), row by row from the top.
using SheetRaster = CairoPageOutput::Raster;

class SheetSource {
 public:
  virtual ~SheetSource() = default;
  // The sheets known so far, each of which can be drawn; while counting()
  // more may come.
  virtual int64_t sheetsKnown() const = 0;
  virtual bool counting() const = 0;
  // Waits, while counting goes on, until sheet n is known or counting has
  // gone some way further (a fraction of a second of it), so that a viewer
  // shows a sheet as soon as it is there and still answers keys meanwhile.
  virtual void awaitSheets(int64_t /*n*/) {}
  // Sheet n, 1 to sheetsKnown(), there until the next sheet is drawn; no
  // pixels when it cannot be drawn.
  virtual SheetRaster drawSheet(int64_t n) = 0;
};

}  // namespace tf
