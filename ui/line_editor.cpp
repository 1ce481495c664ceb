#include "ui/line_editor.h"

#include <algorithm>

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
  // The whole reply must be one number.
  if (reply.empty() || decimalNumberLength(reply, true) != reply.size()) return std::nullopt;
  return roundToInt16(decimalValue(reply));
}

namespace {

// A reply the rules take as a number; nothing when they refuse it.
std::optional<int16_t> acceptNumberReply(std::string& reply) {
  if (!acceptTextReply(reply)) return std::nullopt;
  if (reply.empty()) return 0;
  return parseNumberReply(reply);
}

// The box-drawing characters of code page 437: the frames of panels, boxes
// and buttons, which a reply or a message never covers.
bool isFrame(uint8_t ch) { return ch >= 179 && ch <= 218; }

// The last column of a row from col on before a frame, or 80.
int lastFreeColumn(const ScreenBuffer& screen, int row, int col) {
  for (int c = col; c <= kCols; ++c)
    if (isFrame(screen.cellChar(row, c))) return c - 1;
  return kCols;
}

// The first column of a row before col after a frame, or 1.
int firstFreeColumn(const ScreenBuffer& screen, int row, int col) {
  for (int c = col - 1; c >= 1; --c)
    if (isFrame(screen.cellChar(row, c))) return c + 1;
  return 1;
}

}  // namespace

std::string LineEditor::readLine(std::string_view prompt) {
  return askUntilAccepted(prompt, acceptTextReply);
}

int16_t LineEditor::readNumber(std::string_view prompt) {
  int16_t value = 0;
  askUntilAccepted(prompt, [&](std::string& reply) {
    auto number = acceptNumberReply(reply);
    if (number) value = *number;
    return number.has_value();
  });
  return value;
}

int16_t LineEditor::readNumber(std::string_view prompt, int16_t lowest, int16_t highest) {
  int16_t value = 0;
  askUntilAccepted(prompt, [&](std::string& reply) {
    auto number = acceptNumberReply(reply);
    if (!number || *number < lowest || *number > highest) return false;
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
    const Field field = fieldAtCursor();
    ReplyField typed = editReply(field, first);
    std::string reply = typed.text();
    if (accept(reply)) {
      restoreCovered();
      return reply;
    }
    // Refused: say so, blank the reply and ask again in the same place.
    showRedo(promptCol, field);
    for (size_t i = 0; i < typed.shownLength(); ++i)
      screen_.writeCell(field.row, field.col + static_cast<int>(i), ' ');
    console_.locate(promptRow, promptCol);
  }
}

LineEditor::Field LineEditor::fieldAtCursor() const {
  const int row = screen_.cursorRow();
  // A prompt that filled its row leaves the row's last cell.
  const int col = std::min(screen_.cursorCol(), kCols);
  const int last = std::max(lastFreeColumn(screen_, row, col), col);
  return {row, col, last - col + 1};
}

ReplyField LineEditor::editReply(const Field& field, bool firstAsk) {
  ReplyField reply(static_cast<size_t>(field.width), kMaxReply);
  size_t shown = 0;
  screen_.showCursor(true);
  screen_.placeCursor(field.row, field.col);
  pacer_.markDirty();
  if (firstAsk) console_.dropTypedAhead();
  for (;;) {
    std::string k = console_.waitKey();
    // A new reply is under way: the text "Redo from start" covered is back.
    restoreCovered();
    const bool entered = reply.apply(k);
    // The cursor stays after the reply.
    if (entered) reply.toEnd();
    showReply(field, reply, shown);
    if (entered) break;
    written();
  }
  screen_.showCursor(false);
  pacer_.markDirty();
  return reply;
}

void LineEditor::showReply(const Field& field, const ReplyField& reply, size_t& shown) {
  const size_t length = reply.shownLength();
  for (size_t i = 0; i < std::max(shown, length); ++i) {
    const uint8_t ch = i < length ? static_cast<uint8_t>(reply.text()[reply.offset() + i]) : ' ';
    screen_.writeCell(field.row, field.col + static_cast<int>(i), ch);
  }
  shown = length;
  screen_.placeCursor(field.row, field.col + static_cast<int>(reply.cursor() - reply.offset()));
}

void LineEditor::showRedo(int promptCol, const Field& field) {
  static constexpr std::string_view kRedo = "Redo from start";
  int row = field.row + 1;
  if (row > kRows || isFrame(screen_.cellChar(row, promptCol))) row = field.row - 1;
  if (row < 1) return;
  restoreCovered();
  // The whole row between its frames, so no other text shares it.
  const int first = firstFreeColumn(screen_, row, promptCol), last = lastFreeColumn(screen_, row, promptCol);
  for (int c = first; c <= last; ++c) {
    covered_.push_back({row, c, screen_.cellAt(row, c)});
    const int i = c - promptCol;
    const bool inMessage = i >= 0 && i < static_cast<int>(kRedo.size());
    screen_.writeCell(row, c, inMessage ? static_cast<uint8_t>(kRedo[static_cast<size_t>(i)]) : ' ');
  }
  written();
}

void LineEditor::restoreCovered() {
  if (covered_.empty()) return;
  for (const auto& c : covered_) screen_.setCell(c.row, c.col, c.cell);
  covered_.clear();
  written();
}

void LineEditor::written() {
  if (pacer_.written()) console_.flush();
}

}  // namespace tf
