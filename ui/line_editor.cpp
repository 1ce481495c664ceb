#include "ui/line_editor.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "core/number_form.h"
#include "ui/console.h"
#include "ui/frame_pacer.h"
#include "ui/screen_buffer.h"

namespace tf {

namespace {

constexpr int kRows = ScreenBuffer::kRows;
constexpr int kCols = ScreenBuffer::kCols;
constexpr int kMaxReply = 255;

}  // namespace

bool acceptTextReply(std::string& reply) {
  size_t first = reply.find_first_not_of(' ');
  if (first == std::string::npos) {
    reply.clear();
    return true;
  }
  size_t last = reply.find_last_not_of(' ');
  reply = reply.substr(first, last - first + 1);
  if (reply.front() == '"') {
    size_t closing = reply.find('"', 1);
    if (closing == std::string::npos) {
      reply.erase(0, 1);
      return true;
    }
    if (reply.find_first_not_of(' ', closing + 1) != std::string::npos) return false;
    reply = reply.substr(1, closing - 1);
    return true;
  }
  bool quoted = false;
  for (char c : reply) {
    if (c == '"') quoted = !quoted;
    if (c == ',' && !quoted) return false;
  }
  return true;
}

std::optional<int16_t> parseNumberReply(const std::string& reply) {
  size_t i = 0;
  if (i < reply.size() && (reply[i] == '+' || reply[i] == '-')) ++i;
  bool digits = false;
  while (i < reply.size() && std::isdigit(static_cast<unsigned char>(reply[i]))) ++i, digits = true;
  if (i < reply.size() && reply[i] == '.') {
    ++i;
    while (i < reply.size() && std::isdigit(static_cast<unsigned char>(reply[i]))) ++i, digits = true;
  }
  if (!digits) return std::nullopt;
  if (i < reply.size() && (reply[i] == 'e' || reply[i] == 'E')) {
    ++i;
    if (i < reply.size() && (reply[i] == '+' || reply[i] == '-')) ++i;
    bool expDigits = false;
    while (i < reply.size() && std::isdigit(static_cast<unsigned char>(reply[i]))) ++i, expDigits = true;
    if (!expDigits) return std::nullopt;
  }
  if (i != reply.size()) return std::nullopt;
  return roundToInt16(std::strtod(reply.c_str(), nullptr));
}

std::string LineEditor::readLine(std::string_view prompt) {
  return askUntilAccepted(prompt, acceptTextReply);
}

int16_t LineEditor::readNumber(std::string_view prompt) {
  int16_t value = 0;
  askUntilAccepted(prompt, [&](std::string& reply) {
    if (!acceptTextReply(reply)) return false;
    if (reply.empty()) {
      value = 0;
      return true;
    }
    auto number = parseNumberReply(reply);
    if (!number) return false;
    value = *number;
    return true;
  });
  return value;
}

std::string LineEditor::askUntilAccepted(std::string_view prompt,
                                         const std::function<bool(std::string&)>& accept) {
  const int promptRow = screen_.cursorRow();
  const int promptCol = std::min(screen_.cursorCol(), kCols);
  for (bool first = true;; first = false) {
    console_.printText(prompt);
    int replyRow = screen_.cursorRow(), replyCol = screen_.cursorCol();
    std::string reply = editReply(replyRow, replyCol, first);
    if (accept(reply)) return reply;
    // Refused: say so on the row below the reply, blank the reply and ask
    // again in the same place.
    int endRow = screen_.cursorRow();
    if (endRow < kRows) {
      console_.locate(endRow + 1, promptCol);
      console_.printText("Redo from start");
    }
    console_.locate(replyRow, std::min(replyCol, kCols));
    if (replyCol > kCols) screen_.placeCursor(replyRow, replyCol);
    for (size_t i = 0; i < reply.size(); ++i) screen_.putChar(' ');
    console_.locate(promptRow, promptCol);
  }
}

std::string LineEditor::editReply(int startRow, int startCol, bool firstAsk) {
  const int start = (startRow - 1) * kCols + (startCol - 1);
  const int room = kRows * kCols - start;
  const int maxLength = std::max(0, std::min(kMaxReply, room));
  std::string reply;
  // The cursor after index characters of the reply, and the cell of the
  // character at index; a reply that fills the screen leaves the cursor
  // after the last cell.
  auto place = [&](int index) {
    int linear = start + index;
    if (linear >= kRows * kCols)
      screen_.placeCursor(kRows, kCols + 1);
    else
      screen_.placeCursor(linear / kCols + 1, linear % kCols + 1);
  };
  auto show = [&](int index, uint8_t ch) {
    int linear = start + index;
    screen_.writeCell(linear / kCols + 1, linear % kCols + 1, ch);
  };
  screen_.showCursor(true);
  place(0);
  pacer_.markDirty();
  if (firstAsk) console_.dropTypedAhead();
  for (;;) {
    std::string k = console_.waitKey();
    if (k.size() != 1) continue;  // extended keys do nothing here
    uint8_t ch = static_cast<uint8_t>(k[0]);
    if (ch == key::kEnter) break;
    if (ch == key::kBackspace) {
      if (!reply.empty()) {
        reply.pop_back();
        show(static_cast<int>(reply.size()), ' ');
      }
    } else if (ch == key::kEscape) {
      while (!reply.empty()) {
        reply.pop_back();
        show(static_cast<int>(reply.size()), ' ');
      }
    } else if (ch >= 32 && static_cast<int>(reply.size()) < maxLength) {
      show(static_cast<int>(reply.size()), ch);
      reply += static_cast<char>(ch);
    }
    place(static_cast<int>(reply.size()));
    written();
  }
  screen_.showCursor(false);
  pacer_.markDirty();
  return reply;
}

void LineEditor::written() {
  if (pacer_.written()) console_.flush();
}

}  // namespace tf
