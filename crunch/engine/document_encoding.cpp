#include "crunch/engine/document_encoding.h"

#include "core/number_form.h"
#include "platform/cp437.h"

namespace tf {

void Utf8LineConverter::convert(std::string& line) { platform::utf8LineToCp437(line); }

LineConverter* documentLineConverter(const std::optional<std::string>& tfencoding) {
  static Utf8LineConverter utf8;
  return documentEncoding(tfencoding) == DocumentEncoding::utf8 ? &utf8 : nullptr;
}

}  // namespace tf
