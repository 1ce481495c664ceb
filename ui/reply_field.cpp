/*
 * Edits one line of typed text and scrolls it in its field. A key changes the text or the cursor,
 * and follow then brings the offset back into range; shownLength relies on that, as its unsigned
 * subtraction needs an offset no greater than the text's length.
 */
#include "ui/reply_field.h"

#include <algorithm>

#include "ui/key_queue.h"

namespace tf {

ReplyField::ReplyField(size_t width, size_t maxLength)
    : width_(std::max<size_t>(width, 1)), maxLength_(maxLength) {}

bool ReplyField::apply(const std::string& key) {
  if (key.size() == 2 && key[0] == '\0') {
    switch (static_cast<uint8_t>(key[1])) {
      case key::kLeft:
        if (cursor_ > 0) --cursor_;
        break;
      case key::kRight:
        if (cursor_ < text_.size()) ++cursor_;
        break;
      case key::kHome: cursor_ = 0; break;
      case key::kEnd: cursor_ = text_.size(); break;
      case key::kDelete:
        if (cursor_ < text_.size()) text_.erase(cursor_, 1);
        break;
      default: break;
    }
    follow();
    return false;
  }
  // An empty key, or a longer one that is not an extended key, is ignored.
  if (key.size() != 1) return false;
  // Unsigned, so that bytes from 128 up pass the test for 32 and above and can be typed.
  const uint8_t ch = static_cast<uint8_t>(key[0]);
  if (ch == key::kEnter) return true;
  if (ch == key::kBackspace) {
    if (cursor_ > 0) text_.erase(--cursor_, 1);
  } else if (ch == key::kEscape) {
    text_.clear();
    cursor_ = 0;
  } else if (ch >= 32 && text_.size() < maxLength_) {
    text_.insert(cursor_++, 1, static_cast<char>(ch));
  }
  follow();
  return false;
}

void ReplyField::toEnd() {
  cursor_ = text_.size();
  follow();
}

size_t ReplyField::shownLength() const { return std::min(width_, text_.size() - offset_); }

void ReplyField::follow() {
  // The cursor's cell is the last one of the field at most; after a
  // deletion the field shows as much of the reply as fits.
  if (cursor_ < offset_) offset_ = cursor_;
  if (cursor_ >= offset_ + width_) offset_ = cursor_ - width_ + 1;
  // Leaves room for the cursor after the last character: 8 characters in 5 cells allow an offset
  // of 4, and 5 characters only 1.
  const size_t furthest = text_.size() + 1 > width_ ? text_.size() + 1 - width_ : 0;
  offset_ = std::min(offset_, furthest);
}

}  // namespace tf
