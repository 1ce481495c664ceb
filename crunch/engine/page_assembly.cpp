#include "crunch/engine/page_assembly.h"

#include <algorithm>
#include <cstring>

#include "core/number_form.h"
#include "crunch/engine/document_encoding.h"
#include "crunch/engine/visual_order.h"
#include "platform/cp437.h"

namespace tf {

std::string separatorLine(const CrunchLayout& layout) {
  int indent = 0;
  int dashes = 0;
  if (layout.laser) {
    indent = 24;
    dashes = layout.leftMargin ? 160 : 179;
  } else if (layout.narrow) {
    indent = 16;
    dashes = layout.leftMargin ? 100 : 120;
  } else {
    indent = 16;
    dashes = layout.leftMargin ? 120 : 136;
  }
  if (!layout.leftMargin) indent = 0;
  std::string line(static_cast<size_t>(indent), ' ');
  line.append(static_cast<size_t>(dashes), '-');
  return line;
}

namespace {

// Spaces enough to pad any left text of a two-column line in blocks of 16.
constexpr size_t kMaxPadBlocks = copyBlocksFor(kMaxWrapPoint + 4);
struct Spaces {
  char text[16 * kMaxPadBlocks];
  constexpr Spaces() : text() {
    for (char& c : text) c = ' ';
  }
};
constexpr Spaces kSpaces;

// The document's name in the headers, in upper case (the letters a-z),
// without control characters: each becomes "?".  In a UTF-8 crunch the
// name is UTF-8 (a name that is not keeps its bytes as their code page 437
// characters), composed, and in visual order; the gap after it counts its
// cells.  In a code page 437 crunch a UTF-8 name becomes its code page 437
// characters, and the gap counts the bytes of the name as given.
std::string utf8Name(std::string_view name) {
  std::string text;
  if (!isValidUtf8(name)) {
    for (const char byte : name) {
      const auto code = static_cast<unsigned char>(byte);
      if (code < 32 || code == 127)
        text += '?';
      else if (code < 128)
        text += byte;
      else
        platform::appendUtf8(text, platform::cp437ToUnicode(code));
    }
  } else {
    for (size_t pos = 0; pos < name.size();) {
      const size_t start = pos;
      const char32_t ch = *platform::decodeUtf8(name, pos);
      if (ch < 32 || ch == 127 || (ch >= 0x80 && ch < 0xA0))
        text += '?';
      else
        text.append(name.data() + start, pos - start);
    }
    composeText(text);
  }
  text = upperCase(text);
  return hasRightToLeft(text) ? visualOrder(text) : text;
}

std::string headerName(const CrunchLayout& layout) {
  if (layout.encoding == DocumentEncoding::utf8) return utf8Name(layout.documentName);
  std::string name = layout.documentName;
  platform::utf8LineToCp437(name);
  return upperCase(withoutControlBytes(name));
}

// A name too long for the gap gets no gap: the right half follows.
size_t headerGap(const CrunchLayout& layout, const std::string& name) {
  const size_t length =
      layout.encoding == DocumentEncoding::utf8 ? columnCells(name) : layout.documentName.size();
  const long gap = static_cast<long>(layout.boundedWrapPoint()) - static_cast<long>(length) - 14;
  return static_cast<size_t>(std::max(gap, 0L));
}

// The lines of a block where a slot holds text that is not one byte a cell
// (characters beyond ASCII in a UTF-8 crunch): the pads count cells, so
// " | " stands in the same column on every line, as in any other block.
void joinRowsByCells(const ColumnBuffers& columns, const RowShape& shape, CrunchWriter& output) {
  for (int k = 1; k < shape.linesPerPage; ++k) {
    const ColumnSlot& left = columns.leftColumn[k];
    const ColumnSlot& right = columns.rightColumn[k];
    const size_t pad = shape.wrapPoint + 4 - std::min(left.cells(), shape.wrapPoint + 4);
    char* out = output.room(shape.margin + left.size() + pad + 3 + right.size() + 2);
    char* end = std::fill_n(out, shape.margin, ' ');
    end = std::copy_n(left.data(), left.size(), end);
    if (shape.twoColumns) {
      end = std::fill_n(end, pad, ' ');
      end = std::copy_n(" | ", 3, end);
      end = std::copy_n(right.data(), right.size(), end);
    }
    *end++ = '\r';
    *end++ = '\n';
    output.commit(end);
  }
}

// Joins the column lines of a block of one byte a cell straight into the
// output buffer: no copy of the block is kept.  Every line's pieces are
// copied in the same number of 16-byte blocks (textBlocks; padBlocks of
// spaces after the left text), which may write past where the piece ends;
// what follows overwrites it.  The sizes are read before the line is stored: a store through the
// output may be taken to touch the slots, which would make them be read
// again after it.
template <size_t textBlocks, size_t padBlocks>
void joinRows(const ColumnBuffers& columns, const RowShape& shape, CrunchWriter& output) {
  for (int k = 1; k < shape.linesPerPage; ++k) {
    const ColumnSlot& left = columns.leftColumn[k];
    const ColumnSlot& right = columns.rightColumn[k];
    const size_t leftSize = left.size();
    const size_t rightSize = right.size();
    char* out = output.room(shape.longestLine);
    if (shape.margin > 0) copyBlocksOf<1>(out, kSpaces.text);
    char* line = out + shape.margin;
    copyBlocksOf<textBlocks>(line, left.data());
    char* end = line + leftSize;
    if (shape.twoColumns) {
      // Left text and pad fill columns 1 to wrapPoint + 4, so " | " stands
      // in wrapPoint + 5 to wrapPoint + 7 on every line of the block, also
      // where both halves are empty.
      copyBlocksOf<padBlocks>(end, kSpaces.text);
      std::memcpy(line + shape.wrapPoint + 4, " | ", 3);
      copyBlocksOf<textBlocks>(line + shape.wrapPoint + 7, right.data());
      end = line + shape.wrapPoint + 7 + rightSize;
    }
    *end++ = '\r';
    *end++ = '\n';
    output.commit(end);
  }
}

// The joinRows for a wrap point, with its copies of a fixed size: the pad
// takes as many blocks as the text, or one more.
BlockWriter::JoinRows joinRowsFor(size_t textBlocks, size_t padBlocks) {
#define TF_JOIN_ROWS(n)                 \
  case 2 * (n): return &joinRows<n, n>; \
  case 2 * (n) + 1: return &joinRows<n, (n) + 1>;
  switch (2 * textBlocks + (padBlocks - textBlocks)) {
    TF_JOIN_ROWS(1)
    TF_JOIN_ROWS(2)
    TF_JOIN_ROWS(3)
    TF_JOIN_ROWS(4)
    TF_JOIN_ROWS(5)
    TF_JOIN_ROWS(6)
    TF_JOIN_ROWS(7)
    TF_JOIN_ROWS(8)
    TF_JOIN_ROWS(9)
    TF_JOIN_ROWS(10)
    TF_JOIN_ROWS(11)
    TF_JOIN_ROWS(12)
    TF_JOIN_ROWS(13)
    TF_JOIN_ROWS(14)
    TF_JOIN_ROWS(15)
    TF_JOIN_ROWS(16)
    default: return nullptr;
  }
#undef TF_JOIN_ROWS
}

}  // namespace

BlockWriter::BlockWriter(const CrunchLayout& layout)
    : twoColumns_(layout.twoColumns),
      linesPerPage_(layout.boundedLinesPerPage()),
      wrapPoint_(static_cast<size_t>(layout.boundedWrapPoint())),
      margin_(layout.leftMargin ? static_cast<size_t>(layout.textMargin()) : 0),
      textBlocks_(copyBlocksFor(wrapPoint_)),
      padBlocks_(copyBlocksFor(wrapPoint_ + 4)),
      longestLine_(margin_ + wrapPoint_ + 16 * (padBlocks_ + textBlocks_) + 2),
      indent_(layout.leftMargin ? static_cast<size_t>(layout.textMargin()) + 10 : 0, ' '),
      name_(headerName(layout)),
      gap_(headerGap(layout, name_)),
      separator_(separatorLine(layout)),
      shape_{twoColumns_, linesPerPage_, wrapPoint_, margin_, longestLine_},
      joinRows_(joinRowsFor(textBlocks_, padBlocks_)) {}

void BlockWriter::writeHeader(CrunchStats& stats, CrunchWriter& output) {
  header_ = indent_;
  if (twoColumns_) {
    stats.leftPageNumber = stats.rightPageNumber + 1;
    stats.rightPageNumber = stats.leftPageNumber + 1;
  } else {
    stats.leftPageNumber += 1;
  }
  header_ += " Tersefile Page";
  header_ += numberForm(stats.leftPageNumber);
  header_ += " -- ";
  header_ += name_;
  if (twoColumns_) {
    header_.append(gap_, ' ');
    header_ += "Tersefile Page";
    header_ += numberForm(stats.rightPageNumber);
    header_ += " -- ";
    header_ += name_;
  }
  output.append(header_);
  output.endLine();
}

void BlockWriter::write(const ColumnBuffers& columns, CrunchStats& stats, CrunchWriter& output,
                        CrunchObserver& observer) {
  observer.beforeBlockWritten();
  writeHeader(stats, output);
  output.endLine();
  if (columns.cellsDiffer)
    joinRowsByCells(columns, shape_, output);
  else
    joinRows_(columns, shape_, output);
  output.handOverWhenFull();
  output.append(separator_);
  output.endLine();
  output.endLine();
  output.endLine();
}

}  // namespace tf
