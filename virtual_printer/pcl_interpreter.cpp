#include "virtual_printer/pcl_interpreter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "virtual_printer/pcl_soft_font.h"

namespace tf {
namespace {

constexpr double kPoint = 72.0 / 300;  // points per dot
constexpr double kDefaultTopMargin = 150;
constexpr double kDefaultBottomMargin = 150;
constexpr double kMissingFontHmi = 12;  // a font selected but never downloaded
constexpr size_t kMaxBlock = 65535;     // longest data block kept (header, character)

// A position in whole dots, halves away from zero as std::round, without
// its call or a branch for every character (positions of a page are far
// inside the range of an integer).  The largest double below a half is
// added: a half then reaches the next whole number, anything less does not.
double toDot(double v) {
  if (!(std::fabs(v) < 1e15)) return std::round(v);
  return static_cast<double>(static_cast<int64_t>(v + std::copysign(0.49999999999999994, v)));
}

// The printer's page of a paper, in dots: its length, and the logical page
// (where the cursor may go) across it.  On Letter and Legal the logical page
// is 8 inches wide and starts 1/4 inch in; on A4 it is 2338 dots wide and
// starts 71 dots in.
struct PclPage {
  double length;
  double logicalLeft;
  double logicalWidth;
};

PclPage pclPage(Paper paper) {
  const double length = paperSize(paper).height * 300 / 72;
  return paper == Paper::a4 ? PclPage{length, 71, 2338} : PclPage{length, 75, 2400};
}

// The paper of a page size command (ESC "&l" n "A"): 2 Letter, 3 Legal,
// 26 A4; the printer has no other.
std::optional<Paper> pclPaper(double value) {
  if (value == 2) return Paper::letter;
  if (value == 3) return Paper::legal;
  if (value == 26) return Paper::a4;
  return std::nullopt;
}

// The report of a page size that is not the sheets'.
constexpr int kOtherPaperReport = -3;

class PclInterpreter final : public PrinterInterpreter {
 public:
  PclInterpreter(PageCanvas& canvas, PrinterReport report, int64_t& pages, Paper paper)
      : PrinterInterpreter(canvas, std::move(report), pages),
        sheetPaper_(paper),
        sheetLength_(pclPage(paper).length) {
    resetPrinter();
  }

  void feed(std::string_view bytes) override {
    const auto* b = reinterpret_cast<const uint8_t*>(bytes.data());
    const size_t n = bytes.size();
    for (size_t i = 0; i < n;) {
      if (stopped()) return;
      // Text between the printer's codes, the most of any stream, goes
      // character by character without the parser's state.
      if (state_ == State::text && b[i] >= 0x20) {
        size_t end = i;
        while (end < n && b[end] >= 0x20) ++end;
        printText(b + i, end - i);
        i = end;
        continue;
      }
      step(b[i++]);
    }
  }

  void end() override {
    if (state_ == State::data && dataKind_ != DataKind::skip) {
      reportOnce(fontId_,
                 "font " + std::to_string(fontId_) + ": a download was cut short by the end of the stream");
    }
    state_ = State::text;
    softFonts_.endPendingCharacter();
    finishPage();
  }

  std::unique_ptr<PrinterInterpreter> clone() override {
    // The fonts are shared from now on: neither printer changes one the
    // other holds.  The copy's font memory tells its own problems.
    softFonts_.shareFonts();
    auto copy = std::make_unique<PclInterpreter>(*this);
    PclInterpreter* p = copy.get();
    p->softFonts_.setReport([p](int id, const std::string& message) { p->reportOnce(id, message); });
    return copy;
  }

 private:
  enum class State { text, escape, group, value, data };
  enum class DataKind { skip, fontHeader, character, transparent };

  // --- the parser ---

