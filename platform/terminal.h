// The interface between the program's own screen buffer and whatever shows it:
// a real terminal (terminfo backend) or the headless backend of the tests.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/graphics_screen.h"
#include "platform/terminal_image.h"

namespace tf::platform {

inline constexpr int kScreenRows = 25;
inline constexpr int kScreenCols = 80;

// A wait for input with no time limit.
inline constexpr double kWaitForever = std::numeric_limits<double>::infinity();

// The unicode of the cell after a wide character: its right half.
inline constexpr char32_t kRightHalf = 0x110000;  // beyond Unicode, so no character

// One character cell: a code page 437 byte and a PC attribute (bit 7 blink,
// bits 4-6 background, bits 0-3 foreground).  A cell shows the byte's code
// page 437 character, unless it holds a Unicode character of its own: one
// that code page lacks, or one that combining marks stand on.  A wide
// character takes its cell and the next, whose unicode is kRightHalf; its
// byte is what the code page would show in its place (the character's own
// byte, else "?"), the right half's a blank.
struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = 7;
  char32_t unicode = 0;  // 0: the byte's character
  // The combining marks that stand on the character, 0 where none; marks
  // beyond these two are not shown.
  std::array<char32_t, 2> marks{};
  bool operator==(const Cell&) const = default;

  bool rightHalf() const { return unicode == kRightHalf; }
};

// The 80 x 25 cells, row-major, row 1 column 1 first.
using Frame = std::array<Cell, kScreenRows * kScreenCols>;

// Whether cells[col0] of a row of kScreenCols cells is the left half of a
// wide character: a character of its own with its right half after it.  A
// right half without one before it shows as a blank.
inline bool leftHalf(const Cell* row, int col0) {
  return col0 + 1 < kScreenCols && row[col0 + 1].rightHalf() && row[col0].unicode != 0 &&
         !row[col0].rightHalf();
}

// Where the text cursor stands (1-based) and whether it is shown.
struct CursorState {
  bool visible = false;
  int row = 1;
  int col = 1;
};

// The mouse pointer as the PC driver drew it in text mode: the cell under it
// shown with its attribute exclusive-ored with 0x77.  Only the display
// changes; the frame itself never holds the pointer.
struct PointerState {
  bool visible = false;
  int row0 = 0;  // 0-based cell
  int col0 = 0;
};

// Something the user did.  A key is a PC key text: one code page 437
// character, or NUL followed by the scan code of an extended key.  A mouse
// event gives the buttons held after it (bit 0 left, bit 1 right) and the
// 0-based cell of the pointer.  A resize says the window has changed size.
struct InputEvent {
  enum class Kind { Key, Mouse, Resize };
  Kind kind = Kind::Key;
  std::string key;
  int buttons = 0;
  int row0 = 0;
  int col0 = 0;

  static InputEvent keyEvent(std::string k) { return {Kind::Key, std::move(k), 0, 0, 0}; }
  static InputEvent mouseEvent(int buttons, int row0, int col0) {
    return {Kind::Mouse, {}, buttons, row0, col0};
  }
  static InputEvent resizeEvent() { return {Kind::Resize, {}, 0, 0, 0}; }
};

// The terminal went away under the program (the emulator closed) while the
// hangup signal is ignored: nothing more can be shown or read.
class TerminalGone : public std::runtime_error {
 public:
  TerminalGone() : std::runtime_error("the terminal has gone away") {}
};

class Terminal {
 public:
  virtual ~Terminal() = default;

  // Shows the frame.  A backend sends only what differs from what the
  // terminal already shows.
  virtual void present(const Frame& frame, const CursorState& cursor, const PointerState& pointer) = 0;

  // Input that has arrived, oldest first; never waits.
  virtual std::vector<InputEvent> readInput() = 0;

  // Waits until input may have arrived or the time has passed; returns at
  // once when input is waiting to be read.  With kWaitForever only input (or
  // what the backend itself must see to, such as a resize or an escape
  // sequence left incomplete) ends the wait.  False when the time passed
  // with nothing to read.
  virtual bool waitForInput(double seconds) = 0;
  // The wait of a program that has nothing to do until input comes (a menu
  // whose mouse poll found nothing to take): waitForInput without a time
  // limit.  A backend whose time is virtual may end it at once instead, so
  // that a test's polls go on passing their pauses on its clock.
  virtual bool waitWhileIdle() { return waitForInput(kWaitForever); }

  // Whether the terminal reports the mouse.
  virtual bool hasMouse() const = 0;

  virtual void beep() = 0;

  // Hands the terminal to another program (a shell command) in its normal
  // modes, with the cursor at the given 1-based cell, and takes it back.
  // After resume what the terminal shows is unknown: the program's output
  // stays on the screen until the next present with fullRedraw.
  virtual void suspend(int row, int col) = 0;
  virtual void resume() = 0;

  // Makes the next present send every cell, whatever the terminal shows.
  virtual void invalidate() = 0;

  // Shows the graphics screen in place of the frame, until the next present.
  // False, showing nothing, when this terminal cannot show the whole
  // graphics screen (no glyphs for it, or too small).
  virtual bool presentGraphics(const GraphicsScreen&) { return false; }

  // --- an image over the cells (terminal_image.h)
  // The window's cells, and its pixels where the terminal tells them.
  virtual WindowSize windowSize() const { return {}; }
  // How this terminal draws images.  The first call may ask the terminal
  // and wait a moment, never longer, for its answer.
  virtual ImageProtocol imageProtocol() { return ImageProtocol::blocks; }
  // Draws the image over the area, scaled to fill it, in place of any image
  // drawn before, on what the last present showed (the frame's cells under
  // it should be blank).  A present that repaints the whole frame draws it
  // again; a resize takes it away.
  virtual void presentImage(const GreyImage&, const CellArea&) {}
  // A row of the window, which may lie below the frame (the sheet viewer's
  // status row at the bottom of a window taller than 25 rows): code page 437
  // text in one attribute from its first column, the rest of the row blank
  // in it, over what the last present showed (the frame's cells there should
  // be blank).  It stays as an image does, in place of a row drawn before.
  virtual void presentWindowRow(int /*row*/, const std::string& /*text*/, uint8_t /*attribute*/) {}
  // Takes the image and the window row away: the next present shows the
  // frame alone.
  virtual void removeImage() {}
};

}  // namespace tf::platform
