#include "ui/console.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

#include "core/number_form.h"
#include "core/settings.h"

namespace tf {

std::string key::extended(uint8_t scanCode) { return std::string(1, '\0') + static_cast<char>(scanCode); }

namespace {

constexpr double kFlushInterval = 1.0 / 30;  // a bounded frame rate during long work
constexpr int kMaxReply = 255;

uint8_t makeAttribute(int fg, int bg) {
  fg &= 31;
  bg &= 15;
  return static_cast<uint8_t>((fg >= 16 ? 0x80 : 0) | ((bg & 7) << 4) | (fg & 15));
}

// The reply rules of a text prompt: blanks trimmed, quotes of a wholly quoted
// reply removed, a comma outside double quotes refused.
bool acceptText(std::string& reply) {
  size_t first = reply.find_first_not_of(' ');
  if (first == std::string::npos) {
    reply.clear();
    return true;
  }
  size_t last = reply.find_last_not_of(' ');
  reply = reply.substr(first, last - first + 1);
  if (reply.front() == '"') {
    size_t closing = reply.find('"', 1);
    if (closing == std::string::npos) {
      reply.erase(0, 1);
      return true;
    }
    if (reply.find_first_not_of(' ', closing + 1) != std::string::npos) return false;
    reply = reply.substr(1, closing - 1);
    return true;
  }
  bool quoted = false;
  for (char c : reply) {
    if (c == '"') quoted = !quoted;
    if (c == ',' && !quoted) return false;
  }
  return true;
}

// A whole reply that is one decimal number.
std::optional<int16_t> parseNumberReply(const std::string& reply) {
  size_t i = 0;
  if (i < reply.size() && (reply[i] == '+' || reply[i] == '-')) ++i;
  bool digits = false;
  while (i < reply.size() && std::isdigit(static_cast<unsigned char>(reply[i]))) ++i, digits = true;
  if (i < reply.size() && reply[i] == '.') {
    ++i;
    while (i < reply.size() && std::isdigit(static_cast<unsigned char>(reply[i]))) ++i, digits = true;
  }
  if (!digits) return std::nullopt;
  if (i < reply.size() && (reply[i] == 'e' || reply[i] == 'E')) {
    ++i;
    if (i < reply.size() && (reply[i] == '+' || reply[i] == '-')) ++i;
    bool expDigits = false;
    while (i < reply.size() && std::isdigit(static_cast<unsigned char>(reply[i]))) ++i, expDigits = true;
    if (!expDigits) return std::nullopt;
  }
  if (i != reply.size()) return std::nullopt;
  return roundToInt16(std::strtod(reply.c_str(), nullptr));
}

}  // namespace

Console::Console(platform::Terminal& terminal, platform::Clock& clock)
    : terminal_(terminal), clock_(clock) {
  for (auto& c : cells_) c = {' ', 7};
}

// --- screen -----------------------------------------------------------------

void Console::setTextMode() {
  graphicsMode_ = false;
  windowTop_ = 1;
  windowBottom_ = kRows;
  clearScreen();
}

void Console::setColor(int fg, int bg) { attr_ = makeAttribute(fg, bg); }

void Console::clearScreen() {
  if (graphicsMode_) {
    graphics_.clear();
    row_ = col_ = 1;
    markWritten();
    return;
  }
  for (int r = windowTop_; r <= windowBottom_; ++r)
    for (int c = 1; c <= kCols; ++c) cell(r, c) = {' ', attr_};
  if (windowTop_ == 1 && windowBottom_ == kRows && contentUnknown_) {
    // A shell command drew over the screen; this clear replaces all of it.
    terminal_.invalidate();
    contentUnknown_ = false;
  }
  row_ = windowTop_;
  col_ = 1;
  markWritten();
}

void Console::locate(int row, int col) {
  row_ = std::clamp(row, 1, kRows);
  col_ = std::clamp(col, 1, kCols);
  if (cursorShown_) dirty_ = true;
}

void Console::putChar(uint8_t ch) {
  if (col_ > kCols) lineBreak();
  if (graphicsMode_)
    graphics_.putText(row_, col_, ch);
  else
    cell(row_, col_) = {ch, attr_};
  ++col_;
}

void Console::lineBreak() {
  col_ = 1;
  if (row_ == windowBottom_)
    scrollWindow();
  else if (row_ < kRows)
    ++row_;
}

void Console::scrollWindow() {
  if (graphicsMode_) {
    graphics_.scrollUp();
    return;
  }
  for (int r = windowTop_; r < windowBottom_; ++r)
    for (int c = 1; c <= kCols; ++c) cell(r, c) = cell(r + 1, c);
  for (int c = 1; c <= kCols; ++c) cell(windowBottom_, c) = {' ', attr_};
}

void Console::printText(std::string_view text) {
  for (char ch : text) putChar(static_cast<uint8_t>(ch));
  markWritten();
}

void Console::printLine(std::string_view text) {
  for (char ch : text) putChar(static_cast<uint8_t>(ch));
  lineBreak();
  markWritten();
}

uint8_t Console::cellChar(int row, int col) const {
  if (row < 1 || row > kRows || col < 1 || col > kCols) return ' ';
  return cell(row, col).ch;
}

uint8_t Console::cellAttribute(int row, int col) const {
  if (row < 1 || row > kRows || col < 1 || col > kCols) return 0;
  return cell(row, col).attr;
}

void Console::beep() {
  flush();
  terminal_.beep();
}

void Console::setTextWindow(int top, int bottom) {
  top = std::clamp(top, 1, kRows);
  bottom = std::clamp(bottom, top, kRows);
  windowTop_ = top;
  windowBottom_ = bottom;
  row_ = top;
  col_ = 1;
}

// --- graphics ----------------------------------------------------------------

bool Console::setGraphicsMode() {
  graphics_.clear();
  if (!terminal_.presentGraphics(graphics_)) return false;
  graphicsMode_ = true;
  windowTop_ = 1;
  windowBottom_ = kRows;
  row_ = col_ = 1;
  dirty_ = false;
  lastFlush_ = clock_.now();
  return true;
}

void Console::fillRectangle(int x1, int y1, int x2, int y2, int colour) {
  if (!graphicsMode_) return;
  graphics_.fillRectangle(x1, y1, x2, y2, colour != 0);
  markWritten();
}

void Console::clearPixel(int x, int y) {
  if (!graphicsMode_) return;
  graphics_.setPixel(x, y, false);
  markWritten();
}

// --- flushing ------------------------------------------------------------------

void Console::markWritten() {
  dirty_ = true;
  idleReads_ = 0;
  flushIfDue();
}

void Console::flushIfDue() {
  // Reading the clock costs little, but long work draws or ticks for every
  // line it handles; look at the clock only every few calls.  A painter that
  // is drawing is never shown half done.
  if (painting_ || ++writesSinceClockCheck_ < 32) return;
  writesSinceClockCheck_ = 0;
  if (clock_.now() - lastFlush_ >= kFlushInterval) flush();
}

void Console::flush() {
  if (painter_ && !painting_) {
    painting_ = true;
    painter_();
    painting_ = false;
  }
  if (!dirty_) return;
  if (graphicsMode_) {
    terminal_.presentGraphics(graphics_);
    dirty_ = false;
    lastFlush_ = clock_.now();
    return;
  }
  platform::CursorState cursor{cursorShown_, row_, std::min(col_, kCols)};
  platform::PointerState pointer{pointerShown() && pointerKnown_, mouse_.y / 8, mouse_.x / 8};
  terminal_.present(cells_, cursor, pointer);
  dirty_ = false;
  lastFlush_ = clock_.now();
}

int Console::runOutside(const std::function<int()>& work) {
  flush();
  terminal_.suspend(row_, std::min(col_, kCols));
  int result = work();
  terminal_.resume();
  contentUnknown_ = true;
  dirty_ = true;
  return result;
}

// --- keyboard ------------------------------------------------------------------

void Console::pumpInput() {
  for (auto& event : terminal_.readInput()) {
    if (event.kind == platform::InputEvent::Kind::Key) {
      keys_.push_back(std::move(event.key));
    } else if (mouseAvailable_) {
      mouseEvents_.push_back(event);
    }
  }
}

void Console::idle() {
  // A loop that only polls the keyboard (the menu bar without a mouse) would
  // spin at full speed; after many empty reads with nothing drawn, yield a
  // few milliseconds each time.  Work that draws between reads never waits.
  if (dirty_ && clock_.now() - lastFlush_ >= kFlushInterval) flush();
  if (++idleReads_ > 200) {
    flush();
    terminal_.waitForInput(0.005);
  }
}

std::string Console::readKey() {
  pumpInput();
  if (keys_.empty()) {
    idle();
    return "";
  }
  std::string k = std::move(keys_.front());
  keys_.pop_front();
  idleReads_ = 0;
  if (abortWatch_ && k == key::extended(key::kF10)) abortSeen_ = true;
  return k;
}

void Console::watchAbortKey(bool on) {
  abortWatch_ = on;
  abortSeen_ = false;
}

bool Console::takeAbortKey() {
  if (!abortWatch_) return false;
  pumpInput();
  const std::string f10 = key::extended(key::kF10);
  auto it = std::find(keys_.begin(), keys_.end(), f10);
  if (it != keys_.end()) {
    keys_.erase(it);
    abortSeen_ = true;
  }
  bool seen = abortSeen_;
  abortSeen_ = false;
  return seen;
}

std::string Console::waitKey() {
  for (;;) {
    std::string k = readKey();
    if (!k.empty()) return k;
    flush();
    terminal_.waitForInput(0.02);
  }
}

std::string Console::editReply(int startRow, int startCol) {
  const int start = (startRow - 1) * kCols + (startCol - 1);
  const int room = kRows * kCols - start;
  const int maxLength = std::max(0, std::min(kMaxReply, room));
  std::string reply;
  auto place = [&](int index) {
    int linear = start + index;
    if (linear >= kRows * kCols) {
      row_ = kRows, col_ = kCols + 1;
    } else {
      row_ = linear / kCols + 1, col_ = linear % kCols + 1;
    }
  };
  auto show = [&](int index, uint8_t ch) {
    int linear = start + index;
    cells_[linear] = {ch, attr_};
  };
  cursorShown_ = true;
  place(0);
  dirty_ = true;
  for (;;) {
    std::string k = waitKey();
    if (k.size() != 1) continue;  // extended keys do nothing here
    uint8_t ch = static_cast<uint8_t>(k[0]);
    if (ch == key::kEnter) break;
    if (ch == key::kBackspace) {
      if (!reply.empty()) {
        reply.pop_back();
        show(static_cast<int>(reply.size()), ' ');
      }
    } else if (ch == key::kEscape) {
      while (!reply.empty()) {
        reply.pop_back();
        show(static_cast<int>(reply.size()), ' ');
      }
    } else if (ch >= 32 && static_cast<int>(reply.size()) < maxLength) {
      show(static_cast<int>(reply.size()), ch);
      reply += static_cast<char>(ch);
    }
    place(static_cast<int>(reply.size()));
    markWritten();
  }
  cursorShown_ = false;
  dirty_ = true;
  return reply;
}

std::string Console::askUntilAccepted(std::string_view prompt,
                                      const std::function<bool(std::string&)>& accept) {
  const int promptRow = row_;
  const int promptCol = std::min(col_, kCols);
  for (;;) {
    printText(prompt);
    int replyRow = row_, replyCol = col_;
    std::string reply = editReply(replyRow, replyCol);
    if (accept(reply)) return reply;
    // Refused: say so on the row below the reply, blank the reply and ask
    // again in the same place.
    int endRow = row_;
    if (endRow < kRows) {
      locate(endRow + 1, promptCol);
      printText("Redo from start");
    }
    locate(replyRow, std::min(replyCol, kCols));
    if (replyCol > kCols) col_ = replyCol;
    for (size_t i = 0; i < reply.size(); ++i) putChar(' ');
    locate(promptRow, promptCol);
  }
}

std::string Console::readLine(std::string_view prompt) { return askUntilAccepted(prompt, acceptText); }

int16_t Console::readNumber(std::string_view prompt) {
  int16_t value = 0;
  askUntilAccepted(prompt, [&](std::string& reply) {
    if (!acceptText(reply)) return false;
    if (reply.empty()) {
      value = 0;
      return true;
    }
    auto number = parseNumberReply(reply);
    if (!number) return false;
    value = *number;
    return true;
  });
  return value;
}

// --- mouse ---------------------------------------------------------------------

std::string Console::mouseReset() {
  mouseAvailable_ = terminal_.hasMouse();
  showCount_ = -1;
  mouseEvents_.clear();
  mouse_.buttons = 0;
  pressReported_ = true;
  setColor(7, 0);
  return mouseAvailable_ ? kMousePresent : kMouseAbsent;
}

void Console::mouseShow() {
  if (mouseAvailable_ && showCount_ < 0) {
    ++showCount_;
    dirty_ = true;
  }
}

void Console::mouseHide() {
  if (mouseAvailable_) {
    --showCount_;
    dirty_ = true;
  }
}

MouseStatus Console::mouseStatus() {
  if (!mouseAvailable_) return {0, mouse_.x, mouse_.y};
  pumpInput();
  // A press and its release can arrive together; hold the release back until
  // one status has reported the press, so no click is lost between polls.
  while (!mouseEvents_.empty()) {
    const platform::InputEvent& e = mouseEvents_.front();
    bool wasDown = mouse_.buttons != 0;
    if (e.buttons == 0 && wasDown && !pressReported_) break;
    bool pressed = (e.buttons & ~mouse_.buttons) != 0;
    mouse_.buttons = e.buttons;
    mouse_.x = e.col0 * 8;
    mouse_.y = e.row0 * 8;
    pointerKnown_ = true;
    dirty_ = true;
    mouseEvents_.pop_front();
    if (pressed) {
      pressReported_ = false;
      break;
    }
  }
  if (mouse_.buttons != 0) pressReported_ = true;
  return mouse_;
}

void Console::setMousePosition(int row, int col) {
  delaySeconds(0.1);
  mouse_.x = (col - 1) * 8;
  mouse_.y = (row - 1) * 8;
  pointerKnown_ = true;
  dirty_ = true;
}

// --- time ----------------------------------------------------------------------

void Console::delaySeconds(double seconds) {
  flush();
  clock_.sleep(seconds);
}

}  // namespace tf