  void step(uint8_t b) {
    switch (state_) {
      case State::text: text(b); return;
      case State::escape:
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
        if (b >= 0x60 && b <= 0x7E) {
          group_ = b;
          return;
        }
        valueByte(b);
        return;
      case State::value: valueByte(b); return;
      case State::data: dataByte(b); return;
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
      command(static_cast<uint8_t>(b - 0x20), true);
      return;
    }
    if (b >= 0x40 && b <= 0x5E) {  // the last parameter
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
    const bool relative = valueSign_ != 0;
    const uint8_t pc = paramChar_, g = group_;
    clearValue();
    if (more) state_ = State::value;
    if (p == 'W' || (pc == '&' && g == 'p' && p == 'X')) {
      startData(v,
                pc == ')' && g == 's'   ? DataKind::fontHeader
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
        if (v == lpi && std::find(std::begin(kValid), std::end(kValid), lpi) != std::end(kValid))
          vmi_ = 300.0 / lpi;
      } else if (p == 'C') {
        if (v >= 0 && v <= 336) vmi_ = v * 300 / 48;
      } else if (p == 'E') {
        // The text length becomes what is left of the page above its last
        // half inch.
        if (v >= 0 && v * vmi_ < page_.length) {
          topMargin_ = v * vmi_;
          bottom_ = std::max(topMargin_, page_.length - kDefaultBottomMargin);
        }
      } else if (p == 'F') {
        if (v >= 1 && topMargin_ + v * vmi_ <= page_.length) bottom_ = topMargin_ + v * vmi_;
      } else if (p == 'A') {
        if (const std::optional<Paper> paper = pclPaper(v)) setPageSize(*paper);
      } else if (p == 'L') {
        if (v == 0 || v == 1) perforationSkip_ = v == 1;
      } else if (p == 'H' && v == 0) {
        formFeed();
      }
    } else if (pc == '&' && g == 'a') {
      if (p == 'R') {
        const double y = relative ? y_ + v * vmi_ : firstRow() + v * vmi_;
        if (y >= 0 && y <= page_.length) y_ = y;
      } else if (p == 'C') {
        moveX(relative ? x_ + v * hmi_ : v * hmi_);
      } else if (p == 'H') {
        moveX(relative ? x_ + v * 300 / 720 : v * 300 / 720);
      } else if (p == 'V') {
        const double y = relative ? y_ + v * 300 / 720 : topMargin_ + v * 300 / 720;
        if (y >= 0 && y <= page_.length) y_ = y;
      } else if (p == 'L') {
        if (v >= 0 && v * hmi_ < rightMargin_) leftMargin_ = v * hmi_;
      } else if (p == 'M') {
        if ((v + 1) * hmi_ > leftMargin_) rightMargin_ = std::min(page_.logicalWidth, (v + 1) * hmi_);
      }
    } else if (pc == '*' && g == 'p') {
      if (p == 'X') moveX(relative ? x_ + v : v);
      if (p == 'Y') {
        const double y = relative ? y_ + v : topMargin_ + v;
        if (y >= 0 && y <= page_.length) y_ = y;
      }
    } else if (pc == '&' && g == 'k') {
      if (p == 'H' && v >= 0 && v <= 1200) hmi_ = v * 300 / 120;
      if (p == 'G' && v >= 0 && v <= 3) lineTermination_ = static_cast<int>(v);
    } else if (pc == '&' && g == 's' && p == 'C') {
      wrap_ = v == 0;
    } else if (pc == '&' && g == 'f' && p == 'S') {
      if (v == 0 && cursorStack_.size() < 20) cursorStack_.push_back({x_, y_});
      if (v == 1 && !cursorStack_.empty()) {
        x_ = cursorStack_.back().first;
        y_ = cursorStack_.back().second;
        cursorStack_.pop_back();
      }
    } else if (pc == '*' && g == 'c') {
      if (p == 'D' && v >= 0 && v <= 32767) fontId_ = static_cast<int>(v);
      if (p == 'E' && v >= 0 && v <= 65535) charCode_ = static_cast<int>(v);
      if (p == 'F') softFonts_.control(static_cast<int>(v), fontId_, charCode_);
    } else if ((pc == '(' || pc == ')') && g == 0 && p == 'X') {
      if (v >= 0 && v <= 32767) selectFont(pc == ')', static_cast<int>(v));
    } else if (pc == '(' && g == 's') {
      // Selection by characteristics: only pitch and height are honoured,
      // by the built-in face.
      if (p == 'H' && v > 0 && v <= 100) {
        primary_ = Selection{Selection::builtIn, 0};
        hmi_ = 300 / v;
      } else if (p == 'V' && v > 0 && v <= 999) {
        builtInEm_ = std::min(v * 300 / 72, sheetEdge());  // at most a sheet high
      }
    }
  }

  void twoCharacter(uint8_t b) {
    if (b == 'E') {
      finishPage();
      resetPrinter();
    } else if (b == '=') {
      advance(vmi_ / 2);
    } else if (b == '9') {
      leftMargin_ = 0;
      rightMargin_ = page_.logicalWidth;
    }
  }

  // --- data blocks ---

  void startData(double length, DataKind kind, bool more) {
    dataReturnsToValue_ = more;
    dataKind_ = kind;
    dataLeft_ = length > 0 ? static_cast<uint64_t>(std::min(length, 4e9)) : 0;
    data_.clear();
    if (kind != DataKind::skip && dataLeft_ > kMaxBlock) {
      const int id = kind == DataKind::transparent ? -2 : fontId_;
      if (kind != DataKind::transparent) {
        reportOnce(id, "font " + std::to_string(fontId_) + ": a block claims " + std::to_string(dataLeft_) +
                           " bytes, more than a printer takes; skipped");
      }
      dataKind_ = DataKind::skip;
    }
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
      case DataKind::fontHeader: softFonts_.defineFont(fontId_, data_); break;
      case DataKind::character: softFonts_.defineCharacter(fontId_, charCode_, data_); break;
      case DataKind::transparent:
        for (const char c : data_) printable(static_cast<uint8_t>(c));
        break;
      case DataKind::skip: break;
    }
    data_.clear();
    data_.shrink_to_fit();
  }

