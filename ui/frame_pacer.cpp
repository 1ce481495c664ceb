#include "ui/frame_pacer.h"

namespace tf {

namespace {

constexpr double kFlushInterval = 1.0 / 30;  // a bounded frame rate during long work

}  // namespace

bool FramePacer::written() {
  dirty_ = true;
  idleReads_ = 0;
  return due();
}

bool FramePacer::due() {
  // Reading the clock costs little, but long work draws or ticks for every
  // line it handles.
  if (painting_ || ++writesSinceClockCheck_ < 32) return false;
  writesSinceClockCheck_ = 0;
  return clock_.now() - lastFlush_ >= kFlushInterval;
}

bool FramePacer::overdue() { return dirty_ && clock_.now() - lastFlush_ >= kFlushInterval; }

void FramePacer::shown() {
  dirty_ = false;
  lastFlush_ = clock_.now();
}

void FramePacer::paint() {
  if (!painter_ || painting_) return;
  painting_ = true;
  painter_();
  painting_ = false;
}

}  // namespace tf
