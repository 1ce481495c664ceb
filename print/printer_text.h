// Crunched lines as the printer's bytes.  A crunched line in UTF-8 holds the
// document's own characters; the printers take bytes.  A character of code
// page 437 is its byte on every printer.  The laser printer, with its soft
// font loaded, prints every other character that a font of the job has
// (laser_fonts.h) by switching to that font for it and back; on the
// dot-matrix printers, and for what no font has, a character prints as its
// closest form in code page 437 (ő as o, a typographic quote as a plain one,
// a ligature spelled out), else as "?" for each cell it takes, so the
// columns stay where they are.  Every such stand-in is counted.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/settings.h"
#include "print/bitmap_fonts.h"
#include "print/laser_fonts.h"

namespace tf {

// Appends the closest form of ch in code page 437 (bytes 32-126 and
// 128-255) and returns true: the character itself when the code page has
// it, else our own table (quotes, dashes, bullets, spaces, letters that
// have no decomposition, box drawing of other weights), else its
// compatibility decomposition without its marks (ő as o, ﬁ as fi, Ａ as A,
// … as ...).  False, with nothing appended, when it has none.
bool appendClosestForm(char32_t ch, std::string& out);

// Whether ch prints from one of the laser printer's extra fonts when one
// has it: code page 437 lacks it, and it draws something.
bool printsFromFont(char32_t ch);

class PrinterText {
 public:
  // width: the printer's line width in cells (0: lines are never cut).
  // Without fonts the text is for a printer of code page 437 alone; with
  // them, for the laser printer with its soft font and the job's extra fonts
  // (glyphs names the packages of fonts it could not read).  Stand-ins are
  // counted into standIns, which must outlive this.
  PrinterText(int width, PrintStandIns& standIns, const LaserFonts* fonts = nullptr,
              BitmapFonts* glyphs = nullptr);

  // Appends the printer's bytes for a crunched line, its line end (CR LF)
  // included: cut, as the printer device cuts a long line, into pieces of
  // width cells, each ended by CR LF, where the font switches count for
  // nothing.  A line that is not valid UTF-8 appends nothing and gives
  // false: its bytes are its code page 437 characters, and go to the
  // printer as they are.
  bool encodeLine(std::string_view line, std::string& out);

 private:
  // As the printer device cuts a long line: a piece of exactly the width is
  // not cut, and a wide character goes whole to the next piece.
  void cell(std::string& out, int cells) {
    if (width_ > 0 && cells_ > 0 && cells_ + static_cast<size_t>(cells) > width_) {
      out += "\r\n";
      cells_ = 0;
    }
    cells_ += static_cast<size_t>(cells);
  }
  void selectFont(std::string& out, int id);
  void standIn(char32_t ch, const std::string& form, int cells, std::string& out);
  // How a character of 128 or more prints, found once a job.
  struct CharPlan {
    enum Kind : uint8_t { unknown, laserFont, invisible, jobFont, standIn } kind = unknown;
    uint8_t cells = 0;
    uint8_t code = 0;     // its byte in the laser font or its job font
    uint16_t fontId = 0;  // its job font
    uint16_t form = 0;    // a stand-in's form, in planForms_
  };
  CharPlan planFor(char32_t ch) const;
  // The stand-in a character of so many cells prints as, found once a job.
  const std::string& standInForm(char32_t ch, int cells);

  const size_t width_;
  PrintStandIns& standIns_;
  const LaserFonts* fonts_;
  BitmapFonts* glyphs_;
  size_t cells_ = 0;  // on the current piece of the line
  int font_ = kLaserFontId;
  std::unordered_map<char32_t, std::string> forms_;
  // The forms of the first plane's stand-ins, as their plans name them (a
  // map's elements never move).
  std::vector<const std::string*> planForms_;
  std::vector<CharPlan> plans_;  // by character, Unicode's first plane; made at the first use
};

}  // namespace tf
