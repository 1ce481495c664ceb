#include "crunch/engine/document_encoding.h"

#include "platform/cp437.h"

namespace tf {
namespace {

bool isControl(char32_t ch) { return ch < 0x20 || (ch >= 0x80 && ch < 0xA0); }

// Characters below U+0300 are composed already and compose with nothing
// before them; only a text with one at or above it can change.
bool mayCompose(char32_t ch) { return ch >= 0x300; }

// Cleaned text is valid UTF-8.
char32_t decodeValid(std::string_view text, size_t& pos) { return nextUtf8Character(text, pos); }

// A line that is not UTF-8: its bytes as code page 437 characters.
void cleanCp437Line(std::string_view line, std::string& out) {
  out.clear();
  for (const char byte : line) {
    const auto code = static_cast<unsigned char>(byte);
    if (code < 32) continue;
    if (code < 128)
      out += byte;
    else
      platform::appendUtf8(out, platform::cp437ToUnicode(code));
  }
}

}  // namespace

void cleanUtf8Line(std::string_view line, bool documentStart, std::string& out) {
  // Cleaning a valid line never lengthens it.
  out.clear();
  out.reserve(line.size());
  size_t pos = documentStart && line.substr(0, 3) == "\xef\xbb\xbf" ? 3 : 0;
  bool compose = false;
  while (pos < line.size()) {
    const auto byte = static_cast<unsigned char>(line[pos]);
    if (byte < 0x80) {
      // A stretch of printable ASCII goes over whole.
      size_t end = pos;
      while (end < line.size() && static_cast<unsigned char>(line[end]) - 32u < 0x60u) ++end;
      out.append(line.data() + pos, end - pos);
      pos = end == pos ? pos + 1 : end;  // a control byte is left out
      continue;
    }
    const size_t start = pos;
    const auto ch = platform::decodeUtf8(line, pos);
    if (!ch) return cleanCp437Line(line, out);
    if (isControl(*ch)) continue;
    out.append(line.data() + start, pos - start);
    compose = compose || mayCompose(*ch);
  }
  if (compose) composeText(out);
}

void starBeyondAscii(std::string& text) {
  size_t kept = 0;
  size_t pos = 0;
  while (pos < text.size()) {
    // One character and the marks that stand on it; the text shrinks or
    // keeps its length, so it is rewritten in place from the front.
    const size_t start = pos;
    decodeValid(text, pos);
    size_t end = pos;
    while (end < text.size()) {
      size_t next = end;
      if (!isCombiningMark(decodeValid(text, next))) break;
      end = next;
    }
    if (end - start == 1 && static_cast<unsigned char>(text[start]) < 0x80)
      text[kept++] = text[start];
    else
      text[kept++] = '*';
    pos = end;
  }
  text.resize(kept);
}

size_t columnCells(std::string_view text) {
  size_t cells = 0;
  for (size_t pos = 0; pos < text.size();) cells += columnCells(decodeValid(text, pos));
  return cells;
}

Piece cutPiece(std::string_view rest, size_t wrapCells, size_t maxBytes) {
  size_t cells = 0;
  size_t pos = 0;
  // The character the marks that follow stand on, and the cells before it.
  size_t clusterStart = 0;
  size_t cellsBeforeCluster = 0;
  // The last space that fits and carries no mark: the break after it.
  size_t afterSpace = 0;
  size_t cellsAfterSpace = 0;
  bool spaceBefore = false;
  size_t cut = 0;
  size_t cutCells = 0;
  while (true) {
    if (pos == rest.size()) return {pos, cells, true};
    size_t next = pos;
    const char32_t ch = decodeValid(rest, next);
    const size_t width = columnCells(ch);
    if (width > 0) {
      // A character of its own: a space just before it ended its own.
      if (spaceBefore) {
        afterSpace = pos;
        cellsAfterSpace = cells;
      }
      if (pos > 0 && (cells + width > wrapCells || next > maxBytes)) {
        cut = pos;
        cutCells = cells;
        break;
      }
      clusterStart = pos;
      cellsBeforeCluster = cells;
      spaceBefore = ch == ' ';
    } else {
      if (pos > 0 && next > maxBytes) {
        // A character and its marks go to the next piece together, unless
        // they alone are the piece.
        cut = clusterStart > 0 ? clusterStart : pos;
        cutCells = clusterStart > 0 ? cellsBeforeCluster : cells;
        break;
      }
      spaceBefore = false;
    }
    cells += width;
    pos = next;
  }
  if (afterSpace > 0) return {afterSpace, cellsAfterSpace, false};
  return {cut, cutCells, false};
}

}  // namespace tf
