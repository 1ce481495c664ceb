/*
 * Reads a message back from the character cells of the screen, so it must run while the panel is
 * still displayed. The call also changes the screen: a reason found on the status row is blanked
 * once it has been read.
 */
#include "shell/panel_message.h"

#include "platform/cp437.h"
#include "ui/dialogs.h"

namespace tf {
namespace {

// Cells of a screen row as UTF-8 text, trailing blanks dropped.
std::string rowText(const Console& con, int row, int col, int width) {
  std::string text;
  for (int c = col; c < col + width && c <= Console::kCols; ++c) {
    const uint8_t b = con.cellChar(row, c);
    if (b >= 32 && b < 127)
      text += static_cast<char>(b);
    else
      platform::appendUtf8(text, platform::cp437ToUnicode(b));
  }
  // A row of blanks gives npos, and npos + 1 is 0, so the text becomes empty.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

}  // namespace

std::string panelMessage(Console& con) {
  std::string message;
  for (int row = kPanelFirstRow; row < kPanelFirstRow + 3; ++row) {
    std::string line = rowText(con, row, kPanelTextColumn, static_cast<int>(kPanelTextWidth));
    const size_t start = line.find_first_not_of(' ');
    if (start == std::string::npos) continue;
    if (!message.empty()) message += ' ';
    message += line.substr(start);
  }
  std::string reason = rowText(con, 25, 1, Console::kCols - 1);
  const size_t start = reason.find_first_not_of(' ');
  if (start != std::string::npos) {
    message += (message.empty() ? "(" : " (") + reason.substr(start) + ")";
    // Locating and printing move the cursor, so its position is kept and put back afterwards.
    const int row = con.cursorRow(), col = con.cursorCol();
    con.locate(25, 1);
    // Blanks exactly the cells the reason was read from, leaving the last column alone.
    con.printText(std::string(Console::kCols - 1, ' '));
    con.locate(row, col);
  }
  return message;
}

}  // namespace tf
