// A terminal without a terminal: it keeps the last frame presented, takes its
// input from a script and runs on a virtual clock.  Tests of whole screens
// drive the program through it.
#pragma once

#include <deque>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/terminal.h"

namespace tf::platform {

// Thrown when the program waits for input that the script will never give,
// so a test fails at once instead of hanging.
class ScriptExhausted : public std::runtime_error {
 public:
  ScriptExhausted() : std::runtime_error("the program waits for input the script does not give") {}
};

// The text that cells show, as UTF-8: each cell's character (its own, else
// its byte's code page 437 one) followed by its combining marks; the right
// half of a wide character adds nothing.
std::string cellsText(const Cell* cells, int count);

class HeadlessTerminal : public Terminal {
 public:
  explicit HeadlessTerminal(VirtualClock& clock, bool mouse = true);

  // --- the script; events are delivered in order, each no earlier than the
  // virtual time at which it was scripted plus any pause before it.
  void typeText(std::string_view text);  // each byte one key
  void pressKey(std::string key);        // a PC key text
  void pressExtended(uint8_t scanCode);  // NUL + scan code
  void pressEnter() { pressKey("\r"); }
  void pressEscape() { pressKey("\x1b"); }
  // 1-based screen cells; button 1 left, 2 right.
  void moveMouse(int row, int col, int buttons = 0);
  void pressMouse(int row, int col, int button = 1);
  void releaseMouse(int row, int col);
  void click(int row, int col) {
    pressMouse(row, col);
    releaseMouse(row, col);
  }
  // The window changes size, as a key would come; the program is told with
  // a resize event.
  void resizeWindow(WindowSize size) { add(InputEvent::resizeEvent(), size); }
  // Later events wait until this many more virtual seconds have passed.
  void pause(double seconds) { pendingDelay_ += seconds; }
  // The next event waits, besides any pause, until the program waits for
  // input after the event before it was delivered (and after this call): a
  // key pressed in answer to what the screen shows, never typed ahead of it.
  // The program always shows its screen before it waits.  The events after
  // it follow as usual.
  void whenWaiting() { pendingCue_ = Cue::wait; }
  // The same, but the next event comes as soon as the program has shown a
  // frame: it is there for the first read after a question is shown, before
  // any wait.  A frame shown halfway through drawing counts too, so
  // whenWaiting is the surer of the two.
  void afterPresent() { pendingCue_ = Cue::present; }
  // The text or key, pressed when the program waits for input.
  void answer(std::string_view text) {
    if (text.empty()) return;
    whenWaiting();
    typeText(text);
  }
  void answerKey(std::string key) {
    whenWaiting();
    pressKey(std::move(key));
  }
  // Each line of the text, up to and with its carriage return, answered in
  // turn: the replies to prompts asked one after another.
  void answerLines(std::string_view text);
  bool scriptEmpty() const { return script_.empty(); }

  // --- what the program did.
  const Frame& presented() const { return presented_; }
  // Row 1-25 of the frame last presented, columns from..to, as cellsText.
  std::string presentedText(int row, int fromCol = 1, int toCol = kScreenCols) const;
  // The frames presented so far, oldest first (the last few hundred), so a
  // test can tell what a screen showed before the program drew over it.
  const std::deque<Frame>& history() const { return history_; }
  // Keeps at most frames of them: none for a console that nobody reads
  // (batch mode, the viewer's print job), whose frames would otherwise fill
  // megabytes over a long run.
  void setHistoryLimit(size_t frames) {
    historyLimit_ = frames;
    while (history_.size() > historyLimit_) history_.pop_front();
  }
  const CursorState& cursor() const { return cursor_; }
  const PointerState& pointer() const { return pointer_; }
  int presentCount() const { return presentCount_; }
  int beepCount() const { return beeps_; }
  int suspendCount() const { return suspends_; }
  bool suspended() const { return suspended_; }
  // The graphics screen last presented, and whether it is what the terminal
  // shows now (no frame presented since).
  const GraphicsScreen& presentedGraphics() const { return presentedGraphics_; }
  bool showingGraphics() const { return showingGraphics_; }
  int graphicsPresentCount() const { return graphicsPresents_; }
  // A terminal that cannot show the graphics screen refuses it.
  void setGraphicsAvailable(bool available) { graphicsAvailable_ = available; }

