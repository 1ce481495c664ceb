// The characters of a UTF-8 document's lines as the crunch takes them.
// Lines of ASCII never come here: the byte scans clean and cut them, and
// their crunched lines are the same in either encoding.  A line holding a
// byte of 128 or more is cleaned character by character into UTF-8 text
// (composed, or its bytes as code page 437 characters when it is not
// UTF-8), and cut into pieces that count cells: a wide character takes two,
// a combining mark none.  TFENCODING=cp437 keeps every byte as it is read
// and never comes here either.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "core/unicode_text.h"

namespace tf {

// Cleans a line of a UTF-8 document into out, as UTF-8.  A line that is
// valid UTF-8 loses its control characters (those below U+0020 and the C1
// controls U+0080-U+009F) and is composed (NFC); the byte-order mark that
// editors put at the start of a document goes too, when documentStart is
// set.  A line that is not valid UTF-8 loses its bytes below 32 and keeps
// every other byte as its code page 437 character (0x81 becomes "ü").
void cleanUtf8Line(std::string_view line, bool documentStart, std::string& out);

// Graphics off: every character beyond ASCII, with the combining marks that
// stand on it, becomes one "*" (and so does an ASCII letter that carries a
// mark).  The text is ASCII afterwards.
void starBeyondAscii(std::string& text);

// The cells a character of a cleaned line takes in a column: its width,
// but one for DEL, which an ASCII line keeps as one byte in one cell.
inline size_t columnCells(char32_t ch) { return ch == 0x7F ? 1 : static_cast<size_t>(cellWidth(ch)); }

// The cells of a cleaned UTF-8 text.
size_t columnCells(std::string_view text);

// The next piece of a cleaned UTF-8 text: its bytes and cells, and whether
// it is the whole rest.
struct Piece {
  size_t bytes;
  size_t cells;
  bool last;
};

// Where a piece of rest ends, for a wrap point of wrapCells cells and
// pieces of at most maxBytes bytes.  The whole rest when it fits both;
// else after the last space that fits (a space carrying a mark is a
// character, not a break), else before the first character that does not
// fit.  A wide character that would straddle the wrap point goes to the
// next piece; combining marks stay with the character they stand on, unless
// that character and its marks alone overflow maxBytes.  A piece always
// takes at least one character, so cutting always ends: a character wider
// than the wrap point takes a piece of its own.
Piece cutPiece(std::string_view rest, size_t wrapCells, size_t maxBytes);

}  // namespace tf
