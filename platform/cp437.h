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
std::optional<char32_t> decodeUtf8(std::string_view text, size_t& pos);

// A line of a document as code page 437 text.  A line that is valid UTF-8 and
// holds characters beyond ASCII is taken as those characters: each becomes
// its code page 437 byte, or "?" where the code page has none.  Any other
// line (plain ASCII, or bytes that are not UTF-8, as in a code page 437
// document) is kept byte for byte.  Works in place; memory stays the line's.
void utf8LineToCp437(std::string& line);

// Whether every byte of a text is below 128.
bool isAscii(std::string_view text);

}  // namespace tf::platform
