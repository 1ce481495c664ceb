// What the dialogs show, told as they show it, to a run with nobody at the
// screen (batch mode): the lines of the message panel, the printer's reason
// on the status row, and every point where a dialog would wait for the user.
// Such a run passes the messages on in its own way instead of reading them
// off the screen.
#pragma once

#include <string_view>

namespace tf {

class MessageSink {
 public:
  virtual ~MessageSink() = default;

  // The message panel was drawn empty.
  virtual void panelCleared() = 0;
  // A line of the panel's text on row 16, 17 or 18, in code page 437 and cut
  // at the panel's edge, as drawn.  A line drawn again on the same row
  // replaces it.
  virtual void panelLine(int row, std::string_view text) = 0;
  // Why the printer failed, as the status row shows it.
  virtual void printerReason(std::string_view reason) = 0;
  // A dialog would wait for the user now (the panel's OK or its YES/NO
  // question): what the panel says is complete.  Nothing waits; the dialog
  // goes on at once.
  virtual void dialogWaits() = 0;
};

}  // namespace tf
