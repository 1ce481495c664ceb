// The sheets of a printer stream, any one drawn alone: the stream is kept in
// a file of its own while a virtual printer reads it for where each sheet
// starts, counting pages without drawing, in a thread of its own, so the
// first sheets can be shown while the later ones are still being counted.
//
// Memory does not grow with the stream: the stream itself stays on disk, in
// a file with no name that goes with the program, whatever way it ends;
// each sheet is remembered as where drawing it may start, and every few
// sheets a checkpoint of the printer (small: the soft fonts are shared)
// from which it can go on.  A sheet is drawn by a printer that goes on from
// the checkpoint before it, counting up to that place and drawing from
// there to the sheet's end into one 300-dpi raster, the same for every
// sheet.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/paper.h"
#include "platform/printer_device.h"
#include "viewer/sheet_source.h"
#include "virtual_printer/cairo_page_output.h"
#include "virtual_printer/printer_model.h"
#include "virtual_printer/virtual_printer.h"

namespace tf {

class SheetIndex : public SheetSource {
 public:
  // The sheets model prints of a stream on paper; the stream is kept in
  // directory ($TMPDIR, else /tmp).  Nothing, with why in error, when no
  // file can be made there.
  static std::unique_ptr<SheetIndex> open(PrinterModel model, Paper paper, const std::string& directory,
                                          std::string& error);
  ~SheetIndex() override;
  SheetIndex(const SheetIndex&) = delete;
  SheetIndex& operator=(const SheetIndex&) = delete;

  // The stream's next bytes; false, with why in error, when the file cannot
  // take them.
  bool write(std::string_view bytes, std::string& error);
  // A printer device's sink that writes here; the index outlives it.
  std::unique_ptr<platform::PrinterSink> sink();
  // The stream is whole: counting reads it to its end, and sheets can be
  // drawn.
  void endStream();
  // Waits until every sheet is counted.
  void waitCounted();

  int64_t sheetsKnown() const override;
  bool counting() const override;
  // Until sheet n is counted, or the counting has read another few
  // megabytes of the stream.
  void awaitSheets(int64_t n) override;
  // Draws once the stream has ended.
  SheetRaster drawSheet(int64_t n) override;

  Paper paper() const { return paper_; }

 private:
  SheetIndex(PrinterModel model, Paper paper, int fd);
  void count();
  // Reads the stream from offset up to end into printer, in pieces; false
  // when the file cannot be read or stop says so after a piece.
  template <class Stop>
  bool feed(VirtualPrinter& printer, uint64_t offset, uint64_t end, Stop stop);

  struct Checkpoint {
    uint64_t offset;
    PrinterCheckpoint printer;
  };

  const PrinterModel model_;
  const Paper paper_;
  const int fd_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  uint64_t written_ = 0;
  uint64_t countedTo_ = 0;  // the stream read by the counting printer
  bool ended_ = false;
  bool stopping_ = false;
  bool counted_ = false;
  // Where drawing sheet n may start (drawFrom_[n - 1]): a place in the
  // stream before any of its ink, the last piece boundary before it where
  // the printer was not yet on it, or the one before that.
  std::vector<uint64_t> drawFrom_;
  std::vector<Checkpoint> checkpoints_;  // by offset, the first at 0
  std::unique_ptr<CairoPageOutput> raster_;
  std::thread counter_;
};

}  // namespace tf
