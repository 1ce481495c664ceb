// Inside the virtual printer: the laser printer's soft-font memory.  Fonts
// come as download blocks, a font header (ESC ")s" n "W") and character data
// (ESC "(s" n "W"), each for the font and character code the stream named
// before (ESC "*c" n "D", ESC "*c" n "E"); font control (ESC "*c" n "F")
// deletes fonts or characters and makes fonts temporary or permanent.  A
// header may name the character of each code in a comment after its
// descriptor (parseFontCharacters), which the output's text then uses.
//
// Only bitmap fonts are drawn; a header or character that lies about its
// lengths, or a character whose bitmap lies more than an inch from its
// reference point or that moves the next one backwards or by more than two
// inches, is told once per font and left out (a header's cell or pitch of
// more than two inches falls back to the printer's own).  Memory is capped:
// fonts in number, each character's bitmap and all fonts together in bytes.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "virtual_printer/soft_font.h"

namespace tf {

// The printer's own font in dots: 10 characters per inch, 12 points high.
// A font header without a usable pitch or cell size falls back to it.
constexpr double kPclDefaultHmi = 30;
constexpr double kPclDefaultEm = 50;

// The characters a font header's comment names, the segment that follows
// its descriptor: "Unicode:", then for each code from 33 to 255 in order a
// blank and the code's character as 4 to 6 hexadecimal digits, or a blank
// and "-" for a code it leaves unnamed, and nothing after.  Nothing for a
// segment of any other form, or one that names a code as something that is
// not a printable character (a control character, a surrogate, a
// noncharacter, beyond U+10FFFF): a comment is only believed whole.
std::shared_ptr<const FontCharacters> parseFontCharacters(std::string_view segment);

class PclSoftFonts {
 public:
  // A downloaded font as the printer keeps it.
  struct Slot {
    std::shared_ptr<SoftFont> font;
    bool handedOut = false;  // text has used this version: copy before changing it
    bool bitmap = true;
    bool permanent = false;
    size_t bytes = 0;
  };

  // Receives what is wrong with a font: its identifier and the whole message.
  using Report = std::function<void(int id, const std::string& message)>;

  explicit PclSoftFonts(Report report) : report_(std::move(report)) {}
  void setReport(Report report) { report_ = std::move(report); }

  // A font header block for font id; it replaces a font of that id.
  void defineFont(int id, const std::string& header);
  // A character data block for code of font id, or the continuation of the
  // character before.
  void defineCharacter(int id, int code, const std::string& data);
  // A character whose data did not all come: the rest stays blank.
  void endPendingCharacter();
  // Font control operation on font id (and its character code).
  void control(int operation, int id, int code);
  // A printer reset: the temporary fonts are deleted.
  void reset();
  // The font of id; nothing when it was never downloaded or is deleted.
  Slot* find(int id);
  // Every font counts as handed out: a copy of these fonts (a printer's
  // checkpoint) shares them, and a change makes a new font first.
  void shareFonts() {
    for (auto& [id, slot] : fonts_) slot.handedOut = true;
    found_ = nullptr;  // a copy finds its own slots, never these
  }

 private:
  void malformed(int id, const std::string& what);
  size_t totalFontBytes() const;
  SoftFont& writableFont(Slot& slot);
  SoftGlyph& writableGlyph(Slot& slot, int code);
  void removeFont(int id);
  void removeTemporaryFonts();

  Report report_;
  std::map<int, Slot> fonts_;
  Slot* found_ = nullptr;  // the font find gave last, of identifier foundId_
  int foundId_ = 0;
  int pendingFont_ = -1;  // a character still waiting for continuation data
  int pendingCode_ = -1;
  size_t pendingFilled_ = 0;
};

}  // namespace tf
