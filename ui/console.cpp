#include "ui/console.h"

#include <algorithm>
#include <vector>

#include "core/settings.h"

namespace tf {

namespace {

// How long dropTypedAhead goes on reading while input keeps arriving.
constexpr double kTypedAheadReadSeconds = 0.05;

}  // namespace

Console::Console(platform::Terminal& terminal, platform::Clock& clock) : terminal_(terminal), clock_(clock) {}

// --- screen -----------------------------------------------------------------

void Console::setTextMode() {
  screen_.useTextMode();
  clearScreen();
}

void Console::clearScreen() {
  screen_.clear();
  if (!screen_.graphicsMode() && screen_.windowIsWholeScreen() && contentUnknown_) {
    // A shell command drew over the screen; this clear replaces all of it.
    terminal_.invalidate();
    contentUnknown_ = false;
  }
  markWritten();
}

void Console::locate(int row, int col) {
  screen_.locate(row, col);
  if (screen_.cursorShown()) pacer_.markDirty();
}

void Console::printText(std::string_view text) {
  screen_.print(text);
  markWritten();
}

void Console::printLine(std::string_view text) {
  screen_.print(text);
  screen_.lineBreak();
  markWritten();
}

void Console::printUtf8(std::string_view text) {
  screen_.putText(text);
  markWritten();
}

void Console::beep() {
  flush();
  terminal_.beep();
}

// --- graphics ----------------------------------------------------------------

bool Console::setGraphicsMode() {
  screen_.graphics().clear();
  if (!terminal_.presentGraphics(screen_.graphics())) return false;
  screen_.useGraphicsMode();
  pacer_.shown();
  return true;
}

void Console::fillRectangle(int x1, int y1, int x2, int y2, int colour) {
  if (!screen_.graphicsMode()) return;
  screen_.graphics().fillRectangle(x1, y1, x2, y2, colour != 0);
  markWritten();
}

void Console::clearPixel(int x, int y) {
  if (!screen_.graphicsMode()) return;
  screen_.graphics().setPixel(x, y, false);
  markWritten();
}

// --- an image --------------------------------------------------------------------

void Console::showImage(const platform::GreyImage& image, const platform::CellArea& area) {
  pacer_.markDirty();
  flush();
  terminal_.presentImage(image, area);
}

void Console::showWindowRow(int row, const std::string& text, uint8_t attribute) {
  flush();
  terminal_.presentWindowRow(row, text, attribute);
}

void Console::removeImage() { terminal_.removeImage(); }

bool Console::takeResize() {
  pumpInput();
  const bool resized = resized_;
  resized_ = false;
  return resized;
}

std::string Console::waitKeyOrResize(double seconds) {
  const double end = clock_.now() + seconds;
  for (;;) {
    pumpInput();
    if (!keys_.empty()) {
      pacer_.keyRead();
      return keys_.take();
    }
    if (resized_) return "";
    const double left = end - clock_.now();
    if (!(left > 0)) return "";
    awaitInput(left);
  }
}

// --- the terminal --------------------------------------------------------------

void Console::markWritten() {
  if (pacer_.written()) flush();
}

void Console::tick() {
  if (pacer_.due()) flush();
}

void Console::flush() {
  pacer_.paint();
  if (!pacer_.dirty()) return;
  if (screen_.graphicsMode())
    terminal_.presentGraphics(screen_.graphics());
  else
    terminal_.present(screen_.cells(), screen_.cursorState(), mouse_.pointer());
  pacer_.shown();
}

int Console::runOutside(const std::function<int()>& work) {
  flush();
  terminal_.suspend(screen_.cursorRow(), std::min(screen_.cursorCol(), kCols));
  int result = work();
  terminal_.resume();
  contentUnknown_ = true;
  pacer_.markDirty();
  return result;
}

// --- keyboard ------------------------------------------------------------------

void Console::pumpInput() {
  for (auto& event : terminal_.readInput()) {
    if (event.kind == platform::InputEvent::Kind::Key)
      keys_.push(std::move(event.key));
    else if (event.kind == platform::InputEvent::Kind::Resize)
      resized_ = true;
    else
      mouse_.queue(event);
  }
}

void Console::awaitInput(double seconds) {
  flush();
  pacer_.waited();
  terminal_.waitForInput(seconds);
}

void Console::idle() {
  // A loop that only polls the keyboard would spin at full speed; after many
  // empty reads with nothing drawn, yield a few milliseconds each time.  Work
  // that draws between reads never waits.  The program's own wait loops wait
  // in waitKey or pauseForInput instead.
  if (pacer_.overdue()) flush();
  if (pacer_.emptyRead()) awaitInput(0.005);
}

std::string Console::readKey() {
  pumpInput();
  if (keys_.empty()) {
    idle();
    return "";
  }
  pacer_.keyRead();
  return keys_.take();
}

std::string Console::waitKey() {
  // The queue first, then the wait: input that is already there ends the
  // wait at once, and no read is made that could only find nothing.
  while (keys_.empty()) {
    awaitInput(platform::kWaitForever);
    pumpInput();
  }
  pacer_.keyRead();
  return keys_.take();
}

void Console::dropTypedAhead() {
  // What the terminal has already sent is read to its end, or for a moment
  // at most while a paste goes on arriving.
  const double until = clock_.now() + kTypedAheadReadSeconds;
  for (;;) {
    std::vector<platform::InputEvent> events = terminal_.readInput();
    if (events.empty()) break;
    for (auto& event : events) {
      if (event.kind == platform::InputEvent::Kind::Key)
        keys_.drop(event.key);
      else if (event.kind == platform::InputEvent::Kind::Resize)
        resized_ = true;
      else
        mouse_.queue(event);
    }
    if (clock_.now() > until) break;
  }
  keys_.dropAll();
  flush();
}

bool Console::takeAbortKey() {
  if (!keys_.watchingAbortKey()) return false;
  pumpInput();
  return keys_.takeAbortKey();
}

// --- mouse ---------------------------------------------------------------------

std::string Console::mouseReset() {
  bool present = mouse_.reset(terminal_.hasMouse());
  setColor(7, 0);
  return present ? kMousePresent : kMouseAbsent;
}

void Console::mouseShow() {
  if (mouse_.show()) pacer_.markDirty();
}

void Console::mouseHide() {
  if (mouse_.hide()) pacer_.markDirty();
}

MouseStatus Console::mouseStatus() {
  if (mouse_.available()) {
    pumpInput();
    if (mouse_.update()) pacer_.markDirty();
  }
  return mouse_.status();
}

void Console::setMousePosition(int row, int col) {
  delaySeconds(0.1);
  mouse_.moveTo(row, col);
  pacer_.markDirty();
}

// --- time ----------------------------------------------------------------------

void Console::delaySeconds(double seconds) {
  flush();
  clock_.sleep(seconds);
}

void Console::pauseForInput(double seconds) {
  flush();
  pacer_.waited();
  // While a button is held the screens read no keys: a key then must not cut
  // the pause short, or the held button would repeat at full speed.
  auto keyCounts = [&] { return !keys_.empty() && mouse_.status().buttons == 0; };
  const double end = clock_.now() + seconds;
  while (!mouse_.buttonChangeWaiting() && !keyCounts()) {
    const double left = end - clock_.now();
    if (!(left > 0)) break;
    if (terminal_.waitForInput(left)) pumpInput();
  }
  // The pause has passed with nothing to take: no key, no event for the
  // pointer, no button held, the pointer as the screens left it.  The next
  // poll would find all as it is, and so would every one after it until
  // something comes: wait for that, as the keyboard alone does.
  const bool still = keys_.empty() && mouse_.eventsWaiting() == 0 && mouse_.status().buttons == 0 &&
                     (!mouse_.available() || mouse_.shown());
  if (still) {
    flush();
    if (terminal_.waitWhileIdle()) pumpInput();
  }
}

}  // namespace tf