  // The window and the way this terminal draws images (kitty's unless set),
  // and what the program drew: the image last presented and its area,
  // whether it shows now (not taken away, nor by a resize), how many were
  // presented, and how often the program asked for the protocol.
  void setWindowSize(WindowSize size) { window_ = size; }
  void setImageProtocol(ImageProtocol protocol) { protocol_ = protocol; }
  const GreyImage& presentedImage() const { return image_; }
  // The window row last presented, its text as UTF-8, and whether it shows.
  int windowRow() const { return windowRow_; }
  std::string windowRowText() const;
  uint8_t windowRowAttribute() const { return windowRowAttribute_; }
  bool windowRowShown() const { return windowRowShown_; }
  const CellArea& imageArea() const { return imageArea_; }
  bool imageShown() const { return imageShown_; }
  int imagePresentCount() const { return imagePresents_; }
  int protocolQueries() const { return protocolQueries_; }

  // Virtual seconds the program may wait with an empty script before
  // ScriptExhausted is thrown.  A wait without a time limit on an empty
  // script throws at once.
  void setIdleLimit(double seconds) { idleLimit_ = seconds; }
  // How many times the program has waited for input.
  int waitCount() const { return waits_; }
  // The idle waits asked for; each ends at once, the script going on as it
  // would after a poll's pause.
  int idleWaitCount() const { return idleWaits_; }

  // Terminal
  void present(const Frame& frame, const CursorState& cursor, const PointerState& pointer) override;
  std::vector<InputEvent> readInput() override;
  bool waitForInput(double seconds) override;
  bool waitWhileIdle() override {
    ++idleWaits_;
    return false;
  }
  bool hasMouse() const override { return mouse_; }
  void beep() override { ++beeps_; }
  void suspend(int row, int col) override;
  void resume() override;
  void invalidate() override {}
  bool presentGraphics(const GraphicsScreen& screen) override;
  WindowSize windowSize() const override { return window_; }
  ImageProtocol imageProtocol() override {
    ++protocolQueries_;
    return protocol_;
  }
  void presentImage(const GreyImage& image, const CellArea& area) override;
  void presentWindowRow(int row, const std::string& text, uint8_t attribute) override;
  void removeImage() override { imageShown_ = windowRowShown_ = false; }

 private:
  // What else an event waits for, besides its time.
  enum class Cue { none, wait, present };
  struct Scripted {
    double notBefore;
    double delay;
    InputEvent event;
    Cue cue;
    int waitsAtScripting;
    int presentsAtScripting;
    WindowSize size;  // a resize's
  };
  void add(InputEvent event, WindowSize size = {});
  void checkIdle();
  // The virtual time from which the next event may be delivered, or nothing
  // while it waits for the program to wait for input or to show a frame.
  std::optional<double> nextDue() const;

  VirtualClock& clock_;
  bool mouse_;
  std::deque<Scripted> script_;
  double pendingDelay_ = 0;
  Cue pendingCue_ = Cue::none;
  double lastDelivery_ = 0;
  int waits_ = 0;
  int idleWaits_ = 0;
  int waitsAtLastDelivery_ = 0;
  int presents_ = 0;  // frames and graphics screens
  int presentsAtLastDelivery_ = 0;
  double idleLimit_ = 3600;
  Frame presented_{};
  std::deque<Frame> history_;
  size_t historyLimit_ = 512;
  CursorState cursor_{};
  PointerState pointer_{};
  int presentCount_ = 0;
  int beeps_ = 0;
  int suspends_ = 0;
  bool suspended_ = false;
  bool graphicsAvailable_ = true;
  bool showingGraphics_ = false;
  int graphicsPresents_ = 0;
  GraphicsScreen presentedGraphics_;
  WindowSize window_;
  ImageProtocol protocol_ = ImageProtocol::kitty;
  GreyImage image_;
  CellArea imageArea_;
  bool imageShown_ = false;
  int imagePresents_ = 0;
  int windowRow_ = 0;
  std::string windowRowText_;  // code page 437
  uint8_t windowRowAttribute_ = 0;
  bool windowRowShown_ = false;
  int protocolQueries_ = 0;
};

}  // namespace tf::platform
