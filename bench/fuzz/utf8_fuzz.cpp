// libFuzzer target: the UTF-8 decoding of document lines.  A line never grows,
// a line of ASCII or of bytes that are not UTF-8 is kept byte for byte, and the
// decoder never reads past the text or stands still.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/cp437.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string original(reinterpret_cast<const char*>(data), size);
  std::string line = original;
  tf::platform::utf8LineToCp437(line);
  if (line.size() > original.size()) std::abort();
  bool valid = true, ascii = true;
  for (size_t pos = 0; pos < original.size();) {
    if (static_cast<unsigned char>(original[pos]) < 0x80) {
      ++pos;
      continue;
    }
    ascii = false;
    const size_t before = pos;
    if (!tf::platform::decodeUtf8(original, pos)) {
      if (pos != before) std::abort();
      valid = false;
      break;
    }
    if (pos <= before || pos > original.size()) std::abort();
  }
  if ((ascii || !valid) && line != original) std::abort();
  return 0;
}
