#include "ui/screen_text.h"

namespace tf {

std::string shortenedFromLeft(std::string_view text, size_t width) {
  if (text.size() <= width) return std::string(text);
  if (width <= 3) return std::string(text.substr(text.size() - width));
  return "..." + std::string(text.substr(text.size() - (width - 3)));
}

}  // namespace tf
