// The messages the dialogs show, each as one line of text: batch mode tells
// them on standard error where the program would wait for OK.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "ui/message_sink.h"

namespace tf {

// A text for standard error, as the headers show a name: every control
// character (below 32, 127, and the C1 characters U+0080 to U+009F) and every
// byte that is not part of valid UTF-8 becomes "?", so a document named with
// escape sequences cannot retitle, clear or reprogram the user's terminal.
std::string forStandardError(std::string_view text);

class OneLineMessages : public MessageSink {
 public:
  using Tell = std::function<void(const std::string& message)>;
  explicit OneLineMessages(Tell tell) : tell_(std::move(tell)) {}

  void panelCleared() override;
  void panelLine(int row, std::string_view text) override;
  void printerReason(std::string_view reason) override;
  // Tells the message, in UTF-8: the panel's lines from row 16 to 18, each
  // without its surrounding blanks, joined by a blank, the empty ones left
  // out; then, in parentheses, the printer's reason when one was shown since
  // the message before.  The reason is told once: the next message does not
  // repeat it.  A dialog with nothing to say tells nothing.
  void dialogWaits() override;

 private:
  Tell tell_;
  std::array<std::string, 3> lines_;  // rows 16 to 18, in code page 437
  std::string reason_;                // in code page 437
};

}  // namespace tf
