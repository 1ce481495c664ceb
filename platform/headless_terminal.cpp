#include "platform/headless_terminal.h"

#include <algorithm>

namespace tf::platform {

HeadlessTerminal::HeadlessTerminal(VirtualClock& clock, bool mouse) : clock_(clock), mouse_(mouse) {}

void HeadlessTerminal::add(InputEvent event) {
  script_.push_back({clock_.now(), pendingDelay_, std::move(event)});
  pendingDelay_ = 0;
}

void HeadlessTerminal::typeText(std::string_view text) {
  for (char c : text) add(InputEvent::keyEvent(std::string(1, c)));
}

void HeadlessTerminal::pressKey(std::string key) { add(InputEvent::keyEvent(std::move(key))); }

void HeadlessTerminal::pressExtended(uint8_t scanCode) {
  add(InputEvent::keyEvent(std::string(1, '\0') + static_cast<char>(scanCode)));
}

void HeadlessTerminal::moveMouse(int row, int col, int buttons) {
  add(InputEvent::mouseEvent(buttons, row - 1, col - 1));
}

void HeadlessTerminal::pressMouse(int row, int col, int button) {
  add(InputEvent::mouseEvent(button == 2 ? 2 : 1, row - 1, col - 1));
}

void HeadlessTerminal::releaseMouse(int row, int col) { add(InputEvent::mouseEvent(0, row - 1, col - 1)); }

void HeadlessTerminal::present(const Frame& frame, const CursorState& cursor,
                               const PointerState& pointer) {
  presented_ = frame;
  history_.push_back(frame);
  if (history_.size() > 512) history_.pop_front();
  cursor_ = cursor;
  pointer_ = pointer;
  ++presentCount_;
  showingGraphics_ = false;
}

bool HeadlessTerminal::presentGraphics(const GraphicsScreen& screen) {
  if (!graphicsAvailable_) return false;
  presentedGraphics_ = screen;
  showingGraphics_ = true;
  ++graphicsPresents_;
  return true;
}

void HeadlessTerminal::checkIdle() {
  if (script_.empty() && clock_.now() - lastDelivery_ > idleLimit_) throw ScriptExhausted();
}

double HeadlessTerminal::nextDue() const {
  const Scripted& next = script_.front();
  // A pause scripted before an event counts from the moment the event before
  // it was delivered, so "pause(2) then key" means two seconds of waiting.
  return std::max(next.notBefore, lastDelivery_) + next.delay;
}

std::vector<InputEvent> HeadlessTerminal::readInput() {
  std::vector<InputEvent> out;
  if (!script_.empty()) {
    if (clock_.now() >= nextDue()) {
      // One event at a time keeps a press and its release apart, as on a
      // terminal that delivers them in separate reads.
      out.push_back(std::move(script_.front().event));
      script_.pop_front();
      lastDelivery_ = clock_.now();
    }
  }
  if (out.empty()) checkIdle();
  return out;
}

bool HeadlessTerminal::waitForInput(double seconds) {
  ++waits_;
  if (script_.empty()) {
    if (!(seconds < kWaitForever) || clock_.now() - lastDelivery_ > idleLimit_) throw ScriptExhausted();
    clock_.sleep(seconds);
    return false;
  }
  // Input wakes the wait as it would wake poll(): the clock moves on to the
  // next event, or by the time given when that comes first.
  const double due = nextDue(), now = clock_.now();
  if (due <= now) return true;
  clock_.sleep(std::min(seconds, due - now));
  return due <= clock_.now();
}

void HeadlessTerminal::suspend(int, int) {
  ++suspends_;
  suspended_ = true;
}

void HeadlessTerminal::resume() { suspended_ = false; }

}  // namespace tf::platform
