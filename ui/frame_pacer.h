// When the console shows its buffer.  Long work draws far faster than anyone
// can see (the crunch's progress line, once per line read), so drawing only
// marks the screen out of date and a flush follows at a bounded frame rate.
// The pacer also keeps the deferred painter, and counts the empty keyboard
// reads of a loop that only polls, which must not spin at full speed.
#pragma once

#include <functional>

#include "platform/clock.h"

namespace tf {

class FramePacer {
 public:
  explicit FramePacer(platform::Clock& clock) : clock_(clock) {}

  // What the terminal shows is out of date.
  void markDirty() { dirty_ = true; }
  bool dirty() const { return dirty_; }
  // Something was drawn: out of date, and the polling loop is busy.  True
  // when a flush is due.
  bool written();
  // True when a flush is due: checked on every write and tick, but the clock
  // is read only every few calls, and never while the painter is drawing, so
  // it is never shown half done.
  bool due();
  // True when what is out of date has waited a frame or more.
  bool overdue();
  // The terminal shows the buffer as it is now.
  void shown();

  // A painter runs before every flush, so the buffer is up to date whenever it
  // is shown.  An empty function removes it.
  void setPainter(std::function<void()> painter) { painter_ = std::move(painter); }
  // Runs the painter, unless there is none or it is already drawing.
  void paint();

  // A keyboard read found no key.  True when the loop has polled so often
  // with nothing drawn that it should yield for a moment.
  bool emptyRead() { return ++idleReads_ > 200; }
  // A read took a key.
  void keyRead() { idleReads_ = 0; }
  // The loop waited for input: it does not spin.
  void waited() { idleReads_ = 0; }

 private:
  platform::Clock& clock_;
  std::function<void()> painter_;
  bool painting_ = false;
  bool dirty_ = true;
  double lastFlush_ = -1;
  int writesSinceClockCheck_ = 0;
  int idleReads_ = 0;
};

}  // namespace tf
