// The questions a screen asks on its own rows: a prompt, a reply typed after
// it with its echo, and the rules a reply must keep, asked again with "Redo
// from start" until it does.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tf {

class Console;
class FramePacer;
class ScreenBuffer;

class LineEditor {
 public:
  // Reads keys through the console and echoes into its screen buffer.
  LineEditor(Console& console, ScreenBuffer& screen, FramePacer& pacer)
      : console_(console), screen_(screen), pacer_(pacer) {}

  std::string readLine(std::string_view prompt);
  int16_t readNumber(std::string_view prompt);

 private:
  std::string askUntilAccepted(std::string_view prompt, const std::function<bool(std::string&)>& accept);
  // The reply typed from the given cell, with the cursor shown, until Enter.
  // The first time a question is asked, keys typed before it are dropped.
  std::string editReply(int startRow, int startCol, bool firstAsk);
  void written();

  Console& console_;
  ScreenBuffer& screen_;
  FramePacer& pacer_;
};

// The reply rules of a text prompt: blanks trimmed, the quotes of a quoted
// reply removed, a comma outside double quotes refused.  False when refused;
// else the reply is left as accepted.
bool acceptTextReply(std::string& reply);
// A reply that is wholly one decimal number, rounded to a whole number from
// -32768 to 32767; nothing when it is not one or out of range.
std::optional<int16_t> parseNumberReply(const std::string& reply);

}  // namespace tf
