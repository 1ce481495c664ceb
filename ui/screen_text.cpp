/*
 * Cuts, trims and repeats strings by bytes, returning new ones.
 */
#include "ui/screen_text.h"

namespace tf {

std::string shortenedFromLeft(std::string_view text, size_t width) {
  if (text.size() <= width) return std::string(text);
  // No room for the dots and a character: only the end is kept. At width 8, "abcdefghij" becomes
  // "...fghij".
  if (width <= 3) return std::string(text.substr(text.size() - width));
  return "..." + std::string(text.substr(text.size() - (width - 3)));
}

std::string withoutTrailingBlanks(std::string_view text) {
  size_t end = text.find_last_not_of(' ');
  // A text of nothing but blanks, or an empty one, gives an empty string.
  return end == std::string_view::npos ? std::string() : std::string(text.substr(0, end + 1));
}

std::string repeated(std::string_view piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

}  // namespace tf
