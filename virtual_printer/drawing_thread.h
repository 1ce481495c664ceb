// Inside the virtual printer's sinks: the printer stream drawn in a thread
// of its own, a few writes behind the print job, so the job makes the next
// lines while the pages of the last ones are drawn.  The writer hands each
// piece of the stream over with the printer and paper it was written for
// (which only the writer's thread may ask of the settings) and goes on; a
// failure of the drawing is told at a later hand-over or when the writer
// waits for the drawing to catch up.  What the printer has to tell about
// the stream is kept for the writer's thread to tell.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/paper.h"
#include "virtual_printer/printer_model.h"

namespace tf {

class DrawingThread {
 public:
  struct Piece {
    PrinterModel model;
    Paper paper;
    std::string bytes;
  };
  // Draws a piece on the drawing thread: the reason the drawing cannot go
  // on, or "".  What it throws fails the drawing with its message.
  using Draw = std::function<std::string(const Piece& piece)>;

  explicit DrawingThread(Draw draw) : draw_(std::move(draw)) {}
  // Draws what was handed over, then ends.
  ~DrawingThread() { stop(); }
  DrawingThread(const DrawingThread&) = delete;
  DrawingThread& operator=(const DrawingThread&) = delete;

  // Hands a piece over, waiting while a few wait already (memory stays the
  // same for any stream).  False, with the failure, once the drawing has
  // failed: nothing more is drawn then.
  bool handOver(Piece piece, std::string& failure);
  // Waits until at most behind of the pieces handed over are still to be
  // drawn (or being drawn); with none, everything handed over is drawn.
  // False, with the failure, when the drawing has failed.
  bool catchUp(size_t behind, std::string& failure);
  bool settle(std::string& failure) { return catchUp(0, failure); }
  // Draws what was handed over and ends the thread; the drawing's state is
  // the caller's again.
  void stop();

  // Keeps a message of the printer's, from any thread.
  void keep(const std::string& message);
  // The messages kept since the last time.
  std::vector<std::string> takeKept();

 private:
  static constexpr size_t kWaiting = 4;

  bool failed(std::string& failure) const {
    failure = failure_;
    return false;
  }
  void run();

  Draw draw_;
  std::mutex mutex_;
  std::condition_variable handedOver_;  // a piece waits, or the thread is to end
  std::condition_variable drawn_;       // a piece was drawn, or the drawing failed
  std::deque<Piece> pieces_;
  bool busy_ = false;  // a piece is being drawn
  bool stopping_ = false;
  std::string failure_;
  std::vector<std::string> kept_;
  std::thread thread_;
};

}  // namespace tf
