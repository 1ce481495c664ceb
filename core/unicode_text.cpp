#include "core/unicode_text.h"

#include <utf8proc.h>

#include <cstdlib>
#include <memory>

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

int cellWidth(char32_t ch) {
  const int width = utf8proc_charwidth(static_cast<utf8proc_int32_t>(ch));
  return width < 0 ? 0 : width;
}

bool isValidUtf8(std::string_view text) {
  for (size_t pos = 0; pos < text.size();) {
    if (static_cast<unsigned char>(text[pos]) < 0x80) {
      ++pos;
      continue;
    }
    if (!platform::decodeUtf8(text, pos)) return false;
  }
  return true;
}

size_t textCells(std::string_view text) {
  size_t cells = 0;
  for (size_t pos = 0; pos < text.size();) {
    const auto byte = static_cast<unsigned char>(text[pos]);
    if (byte < 0x80) {
      cells += byte >= 32 ? 1 : 0;
      ++pos;
      continue;
    }
    const auto ch = platform::decodeUtf8(text, pos);
    if (ch) {
      cells += static_cast<size_t>(cellWidth(*ch));
    } else {
      ++cells;
      ++pos;
    }
  }
  return cells;
}

std::string composedText(std::string_view text) {
  utf8proc_uint8_t* out = nullptr;
  const utf8proc_ssize_t size = utf8proc_map(
      reinterpret_cast<const utf8proc_uint8_t*>(text.data()), static_cast<utf8proc_ssize_t>(text.size()),
      &out, static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE));
  if (size < 0) return std::string(text);
  const std::unique_ptr<utf8proc_uint8_t, decltype(&std::free)> owned(out, &std::free);
  return std::string(reinterpret_cast<const char*>(out), static_cast<size_t>(size));
}

}  // namespace tf
