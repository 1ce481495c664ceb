/*
 * Runs tables of cases through the scanner and the two functions that choose a protocol. For the
 * scanner, a case gives the bytes sent, the answers to be found and the keys to be left over, and
 * it must come out the same however the bytes are cut up. For the choice, a case gives the
 * settings and the protocol expected, or nothing where the terminal has to be asked.
 */
#include "platform/image_protocol.h"

#include <gtest/gtest.h>

namespace tf::platform {
namespace {

// The answers of real terminals to kGraphicsQuery, and keys typed around
// them, fed whole and a byte at a time.
TEST(ReplyScanner, TakesTheAnswersOutAndHandsOnEverythingElse) {
  // keys is what feed and flush hand back together, in the order sent; done follows the device
  // attributes alone, whatever the graphics query gave.
  struct Case {
    const char* name;
    std::string sent;
    GraphicsReplies replies;
    std::string keys;
    bool done;
  };
  // The three flags are kittyGraphics, attributes and sixel, in that order. Cases with done false
  // send no device attributes, so a caller would still be waiting after them.
  const Case cases[] = {
      {"kitty", "\x1b_Gi=31;OK\x1b\\\x1b[?62;c", {true, true, false}, "", true},
      {"xterm as a VT340", "\x1b[?63;1;2;4;6;9;15;16;22;28c", {false, true, true}, "", true},
      {"mlterm", "\x1b[?63;1;2;3;4;6;7;15;18;22;29c", {false, true, true}, "", true},
      {"plain xterm, no 4", "\x1b[?63;1;2;6;9;15;16;22;28c", {false, true, false}, "", true},
      {"tmux", "\x1b[?1;2c", {false, true, false}, "", true},
      {"a 40 is not a 4", "\x1b[?62;40;44c", {false, true, false}, "", true},
      {"kitty refusing the image", "\x1b_Gi=31;EINVAL:bad\x1b\\\x1b[?62;c", {false, true, false}, "", true},
      {"keys before and after", "ab\x1b[A\x1b[?62;4cq\x1b", {false, true, true}, "ab\x1b[Aq\x1b", true},
      {"nothing yet", "x", {}, "x", false},
      {"an Esc key alone is held until the end", "\x1b", {}, "\x1b", false},
      {"an unknown report passes", "\x1b[?25;1y", {}, "\x1b[?25;1y", false},
  };
  for (const Case& c : cases) {
    // A byte at a time, each answer is cut at every place it can be, so the scanner has to hold
    // its start over many calls. The keys must still match those of the single feed.
    for (const bool byteByByte : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (byteByByte ? ", a byte at a time" : ""));
      // Made anew for each pass, since answers once found stay set and would hide a miss in the
      // second.
      ReplyScanner scanner;
      std::string keys;
      if (byteByByte) {
        for (const char b : c.sent) keys += scanner.feed(std::string(1, b));
      } else {
        keys = scanner.feed(c.sent);
      }
      // Needed before comparing: an ESC at the very end, as in "an Esc key alone", is still held
      // back by feed and comes out only here.
      keys += scanner.flush();
      EXPECT_EQ(keys, c.keys);
      EXPECT_EQ(scanner.replies().kittyGraphics, c.replies.kittyGraphics);
      EXPECT_EQ(scanner.replies().attributes, c.replies.attributes);
      EXPECT_EQ(scanner.replies().sixel, c.replies.sixel);
      EXPECT_EQ(scanner.done(), c.done);
    }
  }
}

TEST(ImageProtocol, ForcedByTfgraphicsCharactersInAMultiplexerElseAsAnswered) {
  struct Case {
    ImageSetting setting;
    std::optional<ImageProtocol> withoutAsking;
  };
  // A setting lists TFGRAPHICS, TERM, whether TMUX or STY is set, and whether braille shows. The
  // first two cases force an image protocol inside a multiplexer; "Blocks" and "kitty" show that
  // case doesn't matter. The screen and tmux names are recognised by their beginning, with the
  // multiplexer flag false.
  const Case cases[] = {
      {{"kitty", "xterm", true, true}, ImageProtocol::kitty},
      {{"SIXEL", "tmux-256color", false, true}, ImageProtocol::sixel},
      {{"Blocks", "xterm", false, true}, ImageProtocol::blocks},
      {{"NO", "xterm", false, true}, ImageProtocol::braille},
      {{"", "xterm-256color", true, true}, ImageProtocol::braille},
      {{"", "screen.xterm-256color", false, true}, ImageProtocol::braille},
      {{"", "tmux-256color", false, false}, ImageProtocol::blocks},
      {{"", "xterm-256color", false, true}, std::nullopt},
      {{"something else", "xterm", false, true}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting.tfgraphics + " " + c.setting.term);
    EXPECT_EQ(imageProtocolWithoutAsking(c.setting), c.withoutAsking);
  }
  // Settings that leave the choice to the answers, as the xterm cases ending in nullopt show. The
  // calls below take answers away one by one: kitty before sixel, sixel before characters.
  const ImageSetting asked{"", "xterm", false, true};
  EXPECT_EQ(imageProtocolFromReplies(asked, {true, true, true}), ImageProtocol::kitty);
  EXPECT_EQ(imageProtocolFromReplies(asked, {false, true, true}), ImageProtocol::sixel);
  EXPECT_EQ(imageProtocolFromReplies(asked, {false, true, false}), ImageProtocol::braille);
  EXPECT_EQ(imageProtocolFromReplies(asked, {}), ImageProtocol::braille);  // no answer at all
  // With no answer and no braille in the locale, blocks are what is left.
  EXPECT_EQ(imageProtocolFromReplies({"", "xterm", false, false}, {}), ImageProtocol::blocks);
}

}  // namespace
}  // namespace tf::platform
