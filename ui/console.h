// The console operations every screen draws and reads through: an 80 x 25
// buffer of code page 437 cells (which can hold any Unicode character too)
// with a cursor, colours and a scrolling text window; the 640 x 200 graphics screen; the PC keyboard; the PC
// mouse driver; pauses.  The buffer is the truth: cellChar and cellAttribute read it back, and the terminal
// backend only shows it.
//
// Console ties together the pieces that hold each part: the screen buffer,
// the frame pacer that decides when the terminal shows it, the key queue,
// the mouse driver and the line editor.  It alone talks to the terminal.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/terminal.h"
#include "ui/frame_pacer.h"
#include "ui/key_queue.h"
#include "ui/line_editor.h"
#include "ui/mouse_driver.h"
#include "ui/screen_buffer.h"

namespace tf {

class Console {
 public:
  static constexpr int kRows = platform::kScreenRows;
  static constexpr int kCols = platform::kScreenCols;

  Console(platform::Terminal& terminal, platform::Clock& clock);

  // --- screen
  void setTextMode();  // 80 x 25 text, cleared, whole-screen text window
  // Colours of later output and clearing: fg 0-31 (16-31 blink), bg 0-15 of
  // which 8-15 show as 0-7.
  void setColor(int fg, int bg) { screen_.setColor(fg, bg); }
  void clearScreen();  // the text window, in the current colours; cursor to its top
  void locate(int row, int col);
  void printText(std::string_view text);       // wraps at column 80
  void printLine(std::string_view text = {});  // then breaks the line
  // A UTF-8 text in the characters it holds, wrapping at column 80, as
  // ScreenBuffer::putText writes it: wide characters in two cells, never
  // split across rows; combining marks on the character before them.
  void printUtf8(std::string_view text);
  uint8_t cellChar(int row, int col) const { return screen_.cellChar(row, col); }
  uint8_t cellAttribute(int row, int col) const { return screen_.cellAttribute(row, col); }
  void beep();
  void setTextWindow(int top, int bottom) { screen_.setTextWindow(top, bottom); }
  int cursorRow() const { return screen_.cursorRow(); }
  int cursorCol() const { return screen_.cursorCol(); }
  uint8_t attribute() const { return screen_.attribute(); }
  const platform::Frame& frame() const { return screen_.cells(); }

  // --- the 640 x 200 two-colour graphics screen
  // Switches to it, cleared, with the cursor at the top left; false, still in
  // text mode, when the terminal cannot show it.  In graphics mode
  // clearScreen clears it and printText and printLine write into its 8 x 8
  // text cells; setTextMode goes back to the text screen.
  bool setGraphicsMode();
  bool graphicsMode() const { return screen_.graphicsMode(); }
  // Colour 0 is dark, any other colour lit.
  void fillRectangle(int x1, int y1, int x2, int y2, int colour);
  // The pixel becomes dark; a point outside the screen is ignored.
  void clearPixel(int x, int y);
  // What graphics mode drew last; kept after setTextMode.
  const platform::GraphicsScreen& graphics() const { return screen_.graphics(); }

  // --- an image over the cells (the sheet viewer)
  // The window: its cells (the buffer shows in its top-left 80 x 25) and,
  // where the terminal tells, its pixels.
  platform::WindowSize windowSize() const { return terminal_.windowSize(); }
  // How the terminal draws images; it may be asked the first time.
  platform::ImageProtocol imageProtocol() { return terminal_.imageProtocol(); }
  // Shows the buffer, then the image over the area, scaled to fill it; it
  // stays until removed or the window changes size.  The buffer's cells
  // under it should stay blank.
  void showImage(const platform::GreyImage& image, const platform::CellArea& area);
  // Shows the buffer, then code page 437 text on a row of the window in one
  // attribute, the rest of the row blank (below the buffer where the window
  // is taller than 25 rows); it stays as an image does.
  void showWindowRow(int row, const std::string& text, uint8_t attribute);
  // Takes the image and the window row away.
  void removeImage();
  // True, once, when the window has changed size since it was last asked.
  bool takeResize();
  // A key, waited for at most seconds; "" when the time passes first or the
  // window changes size (which takeResize then tells).
  std::string waitKeyOrResize(double seconds = platform::kWaitForever);

