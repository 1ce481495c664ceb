#include "virtual_printer/epson_interpreter.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace tf {
namespace {

constexpr double kLineStart = 18;   // the print line starts 1/4 inch in
constexpr double kLineWidth = 576;  // 8 inches of print line
constexpr double kTopOfForm = 12;   // first print line 1/6 inch below the form's top
constexpr double kCellHeight = 9;   // a full-height character: 9 pins at 1/72 inch

// The width of a character in each pitch: read for every character, so
// worked out once rather than divided out each time.
constexpr double pitchWidth(bool fifteen, bool elite, bool condensed, bool doubled) {
  double cpi = fifteen ? 15 : elite ? 12 : 10;
  if (condensed && !fifteen) cpi = elite ? 20 : 120.0 / 7;
  if (doubled) cpi /= 2;
  return 72 / cpi;
}
// By fifteen x 8 + elite x 4 + condensed x 2 + doubled.
constexpr std::array<double, 16> kPitchWidths = [] {
  std::array<double, 16> widths{};
  for (int i = 0; i < 16; ++i) widths[static_cast<size_t>(i)] = pitchWidth(i & 8, i & 4, i & 2, i & 1);
  return widths;
}();

class EpsonInterpreter final : public PrinterInterpreter {
 public:
  EpsonInterpreter(bool pins24, PageCanvas& canvas, PrinterReport report, int64_t& pages, Paper paper)
      : PrinterInterpreter(canvas, std::move(report), pages),
        pins24_(pins24),
        sheetLength_(paperSize(paper).height) {
    reset();
  }

  void feed(std::string_view bytes) override {
    for (const char c : bytes) {
      if (stopped()) return;
      step(static_cast<uint8_t>(c));
    }
  }

  void end() override {
    state_ = State::text;
    finishPage();
  }

  std::unique_ptr<PrinterInterpreter> clone() override { return std::make_unique<EpsonInterpreter>(*this); }

 private:
  enum class State { text, escape, params, untilNul, skip, userChars };

  void reset() {
    elite_ = fifteen_ = condensed_ = doubleWide_ = lineDoubleWide_ = false;
    script_ = 0;
    spacing_ = 12;
    formLength_ = sheetLength_;
    leftMargin_ = 0;
    lineEnd_ = kLineWidth;
    x_ = leftMargin_;
  }

  double charWidth() const {
    return kPitchWidths[(fifteen_ ? 8u : 0u) | (elite_ ? 4u : 0u) | (condensed_ ? 2u : 0u) |
                        (doubleWide_ || lineDoubleWide_ ? 1u : 0u)];
  }

  void step(uint8_t b) {
    switch (state_) {
      case State::text: text(b); return;
      case State::escape:
        command_ = b;
        paramCount_ = 0;
        paramsNeeded_ = parameterCount(b);
        if (paramsNeeded_ < 0) {
          state_ = State::untilNul;
        } else if (paramsNeeded_ == 0) {
          state_ = State::text;
          execute();
        } else {
          state_ = State::params;
        }
        return;
      case State::params:
        params_[paramCount_++] = b;
        // ESC "C" 0 n gives the form length in inches: one more byte.
        if (command_ == 'C' && paramCount_ == 1 && b == 0) paramsNeeded_ = 2;
        if (paramCount_ >= paramsNeeded_) {
          state_ = State::text;
          execute();
        }
        return;
      case State::untilNul:
        if (b == 0) state_ = State::text;
        return;
      case State::skip:
        if (--skip_ == 0) state_ = userCharsLeft_ > 0 ? State::userChars : State::text;
        return;
      case State::userChars:
        // A user-defined character: 9 pins, an attribute byte and 11 columns;
        // 24 pins, three header bytes and 3 bytes for each of s1 columns.
        params_[paramCount_++] = b;
        if (!pins24_ || paramCount_ == 3) {
          --userCharsLeft_;
          skip_ = pins24_ ? 3 * static_cast<uint64_t>(params_[1]) : 11;
          paramCount_ = 0;
          state_ = skip_ > 0 ? State::skip : userCharsLeft_ > 0 ? State::userChars : State::text;
        }
        return;
    }
  }

