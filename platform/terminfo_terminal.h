// The real terminal: the program's 80 x 25 frame shown in the top-left of the
// terminal through its terminfo control strings, keys and mouse reports read
// from standard input.  No curses windows: the renderer keeps its own copy of
// what the terminal shows and sends only the cells that changed, in one
// write() per frame.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics_screen.h"
#include "platform/image_protocol.h"
#include "platform/key_decoder.h"
#include "platform/screen_renderer.h"
#include "platform/terminal.h"
#include "platform/terminal_caps.h"

namespace tf::platform {

class TerminfoTerminal : public Terminal {
 public:
  // Takes over the terminal of standard input and output, or, when it is not
  // usable, returns nothing with a one-line reason in error and leaves the
  // terminal as it was: standard input or output not a terminal, TERM unset,
  // unknown or without cursor addressing, a locale that is not UTF-8, a
  // terminal smaller than 80 x 25.  The mouse is reported when wanted and
  // the terminal has a mouse (terminfo kmous).  The graphics screen is
  // shown in braille patterns, or in block characters where the locale
  // lacks them or TFGRAPHICS is BLOCKS; TFGRAPHICS=NO turns it off.
  static std::unique_ptr<TerminfoTerminal> open(bool mouseWanted, std::string& error);

  // Gives the terminal back as it was found.
  ~TerminfoTerminal() override;
  TerminfoTerminal(const TerminfoTerminal&) = delete;
  TerminfoTerminal& operator=(const TerminfoTerminal&) = delete;

  void present(const Frame& frame, const CursorState& cursor, const PointerState& pointer) override;
  std::vector<InputEvent> readInput() override;
  bool waitForInput(double seconds) override;
  bool hasMouse() const override { return mouse_; }
  void beep() override;
  // Normal modes for another program, which prints on the same (alternate)
  // screen, as it did on the PC.  The terminal stays on that screen: a
  // child's own switches of screen are kept from the terminal by running it
  // on a pseudo terminal (child_terminal.h), so its output is still there
  // under the program's next dialog and the user's screen is never drawn on.
  void suspend(int row, int col) override;
  void resume() override;
  void invalidate() override { renderer_.invalidate(); }
  bool presentGraphics(const GraphicsScreen& screen) override;
  WindowSize windowSize() const override { return window_; }
  // TFGRAPHICS (KITTY, SIXEL, BLOCKS) forces a protocol; inside tmux or
  // screen, characters; else the terminal is asked (image_protocol.h) and
  // given half a second at most to answer.  Keys typed meanwhile are kept.
  ImageProtocol imageProtocol() override;
  void presentImage(const GreyImage& image, const CellArea& area) override;
  void presentWindowRow(int row, const std::string& text, uint8_t attribute) override;
  void removeImage() override;

  // What a child's switch of screen is to become while the child runs on
  // the program's alternate screen (System::relayChildren): this terminal's
  // clear.  Nothing when the terminal has no alternate screen to keep.
  std::optional<std::string> childScreenSwitch() const;

 private:
  // Ends the program when the terminal has hung up.
  void checkHangup();
  double lastHangupCheck_ = 0;
  TerminfoTerminal(TerminalCaps caps, bool mouse);
  void enterModes();
  // Takes a resize: the new size, everything to be repainted, an image gone.
  void checkResize();
  void readWindowSize();
  // Bytes the terminal sent that are keys, decoded for the next readInput.
  void keepKeys(std::string_view bytes);

  // The terminfo entry the control strings come from (a TERMINAL of
  // term.h), loaded for as long as the terminal is the program's.
  void* entry_ = nullptr;
  FrameRenderer renderer_;
  KeyDecoder decoder_;
  bool mouse_;
  std::string enter_;    // smcup, keypad transmit, mouse reporting on
  std::string resume_;   // keypad transmit, cursor hidden, mouse on
  std::string suspend_;  // mouse off, sgr0, rmkx
  TerminalCaps caps_;    // for the cursor's place when another program runs
  std::string clear_;
  bool alternateScreen_ = false;
  std::string cnorm_;
  std::string bell_;
  double lastByte_ = 0;
  bool havePresented_ = false;
  bool suspended_ = false;
  Frame lastFrame_{};
  CursorState lastCursor_{};
  PointerState lastPointer_{};
  bool showingGraphics_ = false;
  GraphicsScreen lastGraphics_;

  WindowSize window_;
  std::optional<ImageProtocol> protocol_;
  ImageSetting imageSetting_;
  std::vector<InputEvent> keptEvents_;  // typed while the terminal was asked
  bool resizeToReport_ = false;
  // The image shown, as the bytes that draw it where it is, sent again when
  // a frame repaints everything.
  bool imageShown_ = false;
  std::string imageBytes_;
  bool windowRowShown_ = false;
  std::string windowRowBytes_;
  bool imagesDrawn_ = false;  // some were: deleted and cleared at the end
};

}  // namespace tf::platform
