// The PC mouse driver as programs see it: a show counter, the buttons and
// position a status call reports, and a position a program can set.  It
// takes the terminal's mouse events as they are pumped in and gives them out
// one status call at a time.
#pragma once

#include <deque>

#include "platform/terminal.h"

namespace tf {

struct MouseStatus {
  int buttons = 0;  // bit 0 left, bit 1 right
  int x = 0;        // pixels of the 640 x 200 virtual screen: column x 8
  int y = 0;        // row x 8
};

// show, hide and update return true when the pointer may now show
// differently.
class MouseDriver {
 public:
  // Looks for a mouse afresh: hidden, no button held, no event waiting.
  // Returns whether there is one.
  bool reset(bool mouseAttached);
  bool available() const { return available_; }
  // An event from the terminal; dropped without a mouse.  Moves that change
  // no button are merged into the move before them, and past a bound of
  // presses and releases the oldest are dropped, so events that no status
  // call takes (the mouse moved while a prompt waits for keys) cannot pile up.
  void queue(const platform::InputEvent& event);
  // Whether an event waiting for the next status call presses or releases a
  // button.
  bool buttonChangeWaiting() const;
  size_t eventsWaiting() const { return events_.size(); }

  bool show();
  bool hide();
  // Shown when there have been as many shows as hides after the reset's
  // hidden start, and never more.
  bool shown() const { return available_ && showCount_ >= 0; }

  // Takes the waiting events into the status.  A press and its release can
  // arrive together; the release is held back until one status has reported
  // the press, so no click is lost between polls.
  bool update();
  MouseStatus status() const;
  void moveTo(int row, int col);

  // The pointer as a terminal draws it in text mode.
  platform::PointerState pointer() const;

 private:
  bool available_ = false;
  int showCount_ = -1;  // the driver's counter: shown when 0
  std::deque<platform::InputEvent> events_;
  MouseStatus state_{};
  bool pressReported_ = true;
  bool positionKnown_ = false;
};

}  // namespace tf