  // Parameter bytes of each code; -1: a list ended by NUL.  Codes not listed
  // take none.
  static int parameterCount(uint8_t c) {
    switch (c) {
      case 'S':
      case 'A':
      case '3':
      case '+':
      case 'J':
      case 'j':
      case 'N':
      case 'Q':
      case 'l':
      case 'W':
      case '-':
      case 'x':
      case 'k':
      case 'p':
      case 'a':
      case 'r':
      case 'R':
      case 't':
      case 'U':
      case 'i':
      case 's':
      case '!':
      case '/':
      case 'q':
      case 'w':
      case 'I':
      case '%':
      case ' ':
      case 0x19:
      case 'C':
      case 'm':
      case 'h': return 1;
      case '$':
      case '\\':
      case '?':
      case 'c':
      case 'e':
      case 'f':
      case 'K':
      case 'L':
      case 'Y':
      case 'Z': return 2;
      case ':':
      case '*':
      case '^':
      case '(':
      case '&': return 3;
      case 'D':
      case 'B':
      case 'b': return -1;
      default: return 0;
    }
  }

  void text(uint8_t b) {
    switch (b) {
      case 0x1B: state_ = State::escape; return;
      case '\r': carriageReturn(); return;
      case '\n':
      case 0x0B: lineFeed(spacing_); return;
      case 0x0C:
        ejectPage();
        y_ = kTopOfForm;
        carriageReturn();
        return;
      case 0x0F: condensed_ = true; return;
      case 0x12: condensed_ = false; return;
      case 0x0E: lineDoubleWide_ = true; return;
      case 0x14: lineDoubleWide_ = false; return;
      case '\t': {
        const double tab = 8 * charWidth();
        x_ = leftMargin_ + (std::floor((x_ - leftMargin_) / tab + 1e-6) + 1) * tab;
        if (x_ > lineEnd_) x_ = lineEnd_;
        return;
      }
      case 0x08: x_ = std::max(leftMargin_, x_ - charWidth()); return;
      default:
        if (b < 0x20 || b == 0x7F) return;
        printable(b);
    }
  }

  void printable(uint8_t b) {
    const double w = charWidth();
    // A full line is printed and the head goes on at the next one.
    if (x_ + w > lineEnd_ + 1e-6 && x_ > leftMargin_) lineFeed(spacing_);
    // A line that would run over the end of the form (into the perforation)
    // goes on at the top of the next sheet, whole.  Blanks leave no ink.
    if (b != ' ' && y_ + kCellHeight > formLength_ + 1e-6) {
      ejectPage();
      y_ = 0;
    }
    double top = y_, height = kCellHeight;
    if (script_ != 0) {
      height = kCellHeight / 2;
      if (script_ == 2) top += kCellHeight / 2;
    }
    place(nullptr, top, height, 0, w, kLineStart + x_, b);
    x_ += w;
  }

  void carriageReturn() {
    x_ = leftMargin_;
    lineDoubleWide_ = false;
  }

  // A line feed also returns the head to the left margin.
  void lineFeed(double distance) {
    carriageReturn();
    advancePaper(distance);
  }

  void advancePaper(double distance) {
    y_ += distance;
    while (y_ >= formLength_) {
      ejectPage();
      y_ -= formLength_;
    }
  }

