// Batch mode's account of each document on standard error: while it is
// crunched and printed, one progress line that rewrites itself (on a
// terminal only): the document, how much of it has been read, the sheets so
// far and the rate; and when it has printed, a summary line that stays
// (also without a terminal):
//
//   notes.txt: 45%, 12 sheets, 3.4 MB/s
//   notes.txt: printing sheet 7 of 12, 2.0 sheets/s
//   notes.txt: 12 sheets (saved 35 pages) on office-laser
//
// The line is drawn at most ten times a second, by the clock it is given,
// and not at all for a document done within a tenth of a second.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "ui/progress_sink.h"

namespace tf {

class BatchProgress : public ProgressSink {
 public:
  using Write = std::function<void(std::string_view)>;
  // live: standard error is a terminal, which gets the progress line;
  // quiet: neither the progress line nor the summary.  width: the columns
  // the line may take (the terminal's width less one).
  BatchProgress(platform::Clock& clock, bool live, bool quiet, Write write, int width);

  // A document begins: name as it is told, size in bytes when known.
  void startDocument(const std::string& name, std::optional<int64_t> size);
  void documentRead(int64_t bytes) override;
  // Counted; shown with the next change of what has been read.
  void blockCrunched() override;
  void sheetPrinting(int64_t sheet) override;

  // Takes the progress line away, if shown, so that another line can be
  // written to standard error; it comes back with the next change.
  void clear();
  // The document has printed: the progress line gives way to its summary.
  void printed(int64_t sheets, int64_t pagesSaved, const std::string& printer);
  // The document ended without printing.
  void ended() { clear(); }

  bool shown() const { return shown_ > 0; }

  // The summary line, without its line end.
  static std::string summary(const std::string& name, int64_t sheets, int64_t pagesSaved,
                             const std::string& printer);

 private:
  void update();
  std::string progressText() const;

  platform::Clock& clock_;
  const bool live_;
  const bool quiet_;
  Write write_;
  const size_t width_;

  std::string name_;
  std::optional<int64_t> size_;
  double start_ = 0;
  double printStart_ = 0;
  double lastDrawn_ = 0;
  int64_t bytes_ = 0;
  int64_t blocks_ = 0;
  int64_t sheet_ = 0;  // the sheet being printed; 0 while crunching
  size_t shown_ = 0;   // the length of the line on the terminal; 0: none
};

}  // namespace tf
