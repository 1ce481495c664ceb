// Text as characters, measured as the paper and the screen show it: a
// document's lines are UTF-8, and the crunch, the print job, the preview and
// the viewer count the cells they take, not their bytes.  Widths and
// composition come from utf8proc, so they follow the Unicode tables of the
// library Debian keeps up to date.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tf {

// The character set of the documents the crunch reads, and so of the
// crunched file the print job, the preview and the viewer read back.
enum class DocumentEncoding {
  // Documents and the crunched file are UTF-8.  A line that is valid UTF-8
  // is taken as its characters, composed (NFC); a line that is not keeps
  // each byte as its code page 437 character, written in UTF-8, so nothing
  // is lost and the crunched file is always UTF-8.  Columns, wrap points and
  // header gaps count cells.  An ASCII document's crunched file is the same
  // in either encoding.
  utf8,
  // Every byte is a code page 437 character, in the document and in the
  // crunched file: the bytes stay as they are read.
  cp437,
};

// The encoding that a TFENCODING value names.  "cp437" or "ibm437" (in any
// case) is code page 437; unset, empty or any other value is UTF-8, which
// keeps lines that are not UTF-8 as their code page 437 characters and so
// is safe for any document.
DocumentEncoding documentEncoding(const std::optional<std::string>& tfencoding);

namespace unicode_tables {
// The cells of each character of Unicode's first plane, made once.
const uint8_t* makeFirstPlaneCells();
int cellsBeyondFirstPlane(char32_t ch);
}  // namespace unicode_tables

// The cells a character takes: 0 for combining marks and other characters of
// no width (they stand on the character before them), 2 for the East Asian
// wide and fullwidth characters, 1 for every other, spacing marks such as the
// Indic vowel signs included.  Control characters take
// none.
inline int cellWidth(char32_t ch) {
  // The crunch and the print job ask for every character: those of the
  // first plane, nearly every one a document has, come from a table.
  static const uint8_t* const cells = unicode_tables::makeFirstPlaneCells();
  return ch < 0x10000 ? cells[ch] : unicode_tables::cellsBeyondFirstPlane(ch);
}

// Whether a character is a combining mark (nonspacing, spacing or
// enclosing), which stands on the character before it.
bool isCombiningMark(char32_t ch);

// The character at text[pos] of a text known to be valid UTF-8 (checked,
// or made by the program); advances pos.  Quicker than a decoder that
// checks: a byte that does not start a sequence that fits in the text is
// taken as a character of its own, so no text makes it read past the end.
inline char32_t nextUtf8Character(std::string_view text, size_t& pos) {
  const auto byte = [&](size_t i) { return static_cast<char32_t>(static_cast<unsigned char>(text[i])); };
  const char32_t lead = byte(pos);
  const size_t length = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  if (length == 1 || pos + length > text.size()) {
    ++pos;
    return lead;
  }
  char32_t ch = lead & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) ch = (ch << 6) | (byte(pos + i) & 0x3F);
  pos += length;
  return ch;
}

// Whether every byte of text belongs to a complete, valid UTF-8 sequence.
bool isValidUtf8(std::string_view text);

// The cells a UTF-8 text takes; a byte that is not part of a valid sequence
// takes one cell, as the character it stands for in code page 437 would.
size_t textCells(std::string_view text);

// The text in composed form (NFC): a letter and its combining marks become
// one character where Unicode has one, so é typed as e and U+0301 is the one
// character é.  A text that is not valid UTF-8 is returned as it is, and so
// is, at once, a text with no character that composition could change.
std::string composedText(std::string_view text);
// The same in place: a text that composition leaves as it is is not copied.
void composeText(std::string& text);

}  // namespace tf
