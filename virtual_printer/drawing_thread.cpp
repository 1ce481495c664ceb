/*
 * Runs draw_ on one background thread fed through a bounded queue. The writer queues pieces and
 * run() takes them in order, both under mutex_, with one condition variable for each direction.
 * The first failure stays in failure_, ends the thread and makes later hand-overs return false.
 */
#include "virtual_printer/drawing_thread.h"

#include <exception>
#include <utility>

namespace tf {

bool DrawingThread::handOver(Piece piece, std::string& failure) {
  std::unique_lock<std::mutex> lock(mutex_);
  drawn_.wait(lock, [this] { return pieces_.size() < kWaiting || !failure_.empty(); });
  if (!failure_.empty()) return failed(failure);
  pieces_.push_back(std::move(piece));
  // Started by the first piece, and again by one handed over after stop(), hence the reset of
  // stopping_.
  if (!thread_.joinable()) {
    stopping_ = false;
    thread_ = std::thread([this] { run(); });
  }
  lock.unlock();
  handedOver_.notify_one();
  return true;
}

bool DrawingThread::catchUp(size_t behind, std::string& failure) {
  std::unique_lock<std::mutex> lock(mutex_);
  // The piece being drawn has left the queue, so busy_ counts it: with behind 0, an empty queue
  // alone is not enough.
  drawn_.wait(lock, [&] { return pieces_.size() + (busy_ ? 1 : 0) <= behind || !failure_.empty(); });
  return failure_.empty() || failed(failure);
}

void DrawingThread::stop() {
  if (!thread_.joinable()) return;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  handedOver_.notify_all();
  thread_.join();
}

void DrawingThread::keep(const std::string& message) {
  const std::lock_guard<std::mutex> lock(mutex_);
  kept_.push_back(message);
}

std::vector<std::string> DrawingThread::takeKept() {
  const std::lock_guard<std::mutex> lock(mutex_);
  return std::exchange(kept_, {});
}

void DrawingThread::run() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (true) {
    handedOver_.wait(lock, [this] { return !pieces_.empty() || stopping_; });
    // Checked instead of stopping_, so queued pieces are drawn before the thread ends.
    if (pieces_.empty()) return;
    Piece piece = std::move(pieces_.front());
    pieces_.pop_front();
    busy_ = true;
    // Drawing without the lock lets the writer queue more and draw_ call keep(), which takes
    // mutex_.
    lock.unlock();
    std::string failure;
    try {
      failure = draw_(piece);
    } catch (const std::exception& e) {
      failure = std::string("the virtual printer: ") + e.what();
    } catch (...) {
      failure = "the virtual printer failed";
    }
    lock.lock();
    busy_ = false;
    if (!failure.empty() && failure_.empty()) {
      failure_ = failure;
      pieces_.clear();
    }
    drawn_.notify_all();
    if (!failure_.empty()) return;
  }
}

}  // namespace tf
