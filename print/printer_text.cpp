#include "print/printer_text.h"

#include <utf8proc.h>

#include <algorithm>
#include <charconv>
#include <iterator>

#include "core/unicode_text.h"
#include "platform/cp437.h"
#include "print/stand_ins.h"

namespace tf {
namespace {

// Closest forms that Unicode's decompositions and utf8proc's lumping of
// like characters do not give: typographic quotes and primes, bullets,
// letters with a stroke or of their own, spacing accents, the euro, arrows,
// and box drawing of other weights and shapes as the code page's light
// lines.  Values are code page 437 bytes.  In increasing order.
struct Form {
  char32_t ch;
  const char* bytes;
};
constexpr Form kForms[] = {
    {0x00A8, "\""},   {0x00AD, "-"},    {0x00AF, "-"},    {0x00B4, "'"},    {0x00B8, ","},
    {0x00D0, "D"},    {0x00D7, "x"},    {0x00D8, "O"},    {0x00DE, "Th"},   {0x00F0, "d"},
    {0x00F8, "o"},    {0x00FE, "th"},   {0x0110, "D"},    {0x0111, "d"},    {0x0126, "H"},
    {0x0127, "h"},    {0x0131, "i"},    {0x0138, "k"},    {0x0141, "L"},    {0x0142, "l"},
    {0x014A, "N"},    {0x014B, "n"},    {0x0152, "OE"},   {0x0153, "oe"},   {0x0166, "T"},
    {0x0167, "t"},    {0x0180, "b"},    {0x0237, "j"},    {0x02B9, "'"},    {0x02BA, "\""},
    {0x02BB, "'"},    {0x02D0, ":"},    {0x02DC, "~"},    {0x201A, ","},    {0x201B, "'"},
    {0x201C, "\""},   {0x201D, "\""},   {0x201E, "\""},   {0x201F, "\""},   {0x2020, "+"},
    {0x2022, "*"},    {0x2023, ">"},    {0x2032, "'"},    {0x2035, "`"},    {0x2043, "-"},
    {0x20AC, "EUR"},  {0x2190, "<-"},   {0x2191, "^"},    {0x2192, "->"},   {0x2193, "v"},
    {0x2194, "<->"},  {0x2217, "*"},    {0x2501, "\xC4"}, {0x2503, "\xB3"}, {0x2504, "\xC4"},
    {0x2505, "\xC4"}, {0x2506, "\xB3"}, {0x2507, "\xB3"}, {0x2508, "\xC4"}, {0x2509, "\xC4"},
    {0x250A, "\xB3"}, {0x250B, "\xB3"}, {0x250D, "\xDA"}, {0x250E, "\xDA"}, {0x250F, "\xDA"},
    {0x2511, "\xBF"}, {0x2512, "\xBF"}, {0x2513, "\xBF"}, {0x2515, "\xC0"}, {0x2516, "\xC0"},
    {0x2517, "\xC0"}, {0x2519, "\xD9"}, {0x251A, "\xD9"}, {0x251B, "\xD9"}, {0x251D, "\xC3"},
    {0x251E, "\xC3"}, {0x251F, "\xC3"}, {0x2520, "\xC3"}, {0x2521, "\xC3"}, {0x2522, "\xC3"},
    {0x2523, "\xC3"}, {0x2525, "\xB4"}, {0x2526, "\xB4"}, {0x2527, "\xB4"}, {0x2528, "\xB4"},
    {0x2529, "\xB4"}, {0x252A, "\xB4"}, {0x252B, "\xB4"}, {0x252D, "\xC2"}, {0x252E, "\xC2"},
    {0x252F, "\xC2"}, {0x2530, "\xC2"}, {0x2531, "\xC2"}, {0x2532, "\xC2"}, {0x2533, "\xC2"},
    {0x2535, "\xC1"}, {0x2536, "\xC1"}, {0x2537, "\xC1"}, {0x2538, "\xC1"}, {0x2539, "\xC1"},
    {0x253A, "\xC1"}, {0x253B, "\xC1"}, {0x253D, "\xC5"}, {0x253E, "\xC5"}, {0x253F, "\xC5"},
    {0x2540, "\xC5"}, {0x2541, "\xC5"}, {0x2542, "\xC5"}, {0x2543, "\xC5"}, {0x2544, "\xC5"},
    {0x2545, "\xC5"}, {0x2546, "\xC5"}, {0x2547, "\xC5"}, {0x2548, "\xC5"}, {0x2549, "\xC5"},
    {0x254A, "\xC5"}, {0x254B, "\xC5"}, {0x254C, "\xC4"}, {0x254D, "\xC4"}, {0x254E, "\xB3"},
    {0x254F, "\xB3"}, {0x256D, "\xDA"}, {0x256E, "\xBF"}, {0x256F, "\xD9"}, {0x2570, "\xC0"},
    {0x2574, "\xC4"}, {0x2575, "\xB3"}, {0x2576, "\xC4"}, {0x2577, "\xB3"}, {0x2578, "\xC4"},
    {0x2579, "\xB3"}, {0x257A, "\xC4"}, {0x257B, "\xB3"}, {0x257C, "\xC4"}, {0x257D, "\xB3"},
    {0x257E, "\xC4"}, {0x257F, "\xB3"}, {0x25AA, "\xFE"}, {0x25E6, "o"},
};

// The byte of a character of code page 437 that a printer prints: ASCII from
// the blank on, and 128-255.
std::optional<uint8_t> printableByte(char32_t ch) {
  if (ch >= 0x20 && ch < 0x80) return static_cast<uint8_t>(ch);
  if (ch < 0x80) return std::nullopt;
  return platform::unicodeToCp437(ch);
}

const char* tableForm(char32_t ch) {
  const Form* end = std::end(kForms);
  const Form* it =
      std::lower_bound(std::begin(kForms), end, ch, [](const Form& f, char32_t c) { return f.ch < c; });
  return it != end && it->ch == ch ? it->bytes : nullptr;
}

// A character by itself, or from our table: no decomposition.
bool appendDirectForm(char32_t ch, std::string& out) {
  if (auto byte = printableByte(ch)) {
    out += static_cast<char>(*byte);
    return true;
  }
  if (const char* form = tableForm(ch)) {
    out += form;
    return true;
  }
  return false;
}

int category(char32_t ch) { return utf8proc_get_property(static_cast<utf8proc_int32_t>(ch))->category; }

bool isMark(char32_t ch) {
  const int c = category(ch);
  return c == UTF8PROC_CATEGORY_MN || c == UTF8PROC_CATEGORY_MC || c == UTF8PROC_CATEGORY_ME;
}

// A character of no width that draws nothing (a joiner, a variation
// selector, the byte order mark): nothing to print, nothing lost.
bool isInvisible(char32_t ch) { return utf8proc_get_property(static_cast<utf8proc_int32_t>(ch))->ignorable; }

// The laser font's byte for a character: only its own characters, not the
// ones code page 437 lets share a byte (Greek beta is drawn as the sharp s
// of 0xE1 there, but the laser font's glyph is the sharp s), which the job's
// own fonts print.
std::optional<uint8_t> laserFontByte(char32_t ch) {
  const std::optional<uint8_t> byte = platform::unicodeToCp437(ch);
  if (byte && platform::cp437ToUnicode(*byte) != ch) return std::nullopt;
  return byte;
}

}  // namespace

bool appendClosestForm(char32_t ch, std::string& out) {
  if (appendDirectForm(ch, out)) return true;
  // The compatibility decomposition, with like characters lumped together
  // (dashes, spaces, single quotes): a letter and its marks, a ligature's
  // letters, a fullwidth letter's plain one.
  utf8proc_int32_t parts[32];
  int boundary = 0;
  const utf8proc_ssize_t n = utf8proc_decompose_char(
      static_cast<utf8proc_int32_t>(ch), parts, 32,
      static_cast<utf8proc_option_t>(UTF8PROC_DECOMPOSE | UTF8PROC_COMPAT | UTF8PROC_LUMP), &boundary);
  if (n <= 0 || n > 32 || (n == 1 && static_cast<char32_t>(parts[0]) == ch)) return false;
  const size_t start = out.size();
  int first = 0;
  // A letter with two marks keeps the first where the code page has that
  // letter: ǘ is ü before it is u.
  if (n >= 3 && isMark(static_cast<char32_t>(parts[1]))) {
    utf8proc_int32_t pair[2] = {parts[0], parts[1]};
    if (utf8proc_normalize_utf32(pair, 2,
                                 static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE)) == 1) {
      if (auto byte = printableByte(static_cast<char32_t>(pair[0]))) {
        out += static_cast<char>(*byte);
        first = 2;
      }
    }
  }
  bool onlyBlanks = true;
  for (int i = first; i < n; ++i) {
    const auto part = static_cast<char32_t>(parts[i]);
    if (isMark(part)) continue;
    if (!appendDirectForm(part, out)) {
      out.resize(start);
      return false;
    }
    onlyBlanks = onlyBlanks && part == ' ';
  }
  // A spacing accent decomposes into a blank and its mark: a blank is no
  // form of it.
  if (out.size() == start || (onlyBlanks && first == 0 && category(ch) != UTF8PROC_CATEGORY_ZS)) {
    out.resize(start);
    return false;
  }
  return true;
}

