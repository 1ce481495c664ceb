/*
 * Converts text between UTF-8 on disk and the code page 437 bytes of screen and keyboard.
 */
#include "files/names.h"

#include "core/number_form.h"
#include "platform/cp437.h"

namespace tf {

std::string screenText(const std::string& onDisk) {
  std::string shown = onDisk;
  platform::utf8LineToCp437(shown);
  return withoutControlBytes(shown);
}

std::string diskText(const std::string& typed) {
  std::string out;
  out.reserve(typed.size());
  for (char c : typed) {
    // With a signed char, bytes from 128 up would be negative and pass for ASCII.
    auto byte = static_cast<uint8_t>(c);
    if (byte < 128)
      out += c;
    else
      platform::appendUtf8(out, platform::cp437ToUnicode(byte));
  }
  return out;
}

}  // namespace tf
