/*
 * Acts out an Epson or PCL 5 printer on a job's byte stream and draws the result on a PageCanvas.
 * Bytes go one at a time through a state machine whose state outlives the call, so an escape
 * sequence may be split between two feeds. Printable characters end in place, which gathers them
 * into one TextRun that reaches the canvas when a character does not fit it or the page ends. The
 * canvas is given points of 1/72 inch; the PCL side reckons in dots of 1/300 inch and converts as
 * it places text. finish must follow the last byte, or the open run and page are not put out.
 */
#include "print/virtual_printer.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace tf {

PrinterModel printerModelFor(const PrinterType& type) {
  if (type.laser()) return PrinterModel::laser;
  if (type.type3()) return PrinterModel::dotMatrix24Pin;
  return PrinterModel::dotMatrix9Pin;
}

// What both printer languages share: the text run being built, the page, the
// report hook.
class VirtualPrinter::Interpreter {
 public:
  // The canvas and the page counter are held by reference and must outlive the interpreter; the
  // counter belongs to the VirtualPrinter.
  Interpreter(PageCanvas& canvas, PrinterReport report, int64_t& pages)
      : canvas_(canvas), report_(std::move(report)), pages_(pages) {}
  virtual ~Interpreter() = default;
  virtual void feed(std::string_view bytes) = 0;
  virtual void end() = 0;

 protected:
  // A character of the page.  Blanks leave no ink: they join a run already
  // open (so a line of words stays one run of evenly spaced characters) and
  // are dropped at a run's ends.
  void place(const std::shared_ptr<const SoftFont>& font, double top, double height, double baseline,
             double advance, double x, uint8_t byte) {
    // x is not compared: each character carries its own position in xs, so a cursor jump does not
    // end the run. runOpen_ has to be tested too, because a null font, the built-in face, would
    // match the cleared run_.font.
    const bool fits = runOpen_ && font == run_.font && top == run_.top && height == run_.height &&
                      baseline == run_.baseline && advance == run_.advance && run_.bytes.size() < kRunLimit;
    // A blank returns before marked_ is set, so a page holding only blanks is not put out by
    // finishPage. One that does not fit leaves the open run as it is.
    if (byte == ' ') {
      if (fits) {
        run_.bytes.push_back(' ');
        run_.xs.push_back(x);
      }
      return;
    }
    if (!fits) {
      flushRun();
      run_.font = font;
      run_.top = top;
      run_.height = height;
      run_.baseline = baseline;
      run_.advance = advance;
      runOpen_ = true;
    }
    run_.bytes.push_back(static_cast<char>(byte));
    run_.xs.push_back(x);
    marked_ = true;
    // A page that never ends (text printed over itself without a line feed)
    // is put out, as a printer does when its page memory is full.
    if (++glyphsOnPage_ >= kGlyphsPerPage) {
      reportOnce(-1, "a page holds more characters than a printer could take; it was put out early");
      ejectPage();
    }
  }

  // bytes and xs stay the same length, so both lose their tail together. Dropping run_.font lets a
  // font that was replaced or deleted meanwhile be freed.
  void flushRun() {
    while (!run_.bytes.empty() && run_.bytes.back() == ' ') {
      run_.bytes.pop_back();
      run_.xs.pop_back();
    }
    if (runOpen_ && !run_.bytes.empty()) canvas_.drawText(run_);
    run_.bytes.clear();
    run_.xs.clear();
    run_.font.reset();
    runOpen_ = false;
  }

  // The run is flushed before endPage, or its text would land on the following sheet. The page is
  // put out and counted even when it is blank, as a form feed demands.
  void ejectPage() {
    flushRun();
    canvas_.endPage();
    ++pages_;
    marked_ = false;
    glyphsOnPage_ = 0;
  }

  // For the end of a job or a reset: a job whose last byte is a form feed gets no extra blank
  // sheet, since ejectPage has cleared marked_.
  void finishPage() {
    flushRun();
    if (marked_) ejectPage();
  }

  // One report per key (a font identifier; -1 for the page limit).
  void reportOnce(int key, const std::string& message) {
    // Since the key is the font's identifier, only the first problem of a font is told. After 64
    // different keys nothing more is reported.
    if (!report_ || reported_.count(key) || reported_.size() >= 64) return;
    reported_.insert(key);
    report_(message);
  }

  bool marked_ = false;

 private:
  static constexpr size_t kRunLimit = 4096;
  static constexpr int64_t kGlyphsPerPage = 200000;
  PageCanvas& canvas_;
  PrinterReport report_;
  int64_t& pages_;
  TextRun run_;
  bool runOpen_ = false;
  int64_t glyphsOnPage_ = 0;
  std::set<int> reported_;
};

namespace {

// --- Epson escape codes ------------------------------------------------------

constexpr double kLineStart = 18;    // the print line starts 1/4 inch in
constexpr double kLineWidth = 576;   // 8 inches of print line
constexpr double kFormLength = 792;  // 11 inches
constexpr double kTopOfForm = 12;    // first print line 1/6 inch below the form's top
constexpr double kCellHeight = 9;    // a full-height character: 9 pins at 1/72 inch

// Works in points. x_ counts from the start of the print line and kLineStart is added only when a
// character is placed. pins24_ changes the units of some codes and the size of user-defined
// characters, not the size of text.
class EscpInterpreter final : public VirtualPrinter::Interpreter {
 public:
  EscpInterpreter(bool pins24, PageCanvas& canvas, PrinterReport report, int64_t& pages)
      : Interpreter(canvas, std::move(report), pages), pins24_(pins24) {
    reset();
  }

  void feed(std::string_view bytes) override {
    for (const char c : bytes) step(static_cast<uint8_t>(c));
  }

  void end() override {
    // A sequence cut off by the end of the stream is dropped.
    state_ = State::text;
    finishPage();
  }

 private:
  enum class State { text, escape, params, untilNul, skip, userChars };

