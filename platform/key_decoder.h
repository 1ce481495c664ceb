// Turns the bytes a terminal sends for keys and mouse reports into PC key
// texts and mouse events.  Pure: no terminal, no clock.  The backend feeds
// it whatever read() returned and, when a lone ESC has waited long enough
// (a tenth of a second with no further byte), calls flushTimeout to make it the Esc
// key.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/terminal.h"

namespace tf::platform {

class KeyDecoder {
 public:
  // Decodes as much of the bytes (after any held from earlier) as forms
  // whole keys and reports; an incomplete sequence at the end is held.
  std::vector<InputEvent> feed(std::string_view bytes);

  // Whether an incomplete sequence is held, or an over-long one is being
  // swallowed, waiting for more bytes.
  bool waiting() const { return !pending_.empty() || discarding_ != Discard::none; }

  // No more bytes came: a lone ESC becomes the Esc key; any other
  // incomplete sequence is dropped.
  std::vector<InputEvent> flushTimeout();

  // The longest escape sequence taken as a key or a mouse report, from ESC
  // to the final byte.  A longer one is no key, however the bytes are split
  // over reads: it is swallowed, and only this many bytes of it are ever held.
  static constexpr size_t kMaxSequence = 64;

  // Mouse buttons held, as the reports so far tell (bit 0 left, bit 1 right).
  int buttons() const { return buttons_; }

 private:
  // Decodes one key or report at the start of in; the number of bytes it
  // took (at least one), or 0 when in holds only the start of one.
  size_t decodeOne(std::string_view in, std::vector<InputEvent>& out);
  size_t decodeCsi(std::string_view in, std::vector<InputEvent>& out);
  size_t decodeSs3(std::string_view in, std::vector<InputEvent>& out);
  void mouseReport(int code, int col0, int row0, bool release, std::vector<InputEvent>& out);

  // Inside an over-long sequence being swallowed: which bytes it may still
  // hold before its final byte, as a whole sequence would.
  enum class Discard { none, csiParameters, csiIntermediates, ss3Parameters };
  // Swallows the bytes of an over-long sequence at the start of in; the
  // number taken.
  size_t discard(std::string_view in);

  std::string pending_;
  Discard discarding_ = Discard::none;
  int buttons_ = 0;
};

}  // namespace tf::platform
