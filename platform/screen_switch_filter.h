// A child program's output on its way to the program's own screen, with the
// child's switches to and from the alternate screen taken out: CSI ? 47,
// 1047 or 1049 with h or l, alone or among other private modes in one
// sequence.  Every other byte passes unchanged.
//
// The program itself is on the alternate screen while a child runs; a
// child's switch would take the terminal to the user's own screen and draw
// there.  So each switch becomes the screen cleared instead: a child that
// enters its screen expects a blank one, and one that leaves it cannot be
// given back what was there before, so it leaves a blank screen, as a
// shell's clear does.  Pure: no terminal.
#pragma once

#include <string>
#include <string_view>

namespace tf::platform {

class ScreenSwitchFilter {
 public:
  // clear: the terminal's string that clears the screen and homes the cursor.
  explicit ScreenSwitchFilter(std::string clear) : clear_(std::move(clear)) {}

  // The bytes that can go to the terminal now.  A private-mode sequence cut
  // by the end of the chunk is held back until the next chunk tells what it
  // is.
  std::string feed(std::string_view bytes);

  // What is held back, as it came: the child has ended.
  std::string flush();

 private:
  void take(char c, std::string& out);
  void finish(char final, std::string& out);

  std::string clear_;
  std::string held_;  // "", or ESC, ESC [, ESC [ ? and parameters so far
};

}  // namespace tf::platform