bool printsFromFont(char32_t ch) {
  return ch >= 0x80 && !laserFontByte(ch) && !(cellWidth(ch) == 0 && isInvisible(ch));
}

PrinterText::PrinterText(int width, PrintStandIns& standIns, const LaserFonts* fonts, BitmapFonts* glyphs)
    : width_(width > 0 ? static_cast<size_t>(width) : 0),
      standIns_(standIns),
      fonts_(fonts),
      glyphs_(glyphs) {}

void PrinterText::selectFont(std::string& out, int id) {
  if (!fonts_ || font_ == id) return;
  char number[16];
  char* end = std::to_chars(number, number + sizeof number, id).ptr;
  out += "\x1b(";
  out.append(number, end);
  out += 'X';
  font_ = id;
}

const std::string& PrinterText::standInForm(char32_t ch, int cells) {
  const auto [it, added] = forms_.try_emplace(ch);
  std::string& form = it->second;
  if (!added) return form;
  // A stand-in for a mark of no cells would move the columns after it; it
  // is counted, and nothing is printed for it.
  if (cells > 0) {
    if (appendClosestForm(ch, form)) {
      if (form.size() < static_cast<size_t>(cells)) form.resize(static_cast<size_t>(cells), ' ');
    } else {
      form.assign(static_cast<size_t>(cells), '?');
    }
  }
  return form;
}