  // --- keyboard
  // "" when no key is waiting, else one character or NUL + scan code.
  std::string readKey();
  // Waits for one key as long as it takes; in a terminal the program sleeps
  // until input comes.
  std::string waitKey();
  // A question is about to be shown: the keys typed before it, waiting in
  // the queue or sent by the terminal and not yet read, are dropped, so none
  // answers a question it was not typed for.  Mouse events are kept.  Then
  // the screen is shown; keys that come after count.
  void dropTypedAhead();
  // A reply typed after the prompt, edited in its field on the prompt's row
  // until Enter; keys typed before the prompt showed are dropped.  Leading
  // and trailing blanks are dropped; a reply in double quotes loses its
  // quotes; a comma outside double quotes is refused with "Redo from start",
  // and the question is asked again.
  std::string readLine(std::string_view prompt) { return editor_.readLine(prompt); }
  // The same for a whole number from -32768 to 32767; empty gives 0.
  int16_t readNumber(std::string_view prompt) { return editor_.readNumber(prompt); }
  // The same, and a number outside lowest..highest is refused too.
  int16_t readNumber(std::string_view prompt, int16_t lowest, int16_t highest) {
    return editor_.readNumber(prompt, lowest, highest);
  }

  // --- the abort key of long work (F10 during a print job)
  // While the watch is on, an F10 that any read takes from the keyboard is
  // remembered, also inside a dialog's wait, which ends on any key.
  void watchAbortKey(bool on) { keys_.watchAbortKey(on); }
  // True, once, when F10 was pressed while watching.  Looks at the keys that
  // are waiting without taking any other key from the queue.
  bool takeAbortKey();

  // --- mouse, as the PC driver offers it
  std::string mouseReset();  // "YES" or "NO"; colours become 7 on 0
  void mouseShow();
  void mouseHide();
  bool pointerShown() const { return mouse_.shown(); }
  MouseStatus mouseStatus();
  void setMousePosition(int row, int col);  // after a pause of 0.1 s

  // --- time
  void delaySeconds(double seconds);
  // Pauses up to the given time, the pause of the mouse poll.  A key, or a
  // press or release of a mouse button, ends it: at once when one is waiting
  // (a press or release not yet reported by a status call), else as soon as
  // one comes.  Pointer moves do not, and while a button is held keys do not
  // either (the screens read none then), so a held button repeats at the
  // pace of the polls.  A pause that has passed with nothing to take (no
  // key or event waiting, no button held, the pointer shown or no mouse)
  // goes on until input comes: an idle screen makes no system calls.
  void pauseForInput(double seconds);
  double now() { return clock_.now(); }

  // --- the terminal
  // Shows the buffer now.
  void flush();
  // Work that changes the screen faster than anyone can see (the crunch's
  // progress line, once per line read) can leave its drawing to a painter:
  // it runs before every flush, so the buffer is up to date whenever it is
  // shown, and tick() lets a due flush happen meanwhile.  An empty function
  // removes the painter.
  void setDeferredPainter(std::function<void()> painter) { pacer_.setPainter(std::move(painter)); }
  void tick();
  // Runs work (a shell command) with the terminal in its normal modes; what
  // it prints stays on the screen until the next clear of the whole screen.
  int runOutside(const std::function<int()>& work);

 private:
  // Drawing changed the buffer: shown when a frame is due.
  void markWritten();
  // Moves what the terminal has sent into the key queue and the mouse driver.
  void pumpInput();
  // A read found no key.
  void idle();
  // Shows the buffer, then waits until input may have arrived or the time
  // has passed.
  void awaitInput(double seconds);

  platform::Terminal& terminal_;
  platform::Clock& clock_;
  ScreenBuffer screen_;
  FramePacer pacer_{clock_};
  KeyQueue keys_;
  MouseDriver mouse_;
  LineEditor editor_{*this, screen_, pacer_};
  bool contentUnknown_ = false;  // after a shell command, until a full clear
  bool resized_ = false;         // a resize not yet taken
};

}  // namespace tf
