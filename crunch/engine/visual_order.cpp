/*
 * Spots text that needs right-to-left treatment with a quick byte scan, and rewrites such text in
 * display order with a full FriBidi pass. The pass decodes UTF-8 into code points, finds their
 * types, brackets and embedding levels, joins and shapes Arabic letters, and only then reorders
 * the line and encodes it again. Each stage reads what the one before it left in the lists, so
 * their order is fixed.
 */
#include "crunch/engine/visual_order.h"

#include <fribidi.h>

#include <vector>

#include "core/unicode_text.h"
#include "platform/cp437.h"

namespace tf {

bool hasRightToLeft(std::string_view text) {
  for (size_t pos = 0; pos < text.size();) {
    // Lead bytes below D6 start characters below U+0580, where no script
    // runs right to left; continuation bytes are passed over with them.
    if (static_cast<unsigned char>(text[pos]) < 0xD6) {
      ++pos;
      continue;
    }
    // The decoder moves pos past the character it reads; nothing else advances the loop here.
    const char32_t ch = nextUtf8Character(text, pos);
    if (FRIBIDI_IS_RTL(fribidi_get_bidi_type(static_cast<FriBidiChar>(ch)))) return true;
  }
  return false;
}

std::string visualOrder(std::string_view text) {
  // The lists the library works on, kept from piece to piece.
  struct Lists {
    std::vector<FriBidiChar> chars;
    std::vector<FriBidiCharType> types;
    std::vector<FriBidiBracketType> brackets;
    std::vector<FriBidiLevel> levels;
    std::vector<FriBidiArabicProp> joining;
  };
  // One set per thread: clear and resize keep the capacity, so later calls seldom allocate, and
  // threads never share a buffer.
  thread_local Lists lists;
  std::vector<FriBidiChar>& chars = lists.chars;
  chars.clear();
  for (size_t pos = 0; pos < text.size();)
    chars.push_back(static_cast<FriBidiChar>(nextUtf8Character(text, pos)));
  const auto length = static_cast<FriBidiStrIndex>(chars.size());
  lists.types.resize(chars.size());
  lists.brackets.resize(chars.size());
  lists.levels.resize(chars.size());
  lists.joining.resize(chars.size());
  fribidi_get_bidi_types(chars.data(), length, lists.types.data());
  fribidi_get_bracket_types(chars.data(), length, lists.types.data(), lists.brackets.data());
  FriBidiParType direction = FRIBIDI_PAR_ON;
  if (fribidi_get_par_embedding_levels_ex(lists.types.data(), lists.brackets.data(), length, &direction,
                                          lists.levels.data()) == 0)
    return std::string(text);
  // Joining looks at neighbours in reading order, so it and the shaping come before the
  // reordering.
  fribidi_get_joining_types(chars.data(), length, lists.joining.data());
  fribidi_join_arabic(lists.types.data(), length, lists.levels.data(), lists.joining.data());
  const FriBidiFlags flags = FRIBIDI_FLAGS_DEFAULT | FRIBIDI_FLAGS_ARABIC;
  fribidi_shape(flags, lists.levels.data(), length, lists.joining.data(), chars.data());
  if (fribidi_reorder_line(flags, lists.types.data(), length, 0, direction, lists.levels.data(), chars.data(),
                           nullptr) == 0)
    return std::string(text);
  const FriBidiStrIndex kept = fribidi_remove_bidi_marks(chars.data(), length, nullptr, nullptr, nullptr);
  if (kept < 0) return std::string(text);
  std::string visual;
  // An Arabic letter of two UTF-8 bytes becomes a presentation form of three, so 20 bytes can grow
  // to 30.
  visual.reserve(text.size() + text.size() / 2);
  for (FriBidiStrIndex i = 0; i < kept; ++i) platform::appendUtf8(visual, static_cast<char32_t>(chars[i]));
  return visual;
}

}  // namespace tf
