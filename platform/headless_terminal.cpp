#include "platform/headless_terminal.h"

#include <algorithm>

#include "platform/cp437.h"

namespace tf::platform {

std::string cellsText(const Cell* cells, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) {
    const Cell& cell = cells[i];
    if (cell.rightHalf()) continue;
    appendUtf8(out, cell.unicode != 0 ? cell.unicode : cp437ToUnicode(cell.ch));
    for (char32_t mark : cell.marks)
      if (mark != 0) appendUtf8(out, mark);
  }
  return out;
}

std::string HeadlessTerminal::presentedText(int row, int fromCol, int toCol) const {
  return cellsText(&presented_[static_cast<size_t>((row - 1) * kScreenCols + fromCol - 1)],
                   toCol - fromCol + 1);
}

HeadlessTerminal::HeadlessTerminal(VirtualClock& clock, bool mouse) : clock_(clock), mouse_(mouse) {}

void HeadlessTerminal::add(InputEvent event, WindowSize size) {
  script_.push_back({clock_.now(), pendingDelay_, std::move(event), pendingCue_, waits_, presents_, size});
  pendingDelay_ = 0;
  pendingCue_ = Cue::none;
}

void HeadlessTerminal::typeText(std::string_view text) {
  for (char c : text) add(InputEvent::keyEvent(std::string(1, c)));
}

void HeadlessTerminal::answerLines(std::string_view text) {
  while (!text.empty()) {
    const size_t end = std::min(text.find('\r'), text.size() - 1) + 1;
    answer(text.substr(0, end));
    text.remove_prefix(end);
  }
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

void HeadlessTerminal::present(const Frame& frame, const CursorState& cursor, const PointerState& pointer) {
  presented_ = frame;
  if (historyLimit_ > 0) {
    history_.push_back(frame);
    if (history_.size() > historyLimit_) history_.pop_front();
  }
  cursor_ = cursor;
  pointer_ = pointer;
  ++presentCount_;
  ++presents_;
  showingGraphics_ = false;
}

bool HeadlessTerminal::presentGraphics(const GraphicsScreen& screen) {
  if (!graphicsAvailable_) return false;
  presentedGraphics_ = screen;
  showingGraphics_ = true;
  ++graphicsPresents_;
  ++presents_;
  return true;
}

void HeadlessTerminal::presentImage(const GreyImage& image, const CellArea& area) {
  image_ = image;
  imageArea_ = area;
  imageShown_ = true;
  ++imagePresents_;
  ++presents_;
}

void HeadlessTerminal::presentWindowRow(int row, const std::string& text, uint8_t attribute) {
  windowRow_ = row;
  windowRowText_ = text;
  windowRowAttribute_ = attribute;
  windowRowShown_ = true;
  ++presents_;
}

std::string HeadlessTerminal::windowRowText() const {
  std::string utf8;
  for (const char byte : windowRowText_) appendUtf8(utf8, cp437ToUnicode(static_cast<uint8_t>(byte)));
  return utf8;
}

void HeadlessTerminal::checkIdle() {
  if (script_.empty() && clock_.now() - lastDelivery_ > idleLimit_) throw ScriptExhausted();
}

std::optional<double> HeadlessTerminal::nextDue() const {
  const Scripted& next = script_.front();
  if (next.cue == Cue::wait && waits_ <= std::max(next.waitsAtScripting, waitsAtLastDelivery_))
    return std::nullopt;
  if (next.cue == Cue::present && presents_ <= std::max(next.presentsAtScripting, presentsAtLastDelivery_))
    return std::nullopt;
  // A pause scripted before an event counts from the moment the event before
  // it was delivered, so "pause(2) then key" means two seconds of waiting.
  return std::max(next.notBefore, lastDelivery_) + next.delay;
}

std::vector<InputEvent> HeadlessTerminal::readInput() {
  std::vector<InputEvent> out;
  if (!script_.empty()) {
    std::optional<double> due = nextDue();
    if (due && clock_.now() >= *due) {
      // One event at a time keeps a press and its release apart, as on a
      // terminal that delivers them in separate reads.
      if (script_.front().event.kind == InputEvent::Kind::Resize) {
        window_ = script_.front().size;
        imageShown_ = windowRowShown_ = false;  // drawn for the old size: gone
      }
      out.push_back(std::move(script_.front().event));
      script_.pop_front();
      lastDelivery_ = clock_.now();
      waitsAtLastDelivery_ = waits_;
      presentsAtLastDelivery_ = presents_;
    }
  }
  if (out.empty()) checkIdle();
  return out;
}

bool HeadlessTerminal::waitForInput(double seconds) {
  ++waits_;
  // The wait itself releases an event that waited for the program to wait.
  std::optional<double> due;
  if (!script_.empty()) due = nextDue();
  if (!due) {
    // Nothing comes: the script is done, or its next event waits for a
    // frame that only the passing of time can make the program draw.
    if (!(seconds < kWaitForever) || clock_.now() - lastDelivery_ > idleLimit_) throw ScriptExhausted();
    clock_.sleep(seconds);
    return false;
  }
  // Input wakes the wait as it would wake poll(): the clock moves on to the
  // next event, or by the time given when that comes first.
  const double now = clock_.now();
  if (*due <= now) return true;
  clock_.sleep(std::min(seconds, *due - now));
  return *due <= clock_.now();
}

void HeadlessTerminal::suspend(int, int) {
  ++suspends_;
  suspended_ = true;
}

void HeadlessTerminal::resume() { suspended_ = false; }

}  // namespace tf::platform