  // --- font selection ---

  struct Selection {
    enum Kind { builtIn, soft } kind = builtIn;
    int id = 0;
  };

  void selectFont(bool secondary, int id) {
    const PclSoftFonts::Slot* slot = softFonts_.find(id);
    if (slot == nullptr) {
      reportOnce(id, "font " + std::to_string(id) +
                         " was selected but never downloaded; its text is drawn in the built-in face");
    }
    (secondary ? secondary_ : primary_) = Selection{Selection::soft, id};
    if (secondary != shiftedOut_) return;
    hmi_ = slot == nullptr ? kMissingFontHmi : slot->font->pitchDots;
  }

  // --- the page ---

  // The page size command: a page with text on it is put out, and the new
  // page has the margins and text length of a reset (the text area ends half
  // an inch above the foot of the page), the cursor at its first line.
  void setPageSize(Paper paper) {
    finishPage();
    page_ = pclPage(paper);
    setPageDefaults();
    if (paper != sheetPaper_) {
      reportOnce(kOtherPaperReport, std::string("the stream asks for ") + paperName(paper) +
                                        " paper; its pages are drawn on " + paperName(sheetPaper_) +
                                        " sheets");
    }
  }

  void setPageDefaults() {
    topMargin_ = kDefaultTopMargin;
    bottom_ = page_.length - kDefaultBottomMargin;
    leftMargin_ = 0;
    rightMargin_ = page_.logicalWidth;
    x_ = 0;
    y_ = firstRow();
  }

  // The foot of what can be printed on: the page's, or the sheet's when the
  // stream asked for a longer page than the sheets.
  double sheetEdge() const { return std::min(page_.length, sheetLength_); }

  // A reset gives the page of the paper the printer holds.
  void resetPrinter() {
    softFonts_.reset();
    primary_ = secondary_ = Selection{};
    shiftedOut_ = false;
    vmi_ = 50;
    hmi_ = kPclDefaultHmi;
    builtInEm_ = kPclDefaultEm;
    page_ = pclPage(sheetPaper_);
    wrap_ = false;
    perforationSkip_ = true;
    lineTermination_ = 0;
    cursorStack_.clear();
    setPageDefaults();
  }

  double firstRow() const { return topMargin_ + 0.75 * vmi_; }

  void moveX(double x) {
    if (x >= 0 && x <= page_.logicalWidth) x_ = x;
  }

  void formFeed() {
    ejectPage();
    x_ = leftMargin_;
    y_ = firstRow();
  }

  void advance(double dots) {
    y_ += dots;
    // A line feed past the bottom of the text area (with perforation skip
    // off, past the end of the page): the page is put out and the cursor is
    // at the first line of the next one.
    if (y_ > (perforationSkip_ ? bottom_ : page_.length) + 1e-6) {
      ejectPage();
      y_ = firstRow();
    }
  }

  // Where a character whose cell is top dots above its baseline and height
  // dots high is drawn: its baseline in whole dots.  One that would reach
  // past the sheet's bottom edge (a line low in the text area, perforation
  // skip off, the cursor put there) goes on at the first line of the next
  // page, as a line feed past the text area takes it; when no line of a
  // page has room for it (a top margin at the foot of the page) it is drawn
  // raised, its cell ending at the edge.  Blanks leave no ink: they never
  // start a page.
  double baselineOnSheet(uint8_t b, double top, double height) {
    const auto fits = [&](double y) { return toDot(y) - top + height <= sheetEdge() + 1e-6; };
    if (fits(y_)) return toDot(y_);
    if (b != ' ' && fits(firstRow())) {
      ejectPage();
      y_ = firstRow();
      return toDot(y_);
    }
    return std::max(std::ceil(top), std::floor(sheetEdge() + top - height));
  }

