// Text as characters, measured as the paper and the screen show it: a
// document's lines are UTF-8, and the crunch, the print job, the preview and
// the viewer count the cells they take, not their bytes.  Widths and
// composition come from utf8proc, so they follow the Unicode tables of the
// library Debian keeps up to date.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tf {

// The character set of the documents the crunch reads, and so of the
// crunched file the print job, the preview and the viewer read back.
enum class DocumentEncoding {
  // A line that is valid UTF-8 is taken as its characters: each becomes its
  // code page 437 byte, "?" where the code page has none.  Any other line
  // (ASCII, or bytes that are not UTF-8) is kept byte for byte, so a code
  // page 437 document still crunches as before.
  utf8,
  // Every byte is a code page 437 character.
  cp437,
};

// The encoding that a TFENCODING value names.  "cp437" or "ibm437" (in any
// case) is code page 437; unset, empty or any other value is UTF-8, which
// leaves lines that are not UTF-8 as they are and so is safe for any
// document.
DocumentEncoding documentEncoding(const std::optional<std::string>& tfencoding);

// The cells a character takes: 0 for combining marks and other characters of
// no width (they stand on the character before them), 2 for the East Asian
// wide and fullwidth characters, 1 for every other.  Control characters take
// none.
int cellWidth(char32_t ch);

// Whether every byte of text belongs to a complete, valid UTF-8 sequence.
bool isValidUtf8(std::string_view text);

// The cells a UTF-8 text takes; a byte that is not part of a valid sequence
// takes one cell, as the character it stands for in code page 437 would.
size_t textCells(std::string_view text);

// The text in composed form (NFC): a letter and its combining marks become
// one character where Unicode has one, so é typed as e and U+0301 is the one
// character é.  A text that is not valid UTF-8 is returned as it is.
std::string composedText(std::string_view text);

}  // namespace tf
