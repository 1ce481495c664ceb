/*
 * Collects what a dialog puts on the panel, row by row, and passes it to a callback as one UTF-8
 * line when the dialog waits. Rows and reason stay in code page 437 until then. Clearing the panel
 * empties the rows but keeps the reason, which lasts until the next wait.
 */
#include "shell/one_line_messages.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "platform/cp437.h"
#include "ui/dialogs.h"

namespace tf {
namespace {

// Code page 437 text in UTF-8, without its surrounding blanks.
std::string trimmedUtf8(std::string_view text) {
  std::string utf8;
  for (char ch : text) {
    const auto b = static_cast<uint8_t>(ch);
    if (b >= 32 && b < 127)
      utf8 += ch;
    else
      platform::appendUtf8(utf8, platform::cp437ToUnicode(b));
  }
  // For text that is all blanks the search gives npos, and npos + 1 wraps to 0, so everything is
  // erased.
  utf8.erase(utf8.find_last_not_of(' ') + 1);
  // On an empty string the search gives npos; min turns it into 0, as substr would throw on a
  // start past the end.
  return utf8.substr(std::min(utf8.find_first_not_of(' '), utf8.size()));
}

}  // namespace

std::string forStandardError(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  for (size_t pos = 0; pos < text.size();) {
    const size_t start = pos;
    const std::optional<char32_t> ch = platform::decodeUtf8(text, pos);
    if (!ch) {
      shown += '?';
      ++pos;
    } else if (*ch < 32 || (*ch >= 127 && *ch < 160)) {
      shown += '?';
    } else {
      // Copies the bytes just decoded, from start to pos, so a valid character passes through
      // unchanged.
      shown.append(text.substr(start, pos - start));
    }
  }
  return shown;
}

void OneLineMessages::panelCleared() {
  for (std::string& line : lines_) line.clear();
}

void OneLineMessages::panelLine(int row, std::string_view text) {
  const int index = row - kPanelFirstRow;
  // Row 16 is index 0 and row 18 index 2; text for other rows is dropped.
  if (index >= 0 && index < static_cast<int>(lines_.size())) lines_[index] = text;
}

void OneLineMessages::printerReason(std::string_view reason) { reason_ = reason; }

void OneLineMessages::dialogWaits() {
  std::string message;
  for (const std::string& line : lines_) {
    const std::string text = trimmedUtf8(line);
    if (text.empty()) continue;
    if (!message.empty()) message += ' ';
    message += text;
  }
  const std::string reason = trimmedUtf8(reason_);
  reason_.clear();
  if (!reason.empty()) message += (message.empty() ? "(" : " (") + reason + ")";
  if (!message.empty()) tell_(message);
}

}  // namespace tf
