// What the renderer tests share: the control strings of xterm, a small model
// of a terminal that understands them, and a sample frame.  Included by tests
// only.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cp437.h"
#include "platform/terminal.h"
#include "platform/terminal_caps.h"

namespace tf::platform {

// The columns the model terminal gives a character, as a terminal's wcwidth
// would for the characters these tests use: the CJK ideographs, Hangul
// syllables, kana and fullwidth forms two, combining marks (the accents,
// Hebrew points, the enclosing keycap) none, every other one.
inline int modelColumns(char32_t ch) {
  if ((ch >= 0x0300 && ch <= 0x036F) || (ch >= 0x0591 && ch <= 0x05C7) || (ch >= 0x20D0 && ch <= 0x20FF))
    return 0;
  if ((ch >= 0x1100 && ch <= 0x115F) || (ch >= 0x2E80 && ch <= 0xA4CF) || (ch >= 0xAC00 && ch <= 0xD7A3) ||
      (ch >= 0xF900 && ch <= 0xFAFF) || (ch >= 0xFF00 && ch <= 0xFF60) || (ch >= 0x1F300 && ch <= 0x1F64F))
    return 2;
  return 1;
}

// The strings of xterm-256color, written out so these tests need no
// terminfo database.
inline TerminalCaps xtermCaps() {
  TerminalCaps caps;
  caps.clear = "\x1b[H\x1b[2J";
  caps.cup = "\x1b[%i%p1%d;%p2%dH";
  caps.sgr0 = "\x1b[m";
  caps.setaf = "\x1b[%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e38;5;%p1%d%;m";
  caps.setab = "\x1b[%?%p1%{8}%<%t4%p1%d%e%p1%{16}%<%t10%p1%{8}%-%d%e48;5;%p1%d%;m";
  caps.bold = "\x1b[1m";
  caps.blink = "\x1b[5m";
  caps.reverse = "\x1b[7m";
  caps.civis = "\x1b[?25l";
  caps.cnorm = "\x1b[?25h";
  caps.colors = 256;
  caps.columnsOf = modelColumns;
  return caps;
}

// A small terminal that understands what the renderer sends with xtermCaps:
// cursor addressing, clear, SGR colours and UTF-8 text, where a wide
// character takes two columns (the second holds kRightHalf), a combining
// mark stands on the character before it, and writing into either half of a
// wide character blanks all of it, as xterm does.
class TerminalModel {
 public:
  struct Glyph {
    char32_t ch = U'~';  // never drawn: shows a cell nobody wrote
    int fg = 7, bg = 0;
    bool blink = false;
    std::u32string marks{};
    bool operator==(const Glyph&) const = default;
  };
  TerminalModel(int rows, int cols) : rows_(rows), cols_(cols), cells_(static_cast<size_t>(rows * cols)) {}

  void feed(std::string_view bytes) {
    size_t i = 0;
    while (i < bytes.size()) {
      if (bytes[i] == '\x1b') {
        ASSERT_LT(i + 1, bytes.size());
        if (bytes[i + 1] == '(') {  // the character set designation of xterm's sgr0
          i += 3;
          continue;
        }
        ASSERT_EQ(bytes[i + 1], '[');
        size_t j = i + 2;
        while (j < bytes.size() && !(bytes[j] >= 0x40 && bytes[j] <= 0x7e)) ++j;
        ASSERT_LT(j, bytes.size());
        control(bytes.substr(i + 2, j - i - 2), bytes[j]);
        i = j + 1;
        continue;
      }
      size_t pos = i;
      auto ch = decodeUtf8(bytes, pos);
      ASSERT_TRUE(ch.has_value()) << "bad UTF-8 at " << i;
      ASSERT_FALSE(*ch < 0x20 || (*ch >= 0x7F && *ch <= 0x9F)) << "a control character at " << i;
      i = pos;
      const int width = modelColumns(*ch);
      if (width == 0) {
        ASSERT_GE(last_, 0) << "a combining mark with no character before it";
        cells_[static_cast<size_t>(last_)].marks += *ch;
        continue;
      }
      ASSERT_TRUE(row_ < rows_ && col_ + width <= cols_) << "text written outside the terminal";
      for (int c = col_; c < col_ + width; ++c) unwide(row_, c);
      last_ = row_ * cols_ + col_;
      cells_[static_cast<size_t>(last_)] = {*ch, fg_, bg_, blink_, {}};
      if (width == 2) cells_[static_cast<size_t>(last_ + 1)] = {kRightHalf, fg_, bg_, blink_, {}};
      col_ = std::min(col_ + width, cols_ - 1);
      ++printed;
    }
  }
  Glyph at(int row0, int col0) const { return cells_[static_cast<size_t>(row0 * cols_ + col0)]; }
  int printed = 0;
  bool cursorVisible = true;
  int cursorRow() const { return row_; }
  int cursorCol() const { return col_; }