  void execute() {
    const uint8_t n = params_[0];
    switch (command_) {
      case '0': spacing_ = 9; break;
      case '1': spacing_ = 7; break;
      case '2': spacing_ = 12; break;
      case '3': spacing_ = n * 72.0 / (pins24_ ? 180 : 216); break;
      case 'A': spacing_ = n * 72.0 / (pins24_ ? 60 : 72); break;
      case '+': spacing_ = n * 72.0 / 360; break;
      case 'J': advancePaper(n * 72.0 / (pins24_ ? 180 : 216)); break;
      case 'M':
        elite_ = true;
        fifteen_ = false;
        break;
      case 'P':
        elite_ = false;
        fifteen_ = false;
        break;
      case 'g':
        fifteen_ = true;
        elite_ = false;
        break;
      case 0x0F: condensed_ = true; break;
      case 0x0E: lineDoubleWide_ = true; break;
      case 'S':
        if (n <= 1 || n == '0' || n == '1') script_ = (n & 1) ? 2 : 1;
        break;
      case 'T': script_ = 0; break;
      case 'W':
        if (n <= 1 || n == '0' || n == '1') doubleWide_ = n & 1;
        break;
      case '!':
        elite_ = n & 1;
        fifteen_ = false;
        condensed_ = n & 4;
        doubleWide_ = n & 32;
        break;
      case '@': reset(); break;
      case 'C': {
        // Forms longer than the sheet are cut into sheets.
        const double length = paramsNeeded_ == 2 ? params_[1] * 72.0 : n * spacing_;
        if (length >= 18 && length <= 22 * 72) formLength_ = std::min(length, sheetLength_);
        break;
      }
      case 'l': {
        const double margin = n * charWidth();
        if (margin < lineEnd_) leftMargin_ = margin;
        if (x_ < leftMargin_) x_ = leftMargin_;
        break;
      }
      case 'Q': {
        const double end = n * charWidth();
        if (end > leftMargin_ && end <= kLineWidth + 1e-6) lineEnd_ = end;
        break;
      }
      case '$': {
        const double x = leftMargin_ + (params_[0] + 256 * params_[1]) * 72.0 / 60;
        if (x <= lineEnd_) x_ = x;
        break;
      }
      case '\\': {
        const int16_t units = static_cast<int16_t>(params_[0] | (params_[1] << 8));
        const double x = x_ + units * 72.0 / (pins24_ ? 180 : 120);
        if (x >= leftMargin_ && x <= lineEnd_) x_ = x;
        break;
      }
      // Graphics and the extended codes: their data is passed over.
      case 'K':
      case 'L':
      case 'Y':
      case 'Z': startSkip(params_[0] + 256u * params_[1]); break;
      case '*': {
        const uint64_t columns = params_[1] + 256u * params_[2];
        startSkip(columns * (params_[0] >= 64 ? 6 : params_[0] >= 32 ? 3 : 1));
        break;
      }
      case '^': startSkip(2 * (params_[1] + 256u * params_[2])); break;
      case '(': startSkip(params_[1] + 256u * params_[2]); break;
      case '&':
        // ESC "&" 0 n m: the characters n to m follow.
        if (params_[2] >= params_[1]) {
          userCharsLeft_ = params_[2] - params_[1] + 1;
          paramCount_ = 0;
          state_ = State::userChars;
        }
        break;
      default: break;
    }
  }

  void startSkip(uint64_t bytes) {
    skip_ = bytes;
    if (skip_ > 0) state_ = State::skip;
  }

  const bool pins24_;
  const double sheetLength_;  // of the paper, in points
  State state_ = State::text;
  uint8_t command_ = 0;
  uint8_t params_[4] = {};
  int paramCount_ = 0;
  int paramsNeeded_ = 0;
  uint64_t skip_ = 0;
  int userCharsLeft_ = 0;

  bool elite_ = false, fifteen_ = false, condensed_ = false;
  bool doubleWide_ = false, lineDoubleWide_ = false;
  int script_ = 0;  // 1 superscript, 2 subscript
  double spacing_ = 12;
  double formLength_ = 0;
  double leftMargin_ = 0;
  double lineEnd_ = kLineWidth;
  double x_ = 0;           // from the start of the print line
  double y_ = kTopOfForm;  // top of the current line, from the top of the form
};

}  // namespace

std::unique_ptr<PrinterInterpreter> makeEpsonInterpreter(bool pins24, PageCanvas& canvas,
                                                         PrinterReport report, int64_t& pages, Paper paper) {
  return std::make_unique<EpsonInterpreter>(pins24, canvas, std::move(report), pages, paper);
}

}  // namespace tf
