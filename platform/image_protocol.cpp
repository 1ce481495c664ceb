/*
 * Sorts a terminal's input into answers and keys, and picks the drawing protocol. A setting that
 * decides by itself is settled first; otherwise the answers that ReplyScanner collects over
 * successive feeds decide, with characters as the fallback. The scanner holds back an unfinished
 * answer between calls, so flush must follow the last feed or those bytes never reach the key
 * decoder.
 */
#include "platform/image_protocol.h"

#include <cctype>

namespace tf::platform {
namespace {

constexpr char kEsc = 0x1b;
// The longest answer taken as one; anything longer is not an answer and is
// handed on as it came.
constexpr size_t kMaxReply = 256;

// The cast matters: toupper is undefined for a negative char other than EOF, which a byte above
// 127 can be.
std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// BLOCKS wins even where braille would show; NO merely rules out images and still gives braille if
// the locale has it.
ImageProtocol characters(const ImageSetting& setting) {
  return setting.brailleShown && upper(setting.tfgraphics) != "BLOCKS" ? ImageProtocol::braille
                                                                       : ImageProtocol::blocks;
}

}  // namespace

std::string ReplyScanner::feed(std::string_view bytes) {
  std::string other;
  pending_.append(bytes);
  size_t at = 0;
  while (at < pending_.size()) {
    if (pending_[at] != kEsc) {
      other += pending_[at++];
      continue;
    }
    const std::string_view rest = std::string_view(pending_).substr(at);
    // A lone ESC may be a key or the start of an answer, so it waits for the next byte or for
    // flush.
    if (rest.size() < 2) break;  // more to come
    size_t length = 0;           // of the answer at the start of rest; 0: none there
    bool incomplete = false;
    if (rest[1] == '_') {
      // An application program command: ESC _ ... ESC backslash.
      const size_t end = rest.find("\x1b\\", 2);
      if (end == std::string_view::npos) {
        // Held while still short enough to be an answer; at 256 bytes without an end, length stays
        // 0 and its ESC is handed on.
        incomplete = rest.size() < kMaxReply;
      } else if (end + 2 <= kMaxReply) {
        length = end + 2;
        const std::string_view body = rest.substr(2, end - 2);
        // A refusal such as "Gi=31;EINVAL:bad" is taken out of the input too, but sets nothing.
        if (body.size() > 1 && body[0] == 'G' && body.find("i=31") != std::string_view::npos &&
            body.substr(body.find(';') + 1) == "OK")
          replies_.kittyGraphics = true;
      }
    } else if (rest[1] == '[' && (rest.size() < 3 || rest[2] == '?')) {
      // ESC [ ? digits and semicolons, then c: the device attributes.
      size_t i = 3;
      while (i < rest.size() && i < kMaxReply && ((rest[i] >= '0' && rest[i] <= '9') || rest[i] == ';')) ++i;
      // Digits that run to the end of what has come may go on in the next piece, so they wait. An
      // arrow key's ESC [ A never gets here, its third byte not being '?'.
      if (rest.size() < 3 || (i == rest.size() && i < kMaxReply)) {
        incomplete = true;
      } else if (rest[i] == 'c') {
        length = i + 1;
        replies_.attributes = true;
        const std::string_view list = rest.substr(3, i - 3);
        // Whole items are compared, so 40 or 44 is not taken for 4. The last item has no
        // semicolon: to becomes the list's size, and from then passes it, ending the loop.
        for (size_t from = 0; from <= list.size();) {
          size_t to = list.find(';', from);
          if (to == std::string_view::npos) to = list.size();
          if (list.substr(from, to - from) == "4") replies_.sixel = true;
          from = to + 1;
        }
      }
    }
    if (incomplete) break;
    if (length == 0) {
      other += pending_[at++];  // a key's ESC: the decoder takes it from here
      continue;
    }
    at += length;
  }
  // What stays is empty or begins with the ESC of an unfinished answer, which the next feed looks
  // at again from its start.
  pending_.erase(0, at);
  return other;
}

std::string ReplyScanner::flush() {
  std::string held;
  // The swap leaves pending_ empty, so the held bytes are handed over once; the replies stay.
  held.swap(pending_);
  return held;
}

std::optional<ImageProtocol> imageProtocolWithoutAsking(const ImageSetting& setting) {
  // Looked at before the multiplexer, so a forced KITTY or SIXEL holds even inside tmux. An
  // unknown value counts as none.
  const std::string forced = upper(setting.tfgraphics);
  if (forced == "KITTY") return ImageProtocol::kitty;
  if (forced == "SIXEL") return ImageProtocol::sixel;
  if (forced == "BLOCKS" || forced == "NO") return characters(setting);
  const std::string term = setting.term;
  if (setting.insideMultiplexer || term.rfind("screen", 0) == 0 || term.rfind("tmux", 0) == 0)
    return characters(setting);
  return std::nullopt;
}

ImageProtocol imageProtocolFromReplies(const ImageSetting& setting, const GraphicsReplies& replies) {
  // Kitty goes first where a terminal offers both.
  if (replies.kittyGraphics) return ImageProtocol::kitty;
  if (replies.sixel) return ImageProtocol::sixel;
  return characters(setting);
}

}  // namespace tf::platform
