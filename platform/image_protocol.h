// Which way of drawing images (terminal_image.h) a terminal has: what
// TFGRAPHICS forces, what a terminal multiplexer allows, and what the
// terminal answers when asked.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/terminal_image.h"

namespace tf::platform {

// The questions asked: kitty's graphics query (a 1 x 1 image that is never
// kept), then the primary device attributes, which every terminal answers,
// and after the query's answer where it gives one: so the attributes end
// the wait, and a terminal that ignores the query costs no time.
inline constexpr std::string_view kGraphicsQuery = "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\\x1b[c";

// What the terminal answered.
struct GraphicsReplies {
  bool kittyGraphics = false;  // the graphics query answered OK
  bool attributes = false;     // the device attributes came
  bool sixel = false;          // and list 4, sixel graphics
};

// Takes the answers out of what the terminal sends, in pieces of any size;
// what is not an answer (keys typed meanwhile) is handed back for the key
// decoder, in order.
class ReplyScanner {
 public:
  std::string feed(std::string_view bytes);
  // The end of the wait: what is held back as the start of an answer that
  // never came whole.
  std::string flush();
  const GraphicsReplies& replies() const { return replies_; }
  bool done() const { return replies_.attributes; }

 private:
  GraphicsReplies replies_;
  std::string pending_;
};

// What decides without asking.  tfgraphics is TFGRAPHICS's value; inside
// tmux or GNU screen (TMUX or STY set, or TERM screen... or tmux...), which
// drop image sequences, only characters show.
struct ImageSetting {
  std::string tfgraphics;
  std::string term;
  bool insideMultiplexer = false;  // TMUX or STY
  bool brailleShown = true;        // the locale shows braille patterns one column wide
};

// The protocol when nothing needs asking; nothing when the terminal must be
// asked.
std::optional<ImageProtocol> imageProtocolWithoutAsking(const ImageSetting& setting);
// The protocol from the terminal's answers (nothing: it gave none in time).
ImageProtocol imageProtocolFromReplies(const ImageSetting& setting, const GraphicsReplies& replies);

}  // namespace tf::platform
