/*
 * Formats integers as text and reads decimal numbers from the start of a text, keeping no state
 * between calls. For reading, decimalNumberLength settles which bytes count: leadingNumber skips
 * blanks, asks it for the length and passes just those bytes to decimalValue, so strtod gets no
 * chance to take "0x10" as 16 or accept "inf".
 */
#include "core/number_form.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

namespace tf {

std::string numberForm(int64_t value) {
  std::string out(1, value < 0 ? '-' : ' ');
  // Negate in unsigned arithmetic so INT64_MIN has a magnitude too.
  uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  out += std::to_string(magnitude);
  out += ' ';
  return out;
}

size_t decimalNumberLength(std::string_view text, bool exponent) {
  auto digitsFrom = [&](size_t i) {
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
    return i;
  };
  size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  const size_t intStart = i;
  i = digitsFrom(i);
  bool digits = i > intStart;
  if (i < text.size() && text[i] == '.') {
    const size_t fracStart = i + 1;
    const size_t fracEnd = digitsFrom(fracStart);
    // Digits on one side of the point are enough: "5." and ".5" both give 2, while "-." has none
    // and gives 0.
    digits = digits || fracEnd > fracStart;
    i = fracEnd;
  }
  if (!digits) return 0;
  if (exponent && i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
    const size_t expEnd = digitsFrom(j);
    // The exponent counts only with digits after it: for "1e+" expEnd equals j, so the length
    // stays 1.
    if (expEnd > j) i = expEnd;
  }
  return i;
}

// strtod needs a terminating zero, which a view need not have; the copy also stops it at the
// view's end.
double decimalValue(std::string_view number) { return std::strtod(std::string(number).c_str(), nullptr); }

double leadingNumber(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  text.remove_prefix(i);
  const size_t length = decimalNumberLength(text, true);
  return length == 0 ? 0.0 : decimalValue(text.substr(0, length));
}

std::optional<int16_t> roundToInt16(double value) {
  // NaN would pass both range comparisons below, and casting it to an integer is undefined.
  if (!std::isfinite(value)) return std::nullopt;
  double rounded = std::nearbyint(value);  // default rounding: halves to even
  // Checked after rounding: 32767.4 becomes 32767 and is kept, 32767.5 becomes 32768 and gives
  // nothing.
  if (rounded < -32768.0 || rounded > 32767.0) return std::nullopt;
  return static_cast<int16_t>(rounded);
}

std::string withoutControlBytes(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 32 || c == 127) c = '?';
  return out;
}

std::string groupedNumber(int64_t value) {
  // The digits of the magnitude, unsigned so that the most negative value
  // has one too.
  const uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  const std::string digits = std::to_string(magnitude);
  std::string out = value < 0 ? "-" : "";
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in where a multiple of three digits remains: in 12400 at i = 2, with 3 left.
    // Testing i > 0 keeps 123456 from starting with one.
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

std::string upperCase(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

}  // namespace tf
