// Code page 437, the character set of every screen text, file and printer
// byte of the program, and its mapping to Unicode for the terminal.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tf::platform {

// The Unicode character a code page 437 byte shows as.  Byte 0 shows as a
// blank; bytes 1-31 and 127 show as their PC glyphs (☺ ♥ ... ⌂).
char32_t cp437ToUnicode(uint8_t byte);

// The code page 437 byte of a Unicode character, for characters 128-255 of the
// code page; ASCII maps to itself.  Nothing when the code page lacks it.
std::optional<uint8_t> unicodeToCp437(char32_t ch);

// A UTF-8 text (as written in this source code) turned into code page 437
// bytes; characters the code page lacks become "?".  Used for the box texts:
// cp437("╔══╗") is the four bytes C9 CD CD BB.
std::string cp437(std::string_view utf8);

// Appends the UTF-8 form of a character.
void appendUtf8(std::string& out, char32_t ch);

// Decodes one UTF-8 character at text[pos]; advances pos.  Nothing (and pos
// unchanged) when the bytes there are not a complete, valid UTF-8 sequence.
// Inline: the crunch and the print job decode every character of a
// document with it, several times.
inline std::optional<char32_t> decodeUtf8(std::string_view text, size_t& pos) {
  if (pos >= text.size()) return std::nullopt;
  auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned char lead = byte(pos);
  if (lead < 0x80) return static_cast<char32_t>(text[pos++]);
  size_t length;
  char32_t ch;
  char32_t minimum;
  if ((lead & 0xE0) == 0xC0) {
    length = 2, ch = lead & 0x1F, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, ch = lead & 0x0F, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, ch = lead & 0x07, minimum = 0x10000;
  } else {
    return std::nullopt;
  }
  if (pos + length > text.size()) return std::nullopt;
  for (size_t i = 1; i < length; ++i) {
    unsigned char next = byte(pos + i);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    ch = (ch << 6) | (next & 0x3F);
  }
  // Overlong forms, surrogates and values past Unicode are not valid UTF-8.
  if (ch < minimum || ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF)) return std::nullopt;
  pos += length;
  return ch;
}

// A line of a document as code page 437 text.  A line that is valid UTF-8 and
// holds characters beyond ASCII is taken as those characters: each becomes
// its code page 437 byte, or "?" where the code page has none.  Any other
// line (plain ASCII, or bytes that are not UTF-8, as in a code page 437
// document) is kept byte for byte.  Works in place; memory stays the line's.
void utf8LineToCp437(std::string& line);

// Whether every byte of a text is below 128.
bool isAscii(std::string_view text);

}  // namespace tf::platform