void PrinterText::standIn(char32_t ch, const std::string& form, int cells, std::string& out) {
  if (form.size() == static_cast<size_t>(cells)) {
    // In the character's own cells, which are not split.
    cell(out, cells);
    selectFont(out, kLaserFontId);
    out += form;
  } else {
    // A form spelled out is cut where the printer would cut its bytes.
    for (const char c : form) {
      cell(out, 1);
      selectFont(out, kLaserFontId);
      out += c;
    }
  }
  countStandIn(standIns_, ch, glyphs_ ? glyphs_->missingPackagesFor(ch, cells) : std::string());
}

PrinterText::CharPlan PrinterText::planFor(char32_t ch) const {
  CharPlan plan;
  if (auto cp437 = laserFontByte(ch)) {
    plan.kind = CharPlan::laserFont;
    plan.code = *cp437;
    return plan;
  }
  const int cells = cellWidth(ch);
  plan.cells = static_cast<uint8_t>(cells);
  if (cells == 0 && isInvisible(ch)) {
    plan.kind = CharPlan::invisible;
  } else if (const LaserCode* code = fonts_ ? fonts_->find(ch) : nullptr) {
    plan.kind = CharPlan::jobFont;
    plan.cells = static_cast<uint8_t>(code->cells);
    plan.code = static_cast<uint8_t>(code->code);
    plan.fontId = static_cast<uint16_t>(code->fontId);
  } else {
    plan.kind = CharPlan::standIn;
  }
  return plan;
}

bool PrinterText::encodeLine(std::string_view line, std::string& out) {
  if (!isValidUtf8(line)) return false;
  cells_ = 0;
  for (size_t pos = 0; pos < line.size();) {
    const auto byte = static_cast<uint8_t>(line[pos]);
    if (byte < 0x80) {
      cell(out, 1);
      // A blank prints in any of the job's fonts as in the laser font: the
      // pitch of their headers, one cell, is the width of a blank they do
      // not hold.  A word gap in another script needs no switch back.
      if (byte != ' ') selectFont(out, kLaserFontId);
      out += static_cast<char>(byte);
      ++pos;
      continue;
    }
    const char32_t ch = *platform::decodeUtf8(line, pos);
    CharPlan plan;
    if (ch < 0x10000) {
      if (plans_.empty()) plans_.resize(0x10000);
      CharPlan& known = plans_[ch];
      if (known.kind == CharPlan::unknown) {
        known = planFor(ch);
        if (known.kind == CharPlan::standIn) {
          known.form = static_cast<uint16_t>(planForms_.size());
          planForms_.push_back(&standInForm(ch, known.cells));
        }
      }
      plan = known;
    } else {
      plan = planFor(ch);
    }
    switch (plan.kind) {
      case CharPlan::laserFont:
        cell(out, 1);
        selectFont(out, kLaserFontId);
        out += static_cast<char>(plan.code);
        break;
      case CharPlan::jobFont:
        cell(out, plan.cells);
        selectFont(out, plan.fontId);
        out += static_cast<char>(plan.code);
        break;
      case CharPlan::standIn:
        standIn(ch, ch < 0x10000 ? *planForms_[plan.form] : standInForm(ch, plan.cells), plan.cells, out);
        break;
      case CharPlan::invisible:
      case CharPlan::unknown: break;
    }
  }
  // Every line ends in the laser font, where the next one starts.
  selectFont(out, kLaserFontId);
  out += "\r\n";
  return true;
}

}  // namespace tf
