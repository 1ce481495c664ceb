#include "crunch/engine/document_encoding.h"

#include "core/number_form.h"
#include "platform/cp437.h"

namespace tf {

DocumentEncoding documentEncoding(const std::optional<std::string>& tfencoding) {
  if (tfencoding) {
    const std::string name = upperCase(*tfencoding);
    if (name == "CP437" || name == "IBM437") return DocumentEncoding::cp437;
  }
  return DocumentEncoding::utf8;
}

void Utf8LineConverter::convert(std::string& line) { platform::utf8LineToCp437(line); }

LineConverter* documentLineConverter(const std::optional<std::string>& tfencoding) {
  static Utf8LineConverter utf8;
  return documentEncoding(tfencoding) == DocumentEncoding::utf8 ? &utf8 : nullptr;
}

}  // namespace tf
