// The console operations every screen draws and reads through: an 80 x 25
// buffer of code page 437 cells with a cursor, colours and a scrolling text
// window; the PC keyboard; the PC mouse driver; pauses.  The buffer is the
// truth: cellChar and cellAttribute read it back, and the terminal backend
// only shows it.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/terminal.h"

namespace tf {

// Extended-key scan codes, as readKey reports them after a NUL.
namespace key {
inline constexpr uint8_t kUp = 72, kDown = 80, kLeft = 75, kRight = 77;
inline constexpr uint8_t kHome = 71, kEnd = 79, kPageUp = 73, kPageDown = 81;
inline constexpr uint8_t kInsert = 82, kDelete = 83;
inline constexpr uint8_t kF1 = 59, kF10 = 68;
inline constexpr char kEnter = 13, kEscape = 27, kBackspace = 8;
std::string extended(uint8_t scanCode);
}  // namespace key

struct MouseStatus {
  int buttons = 0;  // bit 0 left, bit 1 right
  int x = 0;        // pixels of the 640 x 200 virtual screen: column x 8
  int y = 0;        // row x 8
};

class Console {
 public:
  static constexpr int kRows = platform::kScreenRows;
  static constexpr int kCols = platform::kScreenCols;

  Console(platform::Terminal& terminal, platform::Clock& clock);

  // --- screen
  void setTextMode();  // 80 x 25 text, cleared, whole-screen text window
  // Colours of later output and clearing: fg 0-31 (16-31 blink), bg 0-15 of
  // which 8-15 show as 0-7.
  void setColor(int fg, int bg);
  void clearScreen();  // the text window, in the current colours; cursor to its top
  void locate(int row, int col);
  void printText(std::string_view text);       // wraps at column 80
  void printLine(std::string_view text = {});  // then breaks the line
  uint8_t cellChar(int row, int col) const;
  uint8_t cellAttribute(int row, int col) const;
  void beep();
  void setTextWindow(int top, int bottom);
  int cursorRow() const { return row_; }
  int cursorCol() const { return col_; }
  uint8_t attribute() const { return attr_; }
  const platform::Frame& frame() const { return cells_; }

  // --- the 640 x 200 two-colour graphics screen
  // Switches to it, cleared, with the cursor at the top left; false, still in
  // text mode, when the terminal cannot show it.  In graphics mode
  // clearScreen clears it and printText and printLine write into its 8 x 8
  // text cells; setTextMode goes back to the text screen.
  bool setGraphicsMode();
  bool graphicsMode() const { return graphicsMode_; }
  // Colour 0 is dark, any other colour lit.
  void fillRectangle(int x1, int y1, int x2, int y2, int colour);
  // The pixel becomes dark; a point outside the screen is ignored.
  void clearPixel(int x, int y);
  // What graphics mode drew last; kept after setTextMode.
  const platform::GraphicsScreen& graphics() const { return graphics_; }

  // --- keyboard
  // "" when no key is waiting, else one character or NUL + scan code.
  std::string readKey();
  std::string waitKey();
  // A reply typed after the prompt, echoed with backspace editing until
  // Enter.  Leading and trailing blanks are dropped; a reply in double quotes
  // loses its quotes; a comma outside double quotes is refused with "Redo
  // from start" on the next row, and the question is asked again.
  std::string readLine(std::string_view prompt);
  // The same for a whole number from -32768 to 32767; empty gives 0.
  int16_t readNumber(std::string_view prompt);

  // --- the abort key of long work (F10 during a print job)
  // While the watch is on, an F10 that any read takes from the keyboard is
  // remembered, also inside a dialog's wait, which ends on any key.
  void watchAbortKey(bool on);
  // True, once, when F10 was pressed while watching.  Looks at the keys that
  // are waiting without taking any other key from the queue.
  bool takeAbortKey();

  // --- mouse, as the PC driver offers it
  std::string mouseReset();  // "YES" or "NO"; colours become 7 on 0
  void mouseShow();
  void mouseHide();
  bool pointerShown() const { return mouseAvailable_ && showCount_ >= 0; }
  MouseStatus mouseStatus();
  void setMousePosition(int row, int col);

  // --- time
  void delaySeconds(double seconds);
  double now() { return clock_.now(); }

  // --- the terminal
  // Shows the buffer now.
  void flush();
  // Work that changes the screen faster than anyone can see (the crunch's
  // progress line, once per line read) can leave its drawing to a painter:
  // it runs before every flush, so the buffer is up to date whenever it is
  // shown, and tick() lets a due flush happen meanwhile.  An empty function
  // removes the painter.
  void setDeferredPainter(std::function<void()> painter) { painter_ = std::move(painter); }
  void tick() { flushIfDue(); }
  // Runs work (a shell command) with the terminal in its normal modes; what
  // it prints stays on the screen until the next clear of the whole screen.
  int runOutside(const std::function<int()>& work);

 private:
  platform::Cell& cell(int row, int col) { return cells_[(row - 1) * kCols + (col - 1)]; }
  const platform::Cell& cell(int row, int col) const { return cells_[(row - 1) * kCols + (col - 1)]; }
  void putChar(uint8_t ch);
  void lineBreak();
  void scrollWindow();
  void markWritten();
  void flushIfDue();
  void pumpInput();
  void idle();
  std::string editReply(int startRow, int startCol);
  std::string askUntilAccepted(std::string_view prompt,
                               const std::function<bool(std::string&)>& accept);

  platform::Terminal& terminal_;
  platform::Clock& clock_;
  platform::Frame cells_{};
  int row_ = 1;
  int col_ = 1;  // 81 after a write into column 80: the next character wraps
  uint8_t attr_ = 7;
  int windowTop_ = 1;
  int windowBottom_ = kRows;
  bool cursorShown_ = false;
  bool graphicsMode_ = false;
  platform::GraphicsScreen graphics_;
  bool abortWatch_ = false;
  bool abortSeen_ = false;

  std::function<void()> painter_;
  bool painting_ = false;
  bool dirty_ = true;
  bool contentUnknown_ = false;  // after a shell command, until a full clear
  double lastFlush_ = -1;
  int writesSinceClockCheck_ = 0;
  int idleReads_ = 0;

  std::deque<std::string> keys_;
  std::deque<platform::InputEvent> mouseEvents_;
  bool mouseAvailable_ = false;
  int showCount_ = -1;  // the driver's counter: shown when 0
  MouseStatus mouse_{};
  bool pressReported_ = true;
  bool pointerKnown_ = false;
};

}  // namespace tf
