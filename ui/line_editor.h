// The questions a screen asks on its own rows: a prompt, a reply typed after
// it with its echo, and the rules a reply must keep, asked again with "Redo
// from start" until it does.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/terminal.h"
#include "ui/reply_field.h"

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
  // A number outside lowest..highest is refused as one that is no number.
  int16_t readNumber(std::string_view prompt, int16_t lowest, int16_t highest);

 private:
  // Where a reply is typed: cells of one row from a column on.
  struct Field {
    int row;
    int col;
    int width;
  };
  struct CoveredCell {
    int row;
    int col;
    platform::Cell cell;
  };

  std::string askUntilAccepted(std::string_view prompt, const std::function<bool(std::string&)>& accept);
  // The rest of the cursor's row, up to column 80 or to the frame of a panel
  // or box on it; at least one cell.
  Field fieldAtCursor() const;
  // The reply typed into the field, with the cursor shown, until Enter.  The
  // first time a question is asked, keys typed before it are dropped.
  ReplyField editReply(const Field& field, bool firstAsk);
  // Writes the part of the reply the field shows over the cells that showed
  // it before, and puts the cursor on its cell.
  void showReply(const Field& field, const ReplyField& reply, size_t& shown);
  // "Redo from start" at the prompt's column, alone on the row below the
  // field (above it when that row is a frame or beyond the screen): the cells
  // of that row between its frames (or its ends) are kept to be drawn again,
  // and blanked.
  void showRedo(int promptCol, const Field& field);
  // What "Redo from start" covered, drawn again.
  void restoreCovered();
  void written();

  Console& console_;
  ScreenBuffer& screen_;
  FramePacer& pacer_;
  std::vector<CoveredCell> covered_;
};

// The reply rules of a text prompt: blanks trimmed, the quotes of a quoted
// reply removed, a comma outside double quotes refused.  False when refused;
// else the reply is left as accepted.
bool acceptTextReply(std::string& reply);
// A reply that is wholly one decimal number, rounded to a whole number from
// -32768 to 32767; nothing when it is not one or out of range.
std::optional<int16_t> parseNumberReply(const std::string& reply);

}  // namespace tf
