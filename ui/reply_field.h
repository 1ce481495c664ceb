// The reply of a prompt as it is typed: its text, the place of the cursor in
// it, and which part of it a field of a given width on the screen shows.  A
// reply longer than its field scrolls inside it, so the cursor always stands
// on one of the field's cells.
#pragma once

#include <cstddef>
#include <string>

namespace tf {

class ReplyField {
 public:
  // width: the field's cells, at least 1; maxLength: the longest reply.
  ReplyField(size_t width, size_t maxLength);

  // Applies one key as readKey gives it: a character is put in at the
  // cursor; Backspace and Delete take out the character before or at it;
  // Left, Right, Home and End move it; Esc clears the reply.  Other keys do
  // nothing.  True for Enter, which ends the reply.
  bool apply(const std::string& key);
  // The cursor goes after the reply's last character.
  void toEnd();

  const std::string& text() const { return text_; }
  size_t cursor() const { return cursor_; }
  // The field shows the reply from this character on.
  size_t offset() const { return offset_; }
  // How many of the field's cells show characters of the reply.
  size_t shownLength() const;
  size_t width() const { return width_; }

 private:
  // Scrolls the reply in its field so the cursor's cell is one of it.
  void follow();

  size_t width_;
  size_t maxLength_;
  std::string text_;
  size_t cursor_ = 0;
  size_t offset_ = 0;
};

}  // namespace tf