  // Also run by ESC "@". y_ is left alone and no page is put out, so after a reset in mid-page
  // printing goes on at the same height of the same sheet.
  void reset() {
    elite_ = fifteen_ = condensed_ = doubleWide_ = lineDoubleWide_ = false;
    script_ = 0;
    spacing_ = 12;
    formLength_ = kFormLength;
    leftMargin_ = 0;
    lineEnd_ = kLineWidth;
    x_ = leftMargin_;
  }

  double charWidth() const {
    // In points: 10 per inch gives 7.2, condensed 4.2, elite 6, elite condensed 3.6. Condensed has
    // no effect at 15 per inch. The two double-width flags do not add up: either or both halve the
    // pitch once.
    double cpi = fifteen_ ? 15 : elite_ ? 12 : 10;
    if (condensed_ && !fifteen_) cpi = elite_ ? 20 : 120.0 / 7;
    if (doubleWide_ || lineDoubleWide_) cpi /= 2;
    return 72 / cpi;
  }

  void step(uint8_t b) {
    switch (state_) {
      case State::text:
        text(b);
        return;
      case State::escape:
        command_ = b;
        paramCount_ = 0;
        paramsNeeded_ = parameterCount(b);
        if (paramsNeeded_ < 0) {
          state_ = State::untilNul;
        } else if (paramsNeeded_ == 0) {
          // The state is set before execute, not after: a graphics code moves it on to skip, and
          // setting it afterwards would print the image data as text.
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
        // The list's entries are passed over, not stored, so tab stops set with ESC "D" have no
        // effect and text() keeps its fixed ones.
        if (b == 0) state_ = State::text;
        return;
      case State::skip:
        // skip_ must be above zero on entry: it is unsigned and counted down before the test, so
        // zero would wrap round.
        if (--skip_ == 0) state_ = userCharsLeft_ > 0 ? State::userChars : State::text;
        return;
      case State::userChars:
        // A user-defined character: 9 pins, an attribute byte and 11 columns;
        // 24 pins, three header bytes and 3 bytes for each of s1 columns.
        params_[paramCount_++] = b;
        if (!pins24_ || paramCount_ == 3) {
          --userCharsLeft_;
          // For 24 pins with 9 columns, 27 bytes are skipped. A character of no columns goes
          // straight on to the next one's header, or back to text after the last.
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
    // Codes that execute ignores must be listed too: with a count too small their parameters would
    // be printed as text, with one too large the text after them would be swallowed.
    switch (c) {
      case 'S': case 'A': case '3': case '+': case 'J': case 'j': case 'N': case 'Q':
      case 'l': case 'W': case '-': case 'x': case 'k': case 'p': case 'a': case 'r':
      case 'R': case 't': case 'U': case 'i': case 's': case '!': case '/': case 'q':
      case 'w': case 'I': case '%': case ' ': case 0x19: case 'C': case 'm': case 'h':
        return 1;
      case '$': case '\\': case '?': case 'c': case 'e': case 'f': case 'K': case 'L':
      case 'Y': case 'Z':
        return 2;
      case ':': case '*': case '^': case '(': case '&':
        return 3;
      case 'D': case 'B': case 'b':
        return -1;
      default:
        return 0;
    }
  }

  void text(uint8_t b) {
    switch (b) {
      case 0x1B: state_ = State::escape; return;
      case '\r': carriageReturn(); return;
      case '\n': case 0x0B: lineFeed(spacing_); return;
      case 0x0C:
        ejectPage();
        // A form feed starts at the first print line whatever the old position, while advancePaper
        // carries the distance left over on to the next form.
        y_ = kTopOfForm;
        carriageReturn();
        return;
      case 0x0F: condensed_ = true; return;
      case 0x12: condensed_ = false; return;
      case 0x0E: lineDoubleWide_ = true; return;
      case 0x14: lineDoubleWide_ = false; return;
      case '\t': {
        const double tab = 8 * charWidth();
        // Stops lie 8 characters apart, counted from the left margin at the current width: at 10
        // per inch x_ goes from 0 to 57.6, then to 115.2. The 1e-6 keeps a position that rounding
        // left a hair short of a stop from tabbing to that same stop.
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
    // Superscript fills the upper half of the line's 9 points and subscript the lower half, each
    // 4.5 points high. The width stays that of a full character.
    double top = y_, height = kCellHeight;
    if (script_ != 0) {
      height = kCellHeight / 2;
      if (script_ == 2) top += kCellHeight / 2;
    }
    // A null font means the built-in face, placed by its top and height instead of by a baseline.
    place(nullptr, top, height, 0, w, kLineStart + x_, b);
    x_ += w;
  }

  void carriageReturn() {
    x_ = leftMargin_;
    // Double width switched on by 0x0E lasts for one line; the one set by ESC "W" is kept in
    // doubleWide_ and survives.
    lineDoubleWide_ = false;
  }

  // A line feed also returns the head to the left margin.
  void lineFeed(double distance) {
    carriageReturn();
    advancePaper(distance);
  }

  void advancePaper(double distance) {
    // Default spacing reaches 792 after 65 feeds from 12: the page is put out and the next line
    // starts at 0. A long feed on a short form puts out several pages; the loop ends because ESC
    // "C" refuses lengths below 18.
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
      // The unit depends on the head: n = 36 is 12 points on 9 pins (36/216 inch) and 14.4 on 24
      // pins (36/180 inch).
      case '3': spacing_ = n * 72.0 / (pins24_ ? 180 : 216); break;
      case 'A': spacing_ = n * 72.0 / (pins24_ ? 60 : 72); break;
      case '+': spacing_ = n * 72.0 / 360; break;
      case 'J': advancePaper(n * 72.0 / (pins24_ ? 180 : 216)); break;
      // elite_ and fifteen_ must not both be set, so each pitch code clears the other flag.
      // Condensed is left as it was.
      case 'M': elite_ = true; fifteen_ = false; break;
      case 'P': elite_ = false; fifteen_ = false; break;
      case 'g': fifteen_ = true; elite_ = false; break;
      case 0x0F: condensed_ = true; break;
      case 0x0E: lineDoubleWide_ = true; break;
      case 'S':
        // The value may come as a number or as a digit character. Both '0' (48) and 0 are even and
        // give superscript, 1 and '1' subscript; other values change nothing.
        if (n <= 1 || n == '0' || n == '1') script_ = (n & 1) ? 2 : 1;
        break;
      case 'T': script_ = 0; break;
      case 'W':
        if (n <= 1 || n == '0' || n == '1') doubleWide_ = n & 1;
        break;
      case '!':
        // Sets the modes together and clears those whose bit is absent: n = 36 (32 + 4) means 10
        // per inch, condensed and double width, 8.4 points a character.
        elite_ = n & 1;
        fifteen_ = false;
        condensed_ = n & 4;
        doubleWide_ = n & 32;
        break;
      case '@': reset(); break;
      case 'C': {
        // paramsNeeded_ tells the two forms apart, having been raised to 2 by the zero byte: 0
        // then 11 is 11 inches, 792 points. Otherwise n counts lines at the spacing now in force,
        // so 66 lines at 12 points also make 792.
        const double length = paramsNeeded_ == 2 ? params_[1] * 72.0 : n * spacing_;
        if (length >= 18 && length <= 22 * 72) formLength_ = length;
        break;
      }
      case 'l': {
        // The margin is fixed in points at the present character width, so a later change of pitch
        // does not move it. It must stay left of lineEnd_, or no character would have room.
        const double margin = n * charWidth();
        if (margin < lineEnd_) leftMargin_ = margin;
        if (x_ < leftMargin_) x_ = leftMargin_;
        break;
      }
      case 'Q': {
        // Counted from the start of the print line, not from the left margin. At 10 per inch n =
        // 80 gives 576, the most allowed; 81 is ignored.
        const double end = n * charWidth();
        if (end > leftMargin_ && end <= kLineWidth + 1e-6) lineEnd_ = end;
        break;
      }
      case '$': {
        // In 1/60 inch from the left margin: bytes 44 and 1 make 300, or 360 points. The number
        // has no sign, so only the right end needs a check.
        const double x = leftMargin_ + (params_[0] + 256 * params_[1]) * 72.0 / 60;
        if (x <= lineEnd_) x_ = x;
        break;
      }
      case '\\': {
        // A signed move: bytes 0x88 and 0xFF are -120, which on 9 pins is 72 points to the left. A
        // move that would leave the margins is ignored, not cut short.
        const int16_t units = static_cast<int16_t>(params_[0] | (params_[1] << 8));
        const double x = x_ + units * 72.0 / (pins24_ ? 180 : 120);
        if (x >= leftMargin_ && x <= lineEnd_) x_ = x;
        break;
      }
      // Graphics and the extended codes: their data is passed over.
      case 'K': case 'L': case 'Y': case 'Z':
        // One byte per column. The head does not move, so text after an image prints where the
        // image began.
        startSkip(params_[0] + 256u * params_[1]);
        break;
      case '*': {
        const uint64_t columns = params_[1] + 256u * params_[2];
        // The mode decides the bytes per column: 1 below 32, 3 from 32 to 63, 6 from 64. Mode 33
        // with 512 columns skips 1536 bytes.
        startSkip(columns * (params_[0] >= 64 ? 6 : params_[0] >= 32 ? 3 : 1));
        break;
      }
      case '^':
        startSkip(2 * (params_[1] + 256u * params_[2]));
        break;
      case '(':
        startSkip(params_[1] + 256u * params_[2]);
        break;
      case '&':
        // ESC "&" 0 n m: the characters n to m follow.
        if (params_[2] >= params_[1]) {
          // Both ends count: n = 65 and m = 67 announce three characters. paramCount_ is cleared
          // because step gathers each character's header in the same params_.
          userCharsLeft_ = params_[2] - params_[1] + 1;
          paramCount_ = 0;
          state_ = State::userChars;
        }
        break;
      default:
        break;
    }
  }

  void startSkip(uint64_t bytes) {
    skip_ = bytes;
    // A length of zero must not enter the skip state, which counts down before it tests.
    if (skip_ > 0) state_ = State::skip;
  }

  const bool pins24_;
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
  double formLength_ = kFormLength;
  double leftMargin_ = 0;
  double lineEnd_ = kLineWidth;
  double x_ = 0;            // from the start of the print line
  double y_ = kTopOfForm;   // top of the current line, from the top of the form
};

// --- PCL 5 -------------------------------------------------------------------

constexpr double kPoint = 72.0 / 300;   // points per dot
constexpr double kLogicalLeft = 75;     // the logical page starts 1/4 inch in
constexpr double kLogicalWidth = 2400;  // 8 inches
constexpr double kPageDots = 3300;      // 11 inches
constexpr double kDefaultTopMargin = 150;
constexpr double kDefaultTextLength = 3000;
constexpr double kDefaultHmi = 30;      // the default font: 10 characters per inch
constexpr double kDefaultEm = 50;       // ... 12 points high
constexpr double kMissingFontHmi = 12;  // a font selected but never downloaded
constexpr size_t kMaxBlock = 65535;     // longest data block kept (header, character)
constexpr size_t kMaxGlyphBytes = 65535;
constexpr size_t kMaxFontBytes = 16u << 20;
constexpr size_t kMaxFonts = 32;

// Big-endian, as PCL stores its numbers. The caller must have checked that d holds at least at + 2
// bytes.
uint16_t be16(const std::string& d, size_t at) {
  return static_cast<uint16_t>((static_cast<uint8_t>(d[at]) << 8) | static_cast<uint8_t>(d[at + 1]));
}

// Reads a sequence as ESC, a parameter character, perhaps a group character, then values that each
// end in a letter. A lower-case letter keeps the prefix for another value, so ESC "&l6d60F" acts
// as ESC "&l6D" and ESC "&l60F". A letter that announces data switches to the data state until the
// block is complete. Positions are in dots.
class PclInterpreter final : public VirtualPrinter::Interpreter {
 public:
  PclInterpreter(PageCanvas& canvas, PrinterReport report, int64_t& pages)
      : Interpreter(canvas, std::move(report), pages) {
    resetPrinter();
  }

  void feed(std::string_view bytes) override {
    for (const char c : bytes) step(static_cast<uint8_t>(c));
  }

  void end() override {
    // A block cut off here is not applied: its font or character is not defined.
    if (state_ == State::data && dataKind_ != DataKind::skip) {
      reportOnce(fontId_, "font " + std::to_string(fontId_) + ": a download was cut short by the end of the stream");
    }
    state_ = State::text;
    endPendingCharacter();
    finishPage();
  }

 private:
  enum class State { text, escape, group, value, data };
  enum class DataKind { skip, fontHeader, character, transparent };

  struct FontSlot {
    std::shared_ptr<SoftFont> font;
    bool handedOut = false;  // text has used this version: copy before changing it
    bool bitmap = true;
    bool permanent = false;
    size_t bytes = 0;
  };

  // --- the parser ---

  void step(uint8_t b) {
    switch (state_) {
      case State::text:
        text(b);
        return;
      case State::escape:
        // This range opens a parameterised sequence, the next one is a complete two-character
        // code. After a second ESC the state stays, so the last ESC counts; other bytes are
        // treated as text.
        if (b >= 0x21 && b <= 0x2F) {
          paramChar_ = b;
          group_ = 0;
          state_ = State::group;
        } else if (b >= 0x30 && b <= 0x7E) {
          state_ = State::text;
          twoCharacter(b);
        } else if (b != 0x1B) {
          state_ = State::text;
          text(b);
        }
        return;
      case State::group:
        clearValue();
        state_ = State::value;
        // Some sequences have no group: in ESC "(1333X" the '1' is already the first digit, and
        // group_ stays 0, which command looks for when it selects a font.
        if (b >= 0x60 && b <= 0x7E) {
          group_ = b;
          return;
        }
        valueByte(b);
        return;
      case State::value:
        valueByte(b);
        return;
      case State::data:
        dataByte(b);
        return;
    }
  }

  void clearValue() {
    valueDigits_ = 0;
    valueInt_ = 0;
    valueFrac_ = 0;
    fracScale_ = 1;
    valueSign_ = 0;
    inFraction_ = false;
  }

  double value() const {
    const double v = static_cast<double>(valueInt_) + valueFrac_;
    return valueSign_ < 0 ? -v : v;
  }

  void valueByte(uint8_t b) {
    if (b >= '0' && b <= '9') {
      if (inFraction_) {
        // Digits past the ninth decimal place are ignored, and whole digits once the number has
        // reached 100000000, so an endless row of digits cannot overflow.
        if (fracScale_ < 1e9) {
          fracScale_ *= 10;
          valueFrac_ += (b - '0') / fracScale_;
        }
      } else if (valueInt_ < 100000000) {
        valueInt_ = valueInt_ * 10 + (b - '0');
      }
      ++valueDigits_;
      return;
    }
    if ((b == '+' || b == '-') && valueDigits_ == 0 && valueSign_ == 0 && !inFraction_) {
      valueSign_ = b == '-' ? -1 : 1;
      return;
    }
    if (b == '.' && !inFraction_) {
      inFraction_ = true;
      return;
    }
    if (b >= 0x60 && b <= 0x7E) {  // a parameter that another follows
      // Turns the letter into its upper-case form, 'd' into 'D', so command needs to know only
      // one.
      command(static_cast<uint8_t>(b - 0x20), true);
      return;
    }
    if (b >= 0x40 && b <= 0x5E) {  // the last parameter
      // Set before command runs, because command may start a data block and the state must then
      // stay data.
      state_ = State::text;
      command(b, false);
      return;
    }
    // Not a parameter: the sequence ends here and the byte is taken as it is.
    state_ = State::text;
    text(b);
  }

  // A parameter of the sequence in progress; more may follow.
  void command(uint8_t p, bool more) {
    const double v = value();
    // The sign itself makes a move relative: "+0" stays in place where a plain "0" goes to the
    // origin.
    const bool relative = valueSign_ != 0;
    const uint8_t pc = paramChar_, g = group_;
    // Cleared once the value is copied, so that a following parameter starts from zero, also when
    // a data block comes in between.
    clearValue();
    if (more) state_ = State::value;
    // "W" announces data under whatever prefix it comes. Blocks of commands not known here are
    // counted through as skip, or their bytes would be printed.
    if (p == 'W' || (pc == '&' && g == 'p' && p == 'X')) {
      startData(v, pc == ')' && g == 's'   ? DataKind::fontHeader
                   : pc == '(' && g == 's' ? DataKind::character
                   : p == 'X'              ? DataKind::transparent
                                           : DataKind::skip,
                more);
      return;
    }
    if (pc == '&' && g == 'l') {
      if (p == 'D') {
        static const int kValid[] = {1, 2, 3, 4, 6, 8, 12, 16, 24, 48};
        const int lpi = static_cast<int>(v);
        // Only whole values from the list pass, which also keeps zero out of the division. 6 lines
        // per inch make 50 dots, 12 make 25.
        if (v == lpi && std::find(std::begin(kValid), std::end(kValid), lpi) != std::end(kValid)) vmi_ = 300.0 / lpi;
      } else if (p == 'C') {
        // In 1/48 inch: 8 gives 50 dots.
        if (v >= 0 && v <= 336) vmi_ = v * 300 / 48;
      } else if (p == 'E') {
        // A new top margin also sets the text length back to its default, cut at the sheet's end,
        // so a length given with "F" must come after it. Three lines of 50 dots put the top at 150
        // and the bottom at 3150.
        if (v >= 0 && v * vmi_ < kPageDots) {
          topMargin_ = v * vmi_;
          bottom_ = std::min(kPageDots, topMargin_ + kDefaultTextLength);
        }
      } else if (p == 'F') {
        if (v >= 1 && topMargin_ + v * vmi_ <= kPageDots) bottom_ = topMargin_ + v * vmi_;
      } else if (p == 'H' && v == 0) {
        formFeed();
      }
    } else if (pc == '&' && g == 'a') {
      if (p == 'R') {
        // Rows count from zero at the first line, so row 0 is firstRow(). A target off the sheet
        // is ignored.
        const double y = relative ? y_ + v * vmi_ : firstRow() + v * vmi_;
        if (y >= 0 && y <= kPageDots) y_ = y;
      } else if (p == 'C') {
        moveX(relative ? x_ + v * hmi_ : v * hmi_);
      } else if (p == 'H') {
        moveX(relative ? x_ + v * 300 / 720 : v * 300 / 720);
      } else if (p == 'V') {
        // 720 units make an inch. Unlike a row, this is measured from the top margin itself,
        // without the three quarters of a line that firstRow adds.
        const double y = relative ? y_ + v * 300 / 720 : topMargin_ + v * 300 / 720;
        if (y >= 0 && y <= kPageDots) y_ = y;
      } else if (p == 'L') {
        if (v >= 0 && v * hmi_ < rightMargin_) leftMargin_ = v * hmi_;
      } else if (p == 'M') {
        // The margin lies after the named column, hence the + 1: column 79 at 30 dots gives 2400,
        // the full width.
        if ((v + 1) * hmi_ > leftMargin_) rightMargin_ = std::min(kLogicalWidth, (v + 1) * hmi_);
      }
    } else if (pc == '*' && g == 'p') {
      if (p == 'X') moveX(relative ? x_ + v : v);
      if (p == 'Y') {
        const double y = relative ? y_ + v : topMargin_ + v;
        if (y >= 0 && y <= kPageDots) y_ = y;
      }
    } else if (pc == '&' && g == 'k') {
      // In 1/120 inch: 12 gives 30 dots. Zero is accepted, so code that divides by hmi_ has to
      // test it first.
      if (p == 'H' && v >= 0 && v <= 1200) hmi_ = v * 300 / 120;
      if (p == 'G' && v >= 0 && v <= 3) lineTermination_ = static_cast<int>(v);
    } else if (pc == '&' && g == 's' && p == 'C') {
      // Zero turns wrapping on; other values turn it off.
      wrap_ = v == 0;
    } else if (pc == '&' && g == 'f' && p == 'S') {
      if (v == 0 && cursorStack_.size() < 20) cursorStack_.push_back({x_, y_});
      if (v == 1 && !cursorStack_.empty()) {
        x_ = cursorStack_.back().first;
        y_ = cursorStack_.back().second;
        cursorStack_.pop_back();
      }
    } else if (pc == '*' && g == 'c') {
      // The identifier and the code stay until changed, so one "D" serves a font's header and the
      // characters that follow it.
      if (p == 'D' && v >= 0 && v <= 32767) fontId_ = static_cast<int>(v);
      if (p == 'E' && v >= 0 && v <= 65535) charCode_ = static_cast<int>(v);
      if (p == 'F') fontControl(static_cast<int>(v));
    } else if ((pc == '(' || pc == ')') && g == 0 && p == 'X') {
      if (v >= 0 && v <= 32767) selectFont(pc == ')', static_cast<int>(v));
    } else if (pc == '(' && g == 's') {
      // Selection by characteristics: only pitch and height are honoured,
      // by the built-in face.
      if (p == 'H' && v > 0 && v <= 100) {
        primary_ = Selection{Selection::builtIn, 0};
        hmi_ = 300 / v;
      } else if (p == 'V' && v > 0 && v <= 999) {
        builtInEm_ = v * 300 / 72;
      }
    }
  }

  void twoCharacter(uint8_t b) {
    if (b == 'E') {
      // The page must go out before the reset, which moves the cursor to the top without ejecting
      // anything.
      finishPage();
      resetPrinter();
    } else if (b == '=') {
      advance(vmi_ / 2);
    } else if (b == '9') {
      leftMargin_ = 0;
      rightMargin_ = kLogicalWidth;
    }
  }

  // --- data blocks ---

  void startData(double length, DataKind kind, bool more) {
    dataReturnsToValue_ = more;
    dataKind_ = kind;
    dataLeft_ = length > 0 ? static_cast<uint64_t>(std::min(length, 4e9)) : 0;
    data_.clear();
    // A block too long to keep is still counted through to its claimed end, so the parser stays in
    // step with the stream.
    if (kind != DataKind::skip && dataLeft_ > kMaxBlock) {
      const int id = kind == DataKind::transparent ? -2 : fontId_;
      if (kind != DataKind::transparent) {
        reportOnce(id, "font " + std::to_string(fontId_) + ": a block claims " + std::to_string(dataLeft_) +
                           " bytes, more than a printer takes; skipped");
      }
      dataKind_ = DataKind::skip;
    }
    // dataByte counts down before it tests, so an empty block has to be closed here. An empty font
    // header is then reported as too short.
    if (dataLeft_ == 0) {
      endData();
      return;
    }
    state_ = State::data;
  }

  void dataByte(uint8_t b) {
    if (dataKind_ != DataKind::skip) data_.push_back(static_cast<char>(b));
    if (--dataLeft_ == 0) endData();
  }

  void endData() {
    state_ = dataReturnsToValue_ ? State::value : State::text;
    switch (dataKind_) {
      case DataKind::fontHeader: defineFont(); break;
      case DataKind::character: defineCharacter(); break;
      case DataKind::transparent:
        // Goes to printable directly, past text(), so bytes that are normally control codes print
        // as characters.
        for (const char c : data_) printable(static_cast<uint8_t>(c));
        break;
      case DataKind::skip: break;
    }
    data_.clear();
    data_.shrink_to_fit();
  }

  // --- soft fonts ---

  void malformed(int id, const std::string& what) {
    reportOnce(id, "font " + std::to_string(id) + ": " + what);
  }

  void defineFont() {
    const int id = fontId_;
    const std::string& d = data_;
    if (d.size() < 64 || be16(d, 0) < 64 || be16(d, 0) > d.size()) {
      malformed(id, "its header is " + std::to_string(d.size()) + " bytes, too short for a font header; font ignored");
      return;
    }
    // At the limit a font already held may still be replaced; only a new identifier is refused.
    if (fonts_.count(id) == 0 && fonts_.size() >= kMaxFonts) {
      malformed(id, "too many soft fonts; font ignored");
      return;
    }
    // The old font goes with its characters, but text placed earlier keeps it alive through its
    // shared_ptr.
    removeFont(id);
    FontSlot slot;
    slot.font = std::make_shared<SoftFont>();
    SoftFont& f = *slot.font;
    f.id = id;
    const uint8_t format = static_cast<uint8_t>(d[2]);
    slot.bitmap = format == 0 || format == 20;
    f.proportional = d[13] != 0;
    f.baselineDots = be16(d, 6);
    f.cellWidthDots = be16(d, 8);
    f.cellHeightDots = be16(d, 10);
    f.pitchDots = be16(d, 16) / 4.0;
    // The font is stored all the same: its pitch and cell size still shape the text.
    // defineCharacter takes no glyphs for it, so printable falls back to the built-in face.
    if (!slot.bitmap) {
      malformed(id, "header format " + std::to_string(format) + " is not a bitmap font; its text is drawn in the built-in face");
    }
    if (f.cellHeightDots <= 0 || f.cellHeightDots > 16384 || f.cellWidthDots > 16384) {
      malformed(id, "its header gives no usable cell size");
      f.cellHeightDots = static_cast<int>(kDefaultEm);
    }
    if (f.baselineDots > f.cellHeightDots) f.baselineDots = f.cellHeightDots * 4 / 5;
    if (!f.proportional && (f.pitchDots <= 0 || f.pitchDots > 16384)) {
      malformed(id, "a fixed-pitch font without a pitch");
      // The cell width serves as the pitch when usable, else 30 dots.
      f.pitchDots = f.cellWidthDots > 0 && f.cellWidthDots <= 16384 ? f.cellWidthDots : kDefaultHmi;
    }
    if (f.pitchDots <= 0 || f.pitchDots > 16384) f.pitchDots = kDefaultHmi;
    // A new slot is temporary even if the font it replaces was permanent; fontControl has to mark
    // it again.
    fonts_[id] = std::move(slot);
    pendingFont_ = -1;
  }

  void defineCharacter() {
    const int id = fontId_;
    const std::string& d = data_;
    auto it = fonts_.find(id);
    if (it == fonts_.end()) {
      malformed(id, "a character came before the font's header; ignored");
      return;
    }
    FontSlot& slot = it->second;
    if (d.size() < 2 || static_cast<uint8_t>(d[0]) != 4) {
      malformed(id, "a character descriptor of an unknown format; ignored");
      return;
    }
    // Has to be tested before endPendingCharacter below, which would drop the very character this
    // block continues. The code comes from pendingCode_, not charCode_.
    if (d[1] != 0) {  // continuation of the character before
      if (pendingFont_ != id || pendingCode_ < 0) {
        malformed(id, "a continuation block without a character to continue; ignored");
        return;
      }
      SoftGlyph& g = writableGlyph(slot, pendingCode_);
      // Surplus data is cut off: a 100-byte bitmap that has 40 takes at most 60 more.
      const size_t n = std::min(d.size() - 2, g.rows.size() - pendingFilled_);
      std::copy(d.begin() + 2, d.begin() + 2 + static_cast<std::ptrdiff_t>(n), g.rows.begin() + static_cast<std::ptrdiff_t>(pendingFilled_));
      pendingFilled_ += n;
      if (pendingFilled_ >= g.rows.size()) pendingFont_ = -1;
      return;
    }
    endPendingCharacter();
    if (d.size() < 16) {
      malformed(id, "a character descriptor of " + std::to_string(d.size()) + " bytes; ignored");
      return;
    }
    if (!slot.bitmap || charCode_ < 0 || charCode_ > 255) return;
    const size_t descriptorSize = static_cast<uint8_t>(d[2]);
    const int klass = static_cast<uint8_t>(d[3]);
    auto glyph = std::make_shared<SoftGlyph>();
    glyph->left = static_cast<int16_t>(be16(d, 6));
    glyph->top = static_cast<int16_t>(be16(d, 8));
    glyph->width = be16(d, 10);
    glyph->height = be16(d, 12);
    glyph->deltaXQuarterDots = static_cast<int16_t>(be16(d, 14));
    // Rows are padded to whole bytes: 12 dots take 2, so a 12 x 20 character takes 40.
    const size_t stride = static_cast<size_t>(glyph->width + 7) / 8;
    const size_t bytes = stride * static_cast<size_t>(glyph->height);
    if (descriptorSize < 14 || glyph->width < 1 || glyph->height < 1 || glyph->width > 16384 ||
        glyph->height > 16384 || bytes > kMaxGlyphBytes || (klass != 1 && klass != 2)) {
      malformed(id, "character " + std::to_string(charCode_) + " has a descriptor that does not hold; ignored");
      return;
    }
    if (slot.bytes + bytes > kMaxFontBytes || totalFontBytes() + bytes > kMaxFontBytes) {
      malformed(id, "the soft fonts outgrow the printer's memory; character ignored");
      return;
    }
    glyph->rows.assign(bytes, 0);
    // The data follows the descriptor, at byte 16 for the usual size of 14. The min keeps start
    // inside the block when the descriptor claims to be longer, and then nothing is copied.
    const size_t start = std::min(d.size(), 2 + descriptorSize);
    size_t filled = 0;
    if (klass == 1) {
      filled = std::min(d.size() - start, bytes);
      std::copy(d.begin() + static_cast<std::ptrdiff_t>(start), d.begin() + static_cast<std::ptrdiff_t>(start + filled), glyph->rows.begin());
    } else if (!decompress(d, start, *glyph)) {
      malformed(id, "character " + std::to_string(charCode_) + " has compressed data that does not fit it");
    }
    slot.bytes += bytes;
    const int code = charCode_;
    // Only uncompressed characters wait for continuation blocks. A compressed one that falls short
    // is stored with the rows it has.
    if (klass == 1 && filled < bytes) {
      pendingFont_ = id;
      pendingCode_ = code;
      pendingFilled_ = filled;
    }
    writableFont(slot).glyphs[static_cast<size_t>(code)] = std::move(glyph);
  }

  // A character whose data did not all come: the rest stays blank.
  void endPendingCharacter() {
    // Runs when the next character begins, when text prints and at the end of the stream. A
    // continuation block that comes later is refused.
    if (pendingFont_ < 0) return;
    malformed(pendingFont_, "character " + std::to_string(pendingCode_) + " is short of its bitmap data");
    pendingFont_ = -1;
  }

  // Compressed rows: a repeat count, then runs of white and black dots in turn.
  static bool decompress(const std::string& d, size_t at, SoftGlyph& g) {
    const size_t stride = static_cast<size_t>(g.width + 7) / 8;
    int row = 0;
    while (row < g.height && at < d.size()) {
      // The count is of extra copies, so 0 draws the row once. For a width of 12 the bytes 1, 3,
      // 6, 3 make two rows of 3 white, 6 black and 3 white dots. Runs start with white, so a row
      // that begins black opens with a run of 0.
      const int repeat = static_cast<uint8_t>(d[at++]);
      std::vector<uint8_t> line(stride, 0);
      int x = 0;
      bool black = false;
      while (x < g.width && at < d.size()) {
        const int run = static_cast<uint8_t>(d[at++]);
        if (black) {
          // A run that goes past the width is clipped, which keeps the write inside line.
          for (int i = x; i < std::min(g.width, x + run); ++i) line[static_cast<size_t>(i / 8)] |= static_cast<uint8_t>(0x80 >> (i % 8));
        }
        x += run;
        black = !black;
      }
      for (int r = 0; r <= repeat && row < g.height; ++r, ++row) {
        std::copy(line.begin(), line.end(), g.rows.begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(row) * stride));
      }
    }
    return row >= g.height;
  }

  size_t totalFontBytes() const {
    size_t total = 0;
    for (const auto& [id, slot] : fonts_) total += slot.bytes;
    return total;
  }

  SoftFont& writableFont(FontSlot& slot) {
    // Copy on write: runs already placed keep the version they were drawn with. The copy has a new
    // address, so place sees a different font and opens a new run.
    if (slot.handedOut) {
      slot.font = std::make_shared<SoftFont>(*slot.font);
      slot.handedOut = false;
    }
    return *slot.font;
  }

  SoftGlyph& writableGlyph(FontSlot& slot, int code) {
    SoftFont& f = writableFont(slot);
    // The glyph is copied as well, because copies of a font share their glyph objects and changing
    // one in place would alter text already placed.
    auto copy = std::make_shared<SoftGlyph>(*f.glyphs[static_cast<size_t>(code)]);
    SoftGlyph& g = *copy;
    f.glyphs[static_cast<size_t>(code)] = std::move(copy);
    return g;
  }

  void removeFont(int id) {
    fonts_.erase(id);
    if (pendingFont_ == id) pendingFont_ = -1;
  }

  void fontControl(int v) {
    if (v == 0) {
      // The selections stay: text in a deleted font prints in the built-in face, as for one never
      // downloaded.
      fonts_.clear();
      pendingFont_ = -1;
    } else if (v == 1) {
      for (auto it = fonts_.begin(); it != fonts_.end();) it = it->second.permanent ? std::next(it) : fonts_.erase(it);
    } else if (v == 2) {
      removeFont(fontId_);
    } else if (v == 3) {
      auto it = fonts_.find(fontId_);
      if (it != fonts_.end() && charCode_ >= 0 && charCode_ <= 255) writableFont(it->second).glyphs[static_cast<size_t>(charCode_)].reset();
    } else if (v == 4 || v == 5) {
      auto it = fonts_.find(fontId_);
      if (it != fonts_.end()) it->second.permanent = v == 5;
    }
  }

  // Holds the identifier, not the font, and printable looks it up for each character. A font
  // downloaded after its selection is therefore used from then on, though hmi_ keeps what
  // selectFont set.
  struct Selection {
    enum Kind { builtIn, soft } kind = builtIn;
    int id = 0;
  };

  void selectFont(bool secondary, int id) {
    auto it = fonts_.find(id);
    if (it == fonts_.end()) {
      reportOnce(id, "font " + std::to_string(id) + " was selected but never downloaded; its text is drawn in the built-in face");
    }
    (secondary ? secondary_ : primary_) = Selection{Selection::soft, id};
    // The column width follows only the selection now in use, primary or secondary as shiftedOut_
    // says.
    if (secondary != shiftedOut_) return;
    hmi_ = it == fonts_.end() ? kMissingFontHmi : it->second.font->pitchDots;
  }

  // --- the page ---

  void resetPrinter() {
    for (auto it = fonts_.begin(); it != fonts_.end();) it = it->second.permanent ? std::next(it) : fonts_.erase(it);
    pendingFont_ = -1;
    primary_ = secondary_ = Selection{};
    shiftedOut_ = false;
    vmi_ = 50;
    hmi_ = kDefaultHmi;
    builtInEm_ = kDefaultEm;
    topMargin_ = kDefaultTopMargin;
    bottom_ = kDefaultTopMargin + kDefaultTextLength;
    leftMargin_ = 0;
    rightMargin_ = kLogicalWidth;
    wrap_ = false;
    lineTermination_ = 0;
    cursorStack_.clear();
    x_ = 0;
    // Comes last because firstRow depends on the margin and line height set above: 150 + 0.75 * 50
    // = 187.5.
    y_ = firstRow();
  }

  double firstRow() const { return topMargin_ + 0.75 * vmi_; }

  void moveX(double x) {
    // A target off the logical page is ignored, not clamped. The margins are not consulted.
    if (x >= 0 && x <= kLogicalWidth) x_ = x;
  }

  void formFeed() {
    ejectPage();
    x_ = leftMargin_;
    y_ = firstRow();
  }

  void advance(double dots) {
    // With the defaults the baselines run from 187.5 to 3137.5, 60 lines; the next feed would
    // reach 3187.5, past 3150, and starts a new page. What is left of the distance is not carried
    // over, and x_ is not touched.
    y_ += dots;
    // Past the bottom of the text area the page is put out.
    if (y_ > bottom_ + 1e-6) {
      ejectPage();
      y_ = firstRow();
    }
  }

  void text(uint8_t b) {
    switch (b) {
      case 0x1B: state_ = State::escape; return;
      case '\r':
        x_ = leftMargin_;
        // Modes 1 and 3 add a line feed to a carriage return; modes 2 and 3 add a carriage return
        // to a line feed.
        if (lineTermination_ == 1 || lineTermination_ == 3) advance(vmi_);
        return;
      case '\n':
        if (lineTermination_ >= 2) x_ = leftMargin_;
        advance(vmi_);
        return;
      case 0x0C: formFeed(); return;
      case 0x08: x_ = std::max(leftMargin_, x_ - hmi_); return;
      case '\t': {
        const double tab = 8 * hmi_;
        // hmi_ may be zero, and the division needs a stop distance above zero.
        if (tab > 0) x_ = std::min(rightMargin_, leftMargin_ + (std::floor((x_ - leftMargin_) / tab + 1e-6) + 1) * tab);
        return;
      }
      case 0x0E: shiftedOut_ = true; return;
      case 0x0F: shiftedOut_ = false; return;
      default:
        if (b < 0x20) return;
        printable(b);
    }
  }

  void printable(uint8_t b) {
    endPendingCharacter();
    const Selection& sel = shiftedOut_ ? secondary_ : primary_;
    FontSlot* slot = nullptr;
    if (sel.kind == Selection::soft) {
      auto it = fonts_.find(sel.id);
      if (it != fonts_.end()) slot = &it->second;
    }
    const SoftGlyph* glyph = slot ? slot->font->glyphs[b].get() : nullptr;
    // A blank the font lacks is still the font's blank.
    const bool blank = slot && !glyph && b == ' ';
    // Fixed-pitch text steps by hmi_, not by the glyph's own width, so a job can respace it. A
    // proportional font uses the glyph's step, 48 quarter dots being 12 dots, or its pitch when
    // the glyph is missing.
    double advanceDots = hmi_;
    if (slot && slot->font->proportional) {
      advanceDots = glyph ? glyph->deltaXQuarterDots / 4.0 : slot->font->pitchDots;
    }
    if (x_ + advanceDots > rightMargin_ + 1e-6) {
      if (!wrap_) {
        x_ += advanceDots;  // beyond the right margin: not printed
        return;
      }
      x_ = leftMargin_;
      advance(vmi_);
    }
    // Only the placed position is rounded; x_ keeps its fraction so errors do not add up. At 17
    // per inch the step is 17.647 dots and characters land on 0, 18, 35, 53.
    const double x = std::round(x_), y = std::round(y_);
    if (glyph || blank) {
      // Must be set whenever text takes the font, or a later download would change the glyphs
      // under a run already placed.
      slot->handedOut = true;
      std::shared_ptr<const SoftFont> font = slot->font;
      // A soft font is placed by its baseline, so top and height are 0. Dot 0 becomes 75 * 0.24 =
      // 18 points from the sheet's edge.
      place(font, 0, 0, y * kPoint, advanceDots * kPoint, (kLogicalLeft + x) * kPoint, b);
    } else {
      // The built-in face: a downloaded font's cell, a whole line for a
      // font that is missing, else the default font's size.
      double em = builtInEm_, above = 0.77 * builtInEm_;
      if (slot) {
        em = slot->font->cellHeightDots;
        above = slot->font->baselineDots;
      } else if (sel.kind == Selection::soft) {
        em = vmi_;
        above = 0.77 * vmi_;
      }
      // The baseline is turned into the top of the face's box: on the default first line y is 188
      // and above is 38.5, so the top lies at 149.5 dots, 35.88 points.
      place(nullptr, (y - above) * kPoint, em * kPoint, 0, advanceDots * kPoint, (kLogicalLeft + x) * kPoint, b);
    }
    x_ += advanceDots;
  }

  State state_ = State::text;
  uint8_t paramChar_ = 0, group_ = 0;
  int valueDigits_ = 0;
  int64_t valueInt_ = 0;
  double valueFrac_ = 0, fracScale_ = 1;
  int valueSign_ = 0;
  bool inFraction_ = false;

  DataKind dataKind_ = DataKind::skip;
  uint64_t dataLeft_ = 0;
  bool dataReturnsToValue_ = false;
  std::string data_;

  std::map<int, FontSlot> fonts_;
  int fontId_ = 0;
  int charCode_ = 0;
  int pendingFont_ = -1;  // a character still waiting for continuation data
  int pendingCode_ = -1;
  size_t pendingFilled_ = 0;

  Selection primary_, secondary_;
  bool shiftedOut_ = false;
  // Both steps are in dots and may be fractions: vmi_ from line to line, hmi_ from column to
  // column.
  double vmi_ = 50, hmi_ = kDefaultHmi, builtInEm_ = kDefaultEm;
  double topMargin_ = kDefaultTopMargin, bottom_ = kDefaultTopMargin + kDefaultTextLength;
  double leftMargin_ = 0, rightMargin_ = kLogicalWidth;
  bool wrap_ = false;
  int lineTermination_ = 0;
  std::vector<std::pair<double, double>> cursorStack_;
  double x_ = 0, y_ = 0;  // dots: x from the logical page's left edge, y from the sheet's top
};

}  // namespace

VirtualPrinter::VirtualPrinter(PrinterModel model, PageCanvas& canvas, PrinterReport report) {
  if (model == PrinterModel::laser) {
    interpreter_ = std::make_unique<PclInterpreter>(canvas, std::move(report), pages_);
  } else {
    interpreter_ = std::make_unique<EscpInterpreter>(model == PrinterModel::dotMatrix24Pin, canvas,
                                                     std::move(report), pages_);
  }
}

// Defined here because destroying the interpreter needs its complete type.
VirtualPrinter::~VirtualPrinter() = default;

void VirtualPrinter::feed(std::string_view bytes) { interpreter_->feed(bytes); }

// Fonts, margins and cursor are not reset, so bytes fed afterwards would go on from them.
void VirtualPrinter::finish() { interpreter_->end(); }

}  // namespace tf
