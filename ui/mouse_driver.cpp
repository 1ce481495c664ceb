/*
 * Turns queued terminal mouse events into a button state and position that callers poll. Events
 * wait in queue() until update() applies them to the state that status() and pointer() read. After
 * reset() without a mouse, queue(), show() and hide() do nothing.
 */
#include "ui/mouse_driver.h"

namespace tf {

bool MouseDriver::reset(bool mouseAttached) {
  available_ = mouseAttached;
  showCount_ = -1;
  events_.clear();
  state_.buttons = 0;
  pressReported_ = true;
  return available_;
}

namespace {

constexpr size_t kMaxEvents = 256;

}  // namespace

void MouseDriver::queue(const platform::InputEvent& event) {
  if (!available_) return;
  if (!events_.empty()) {
    // The buttons before the last event waiting: a move after a move with
    // the same buttons only changes where the pointer ends up.
    const int before = events_.size() >= 2 ? events_[events_.size() - 2].buttons : state_.buttons;
    // With a press waiting, the first move after it is queued and later ones overwrite that move,
    // so the press keeps its own position.
    if (events_.back().buttons == before && event.buttons == before) {
      events_.back() = event;
      return;
    }
  }
  if (events_.size() >= kMaxEvents) events_.pop_front();
  events_.push_back(event);
}

bool MouseDriver::buttonChangeWaiting() const {
  int buttons = state_.buttons;
  for (const auto& e : events_) {
    if (e.buttons != buttons) return true;
    buttons = e.buttons;
  }
  return false;
}

bool MouseDriver::show() {
  // The count stops at 0, so extra shows don't add up, but two hides from 0 need two shows.
  if (!available_ || showCount_ >= 0) return false;
  ++showCount_;
  return true;
}

bool MouseDriver::hide() {
  if (!available_) return false;
  --showCount_;
  return true;
}

bool MouseDriver::update() {
  bool changed = false;
  while (!events_.empty()) {
    const platform::InputEvent& e = events_.front();
    bool wasDown = state_.buttons != 0;
    if (e.buttons == 0 && wasDown && !pressReported_) break;
    bool pressed = (e.buttons & ~state_.buttons) != 0;
    state_.buttons = e.buttons;
    state_.x = e.col0 * 8;
    state_.y = e.row0 * 8;
    positionKnown_ = true;
    changed = true;
    events_.pop_front();
    // Stopping at a press lets a click queued whole show its button down before the next call
    // applies the release.
    if (pressed) {
      pressReported_ = false;
      break;
    }
  }
  if (state_.buttons != 0) pressReported_ = true;
  return changed;
}

MouseStatus MouseDriver::status() const {
  if (!available_) return {0, state_.x, state_.y};
  return state_;
}

void MouseDriver::moveTo(int row, int col) {
  // Eight units per cell, from 0: column 10 gives 72, which pointer() divides back to 9.
  state_.x = (col - 1) * 8;
  state_.y = (row - 1) * 8;
  positionKnown_ = true;
}

platform::PointerState MouseDriver::pointer() const {
  return {shown() && positionKnown_, state_.y / 8, state_.x / 8};
}

}  // namespace tf