 private:
  // The column is about to be written: a wide character it holds half of
  // is blanked.
  void unwide(int row, int col) {
    auto blank = [&](int c) {
      Glyph& g = cells_[static_cast<size_t>(row * cols_ + c)];
      g.ch = U' ';
      g.marks.clear();
    };
    const Glyph& g = at(row, col);
    if (g.ch == kRightHalf && col > 0) blank(col - 1);
    if (g.ch != kRightHalf && col + 1 < cols_ && at(row, col + 1).ch == kRightHalf) blank(col + 1);
  }
  void control(std::string_view params, char final) {
    last_ = -1;
    std::vector<int> n{0};
    for (char c : params) {
      if (c == ';')
        n.push_back(0);
      else if (c >= '0' && c <= '9')
        n.back() = n.back() * 10 + (c - '0');
    }
    if (final == 'H') {
      row_ = std::max(n[0], 1) - 1;
      col_ = n.size() > 1 ? std::max(n[1], 1) - 1 : 0;
    } else if (final == 'J') {
      for (auto& g : cells_) g = {U' ', 7, 0, false};
    } else if (final == 'm') {
      for (int p : n) {
        if (p == 0)
          fg_ = 7, bg_ = 0, blink_ = false;
        else if (p == 5)
          blink_ = true;
        else if (p >= 30 && p <= 37)
          fg_ = p - 30;
        else if (p >= 90 && p <= 97)
          fg_ = p - 90 + 8;
        else if (p >= 40 && p <= 47)
          bg_ = p - 40;
        else
          ADD_FAILURE() << "unexpected SGR " << p;
      }
    } else if (params == "?25" && (final == 'h' || final == 'l')) {
      cursorVisible = final == 'h';
    } else if (params == "?12" && (final == 'h' || final == 'l')) {
      // cursor blinking, part of xterm's cnorm
    } else {
      ADD_FAILURE() << "unexpected control " << params << final;
    }
  }
  int rows_, cols_;
  std::vector<Glyph> cells_;
  int row_ = 0, col_ = 0;
  int last_ = -1;  // the cell a combining mark would stand on
  int fg_ = 7, bg_ = 0;
  bool blink_ = false;
};

// What a PC cell looks like on the model: ANSI colour numbers, its own
// character or else the byte's, its marks.
inline TerminalModel::Glyph expectedGlyph(Cell cell) {
  static const int ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  int fg = cell.attr & 15;
  std::u32string marks;
  for (char32_t m : cell.marks)
    if (m != 0) marks += m;
  return {cell.unicode != 0 ? cell.unicode : cp437ToUnicode(cell.ch), ansi[fg & 7] + (fg & 8),
          ansi[(cell.attr >> 4) & 7], (cell.attr & 0x80) != 0, marks};
}

// The same for a cell of a frame: a right half shows as a blank where no
// wide character stands before it, and in the colours of the one that does.
inline TerminalModel::Glyph expectedGlyph(const Frame& frame, int row0, int col0) {
  const Cell* row = &frame[static_cast<size_t>(row0 * kScreenCols)];
  Cell cell = row[col0];
  if (cell.rightHalf()) {
    if (col0 == 0 || !leftHalf(row, col0 - 1)) return expectedGlyph(Cell{' ', cell.attr});
    cell.attr = row[col0 - 1].attr;
  }
  return expectedGlyph(cell);
}

inline Frame sampleFrame() {
  Frame f;
  for (int i = 0; i < kScreenRows * kScreenCols; ++i)
    f[i] = {static_cast<uint8_t>((i * 7) % 256), static_cast<uint8_t>((i / 13) % 256)};
  std::string box = cp437("╔══ Tersefile ══╗");
  for (size_t i = 0; i < box.size(); ++i) f[i] = {static_cast<uint8_t>(box[i]), 0x1f};
  return f;
}

inline void expectModelShows(const TerminalModel& model, const Frame& frame, int rows, int cols) {
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c)
      ASSERT_EQ(model.at(r, c), expectedGlyph(frame, r, c)) << "cell " << r << "," << c;
}

}  // namespace tf::platform
