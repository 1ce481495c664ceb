#include "core/unicode_text.h"

#include <utf8proc.h>

#include <array>
#include <bitset>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "core/number_form.h"
#include "platform/cp437.h"

namespace tf {

DocumentEncoding documentEncoding(const std::optional<std::string>& tfencoding) {
  if (tfencoding) {
    const std::string name = upperCase(*tfencoding);
    if (name == "CP437" || name == "IBM437") return DocumentEncoding::cp437;
  }
  return DocumentEncoding::utf8;
}

namespace {

int cellWidthOf(char32_t ch) {
  const auto code = static_cast<utf8proc_int32_t>(ch);
  const int width = utf8proc_charwidth(code);
  // A spacing mark (the vowel signs of Devanagari and the other Indic
  // scripts) stands beside its letter, not on it: without a shaping engine
  // to place it, it takes a cell of its own, as terminals give it.
  if (width == 0 && utf8proc_category(code) == UTF8PROC_CATEGORY_MC) return 1;
  return width < 0 ? 0 : width;
}

}  // namespace

namespace unicode_tables {

const uint8_t* makeFirstPlaneCells() {
  auto* cells = new std::array<uint8_t, 0x10000>;
  for (char32_t c = 0; c < 0x10000; ++c) (*cells)[c] = static_cast<uint8_t>(cellWidthOf(c));
  return cells->data();
}

int cellsBeyondFirstPlane(char32_t ch) { return cellWidthOf(ch); }

}  // namespace unicode_tables

bool isCombiningMark(char32_t ch) {
  switch (utf8proc_category(static_cast<utf8proc_int32_t>(ch))) {
    case UTF8PROC_CATEGORY_MN:
    case UTF8PROC_CATEGORY_MC:
    case UTF8PROC_CATEGORY_ME: return true;
    default: return false;
  }
}

bool isValidUtf8(std::string_view text) {
  for (size_t pos = 0; pos < text.size();) {
    // ASCII eight bytes at a time.
    uint64_t eight;
    if (pos + 8 <= text.size() &&
        (std::memcpy(&eight, text.data() + pos, 8), !(eight & 0x8080808080808080u))) {
      pos += 8;
      continue;
    }
    if (static_cast<unsigned char>(text[pos]) < 0x80) {
      ++pos;
      continue;
    }
    if (!platform::decodeUtf8(text, pos)) return false;
  }
  return true;
}

size_t textCells(std::string_view text) {
  size_t cells = 0;
  for (size_t pos = 0; pos < text.size();) {
    const auto byte = static_cast<unsigned char>(text[pos]);
    if (byte < 0x80) {
      cells += byte >= 32 ? 1 : 0;
      ++pos;
      continue;
    }
    const auto ch = platform::decodeUtf8(text, pos);
    if (ch) {
      cells += static_cast<size_t>(cellWidth(*ch));
    } else {
      ++cells;
      ++pos;
    }
  }
  return cells;
}

namespace {

// Whether composition could change a character or the one before it: a
// combining mark (or any character of a combining class), a Hangul vowel
// or final consonant, which composes with the syllable before it, or a
// character that composition does not give back from its own decomposition
// (one excluded from composition, or a singleton such as the Angstrom
// sign).
bool composableOf(char32_t ch) {
  if (ch < 0x300) return false;
  if ((ch >= 0x1161 && ch <= 0x1175) || (ch >= 0x11A8 && ch <= 0x11C2)) return true;
  const auto code = static_cast<utf8proc_int32_t>(ch);
  const utf8proc_property_t* property = utf8proc_get_property(code);
  if (property->combining_class != 0 || property->comp_exclusion || isCombiningMark(ch)) return true;
  if (property->decomp_seqindex == UINT16_MAX || property->decomp_type != 0) return false;
  utf8proc_int32_t parts[8];
  int boundary = 0;
  const utf8proc_ssize_t count = utf8proc_decompose_char(code, parts, 8, UTF8PROC_DECOMPOSE, &boundary);
  if (count < 1 || count > 8) return true;
  const utf8proc_ssize_t composed = utf8proc_normalize_utf32(
      parts, count, static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE));
  return composed != 1 || parts[0] != code;
}

bool composable(char32_t ch) {
  // The first plane's answers, found once: a line in most scripts asks for
  // each of its characters.
  static const auto* const kFirstPlane = [] {
    auto* table = new std::bitset<0x10000>;
    for (char32_t c = 0x300; c < 0x10000; ++c) table->set(c, composableOf(c));
    return table;
  }();
  return ch < 0x10000 ? (*kFirstPlane)[ch] : composableOf(ch);
}

}  // namespace

void composeText(std::string& text) {
  bool changes = false;
  for (size_t pos = 0; pos < text.size() && !changes;) {
    const auto byte = static_cast<unsigned char>(text[pos]);
    if (byte < 0xCC) {
      // ASCII, continuation bytes and characters below U+0300.
      ++pos;
      continue;
    }
    changes = composable(nextUtf8Character(text, pos));
  }
  if (!changes) return;
  utf8proc_uint8_t* out = nullptr;
  const utf8proc_ssize_t size = utf8proc_map(
      reinterpret_cast<const utf8proc_uint8_t*>(text.data()), static_cast<utf8proc_ssize_t>(text.size()),
      &out, static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE));
  if (size < 0) return;
  const std::unique_ptr<utf8proc_uint8_t, decltype(&std::free)> owned(out, &std::free);
  text.assign(reinterpret_cast<const char*>(out), static_cast<size_t>(size));
}

std::string composedText(std::string_view text) {
  std::string composed(text);
  composeText(composed);
  return composed;
}

}  // namespace tf