  void text(uint8_t b) {
    switch (b) {
      case 0x1B: state_ = State::escape; return;
      case '\r':
        x_ = leftMargin_;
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
        if (tab > 0)
          x_ = std::min(rightMargin_, leftMargin_ + (std::floor((x_ - leftMargin_) / tab + 1e-6) + 1) * tab);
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
    softFonts_.endPendingCharacter();
    const Selection& sel = shiftedOut_ ? secondary_ : primary_;
    PclSoftFonts::Slot* slot = sel.kind == Selection::soft ? softFonts_.find(sel.id) : nullptr;
    const SoftGlyph* glyph = slot ? slot->font->glyphs[b].get() : nullptr;
    // A blank the font lacks is still the font's blank.
    const bool blank = slot && !glyph && b == ' ';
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
    // The character's cell: the font's (the built-in face's for a character
    // a downloaded font lacks), a whole line for a font that is missing,
    // else the default font's size.
    double em = builtInEm_, above = 0.77 * builtInEm_;
    if (slot) {
      em = slot->font->cellHeightDots;
      above = slot->font->baselineDots;
    } else if (sel.kind == Selection::soft) {
      em = vmi_;
      above = 0.77 * vmi_;
    }
    const double x = toDot(x_), y = baselineOnSheet(b, above, em);
    if (glyph || blank) {
      slot->handedOut = true;
      // The font as text uses it, taken once for all its characters.
      if (drawn_ != slot->font) drawn_ = slot->font;
      place(drawn_, 0, 0, y * kPoint, advanceDots * kPoint, (page_.logicalLeft + x) * kPoint, b);
    } else {
      place(nullptr, (y - above) * kPoint, em * kPoint, 0, advanceDots * kPoint,
            (page_.logicalLeft + x) * kPoint, b);
    }
    x_ += advanceDots;
  }

  // A stretch of text in the font selected: each character placed as
  // printable places it, with the font, its cell and the line's baseline
  // found once for the stretch.  A character off the plain path (one the
  // font lacks, one past the right margin or the bottom of the page) goes
  // through printable, and the line is found again after it.
  void printText(const uint8_t* b, size_t n) {
    softFonts_.endPendingCharacter();
    const Selection& sel = shiftedOut_ ? secondary_ : primary_;
    PclSoftFonts::Slot* slot = sel.kind == Selection::soft ? softFonts_.find(sel.id) : nullptr;
    if (!slot) {
      for (size_t i = 0; i < n && !stopped(); ++i) printable(b[i]);
      return;
    }
    const SoftFont& font = *slot->font;
    const double em = font.cellHeightDots, above = font.baselineDots;
    bool onLine = false;  // baseline holds the printer's line y_ == lineY
    double lineY = 0, baseline = 0;
    for (size_t i = 0; i < n && !stopped(); ++i) {
      const uint8_t c = b[i];
      const SoftGlyph* glyph = font.glyphs[c].get();
      const double advanceDots = !font.proportional ? hmi_
                                 : glyph            ? glyph->deltaXQuarterDots / 4.0
                                                    : font.pitchDots;
      if ((!glyph && c != ' ') || x_ + advanceDots > rightMargin_ + 1e-6) {
        printable(c);
        onLine = false;
        continue;
      }
      if (!onLine || y_ != lineY) {
        if (toDot(y_) - above + em > sheetEdge() + 1e-6) {
          printable(c);
          onLine = false;
          continue;
        }
        lineY = y_;
        baseline = toDot(y_) * kPoint;
        onLine = true;
      }
      slot->handedOut = true;
      if (drawn_ != slot->font) drawn_ = slot->font;
      place(drawn_, 0, 0, baseline, advanceDots * kPoint, (page_.logicalLeft + toDot(x_)) * kPoint, c);
      x_ += advanceDots;
    }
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

  PclSoftFonts softFonts_{[this](int id, const std::string& message) { reportOnce(id, message); }};
  int fontId_ = 0;    // ESC "*c" n "D": the font the next download block is for
  int charCode_ = 0;  // ESC "*c" n "E": the character code of the next character block

  std::shared_ptr<const SoftFont> drawn_;  // the soft font drawn last
  Selection primary_, secondary_;
  bool shiftedOut_ = false;
  double vmi_ = 50, hmi_ = kPclDefaultHmi, builtInEm_ = kPclDefaultEm;
  const Paper sheetPaper_;    // the canvas's sheets, and the page after a reset
  const double sheetLength_;  // dots
  PclPage page_{};            // the page the stream has set
  double topMargin_ = 0, bottom_ = 0;
  double leftMargin_ = 0, rightMargin_ = 0;
  bool wrap_ = false;
  bool perforationSkip_ = true;  // ESC "&l" n "L"
  int lineTermination_ = 0;
  std::vector<std::pair<double, double>> cursorStack_;
  double x_ = 0, y_ = 0;  // dots: x from the logical page's left edge, y from the sheet's top
};

}  // namespace

std::unique_ptr<PrinterInterpreter> makePclInterpreter(PageCanvas& canvas, PrinterReport report,
                                                       int64_t& pages, Paper paper) {
  return std::make_unique<PclInterpreter>(canvas, std::move(report), pages, paper);
}

}  // namespace tf
