/*
 * Checks the decoder by turning its events into short texts and comparing them with expected ones.
 * Rows of input chunks go through a fresh decoder by way of decode, which feeds them, may let the
 * timeout pass and describes what came out. The same rows are then joined and cut up differently
 * to show that read boundaries do not matter. Tests of state that lasts between calls, such as
 * held bytes, swallowing and mouse buttons, drive a decoder directly, and a last one feeds
 * pseudo-random bytes and checks only the form of the events.
 */
#include "platform/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tf::platform {
namespace {

// An event as a short text, so a table row reads as what the program gets:
// "a", "^M", "Up", "F10", "k:NUL+3", "m1@2,3" (buttons 1 at row0 2, col0 3).
std::string describe(const InputEvent& e) {
  if (e.kind == InputEvent::Kind::Mouse)
    return "m" + std::to_string(e.buttons) + "@" + std::to_string(e.row0) + "," + std::to_string(e.col0);
  // An extended key is NUL and a scan code. The size is checked first, so a lone NUL byte is not
  // taken for one and falls through to the one-byte case.
  if (e.key.size() == 2 && e.key[0] == '\0') {
    int scan = static_cast<unsigned char>(e.key[1]);
    switch (scan) {
      case 72: return "Up";
      case 80: return "Down";
      case 75: return "Left";
      case 77: return "Right";
      case 71: return "Home";
      case 79: return "End";
      case 73: return "PgUp";
      case 81: return "PgDn";
      case 82: return "Ins";
      case 83: return "Del";
      default:
        // Scan codes 59 to 68 are F1 to F10: 68 - 58 gives "F10". F11 and F12 lie outside that run
        // and come out as "NUL+133" and "NUL+134".
        if (scan >= 59 && scan <= 68) return "F" + std::to_string(scan - 58);
        return "NUL+" + std::to_string(scan);
    }
  }
  if (e.key.size() == 1) {
    unsigned char c = static_cast<unsigned char>(e.key[0]);
    // Adding 64 gives the letter of the control key: Enter is 13, 13 + 64 is 'M', so "^M"; Esc is
    // 27 and gives "^[".
    if (c < 32) return "^" + std::string(1, static_cast<char>(c + 64));
    if (c >= 128) return "x" + std::to_string(c);
    return e.key;
  }
  // This text matches no expected value, so a key of a wrong size fails its row and shows the
  // size.
  return "?bad key of " + std::to_string(e.key.size()) + " bytes";
}

// The texts are joined by one blank, and a typed space is itself a blank. "Z 9" therefore reads as
// "Z   9" with three blanks, and an empty list gives "".
std::string describe(const std::vector<InputEvent>& events) {
  std::string out;
  for (const auto& e : events) out += (out.empty() ? "" : " ") + describe(e);
  return out;
}

// Feeds each chunk in turn, then (when the row says so) lets the escape
// timeout pass.
std::string decode(const std::vector<std::string>& chunks, bool timeout) {
  // A new decoder for every call keeps held bytes and mouse buttons of one row from reaching the
  // next.
  KeyDecoder d;
  std::vector<InputEvent> all;
  for (const auto& c : chunks) {
    auto events = d.feed(c);
    all.insert(all.end(), events.begin(), events.end());
  }
  // Without this step an incomplete sequence stays held in the decoder and leaves no trace in the
  // result, which is how a row shows that a lone ESC still waits.
  if (timeout) {
    auto events = d.flushTimeout();
    all.insert(all.end(), events.begin(), events.end());
  }
  return describe(all);
}

// One row of the table: each chunk is one call of feed, as if one read had returned it. The
// timeout passes after the last chunk, not between chunks, unless the row sets timeout to false.
struct Case {
  const char* name;
  std::vector<std::string> chunks;
  const char* expected;
  bool timeout = true;
};

// Mouse reports give the column first, the expected text the row first, both from 0.
// "\x1b[<0;5;3M" is column 5, row 3 with the left button, so "m1@2,4". The X10 form of the same
// click is \x20\x25\x23: 32 - 32 is button 0, 37 - 33 is column 4 and 35 - 33 is row 2.
const std::vector<Case> kCases = {
    // Plain typing and control keys.
    {"printable", {"aZ 9~"}, "a Z   9 ~"},
    {"enter forms", {"\r\n\x1bOM"}, "^M ^M ^M"},
    {"backspace forms", {"\x7f\x08"}, "^H ^H"},
    {"tab and ctrl keys", {"\t\x01\x03\x1a"}, "^I ^A ^C ^Z"},
    {"nul is ctrl-@", {std::string(1, '\0')}, "NUL+3"},
    // UTF-8 to code page 437.
    {"accented letters", {"\xc3\xa9\xc3\x84"}, "x130 x142"},
    {"box drawing char", {"\xe2\x95\x94"}, "x201"},
    {"no code page byte: ignored", {"a€b"}, "a b"},
    {"utf-8 split over reads", {"\xc3", "\xa9"}, "x130"},
    {"stray continuation dropped", {"\xa9x"}, "x"},
    {"broken utf-8 dropped, next kept", {"\xc3q"}, "q"},
    {"utf-8 truncated at the end", {"\xe2\x95"}, ""},
    // Cursor and editing keys.
    {"csi arrows", {"\x1b[A\x1b[B\x1b[C\x1b[D"}, "Up Down Right Left"},
    {"ss3 arrows", {"\x1bOA\x1bOB\x1bOC\x1bOD"}, "Up Down Right Left"},
    {"modified arrows", {"\x1b[1;5A\x1b[1;2D"}, "Up Left"},
    {"home forms", {"\x1b[H\x1bOH\x1b[1~\x1b[7~"}, "Home Home Home Home"},
    {"end forms", {"\x1b[F\x1bOF\x1b[4~\x1b[8~"}, "End End End End"},
    {"page, insert, delete", {"\x1b[5~\x1b[6~\x1b[2~\x1b[3~\x1b[3;5~"}, "PgUp PgDn Ins Del Del"},
    // Function keys.
    {"ss3 F1-F4", {"\x1bOP\x1bOQ\x1bOR\x1bOS"}, "F1 F2 F3 F4"},
    {"csi F1-F5", {"\x1b[11~\x1b[12~\x1b[13~\x1b[14~\x1b[15~"}, "F1 F2 F3 F4 F5"},
    {"csi F6-F10", {"\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~"}, "F6 F7 F8 F9 F10"},
    {"linux console F1-F5", {"\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E"}, "F1 F2 F3 F4 F5"},
    {"F10 split in the middle", {"\x1b[2", "1~"}, "F10"},
    {"F10 one byte a read", {"\x1b", "[", "2", "1", "~"}, "F10"},
    // Esc and Alt.
    {"lone esc after timeout", {"\x1b"}, "^["},
    {"lone esc before timeout waits", {"\x1b"}, "", false},
    {"esc then letter is the letter", {"\x1bx"}, "x"},
    {"esc, later a letter", {"\x1b", "x"}, "x"},
    {"esc esc", {"\x1b\x1b"}, "^[ ^["},
    {"esc before a sequence", {"\x1b\x1b[A"}, "^[ Up"},
    // Garbage and odd sequences are swallowed whole.
    {"unknown csi", {"a\x1b[99~b"}, "a b"},
    {"unknown final", {"\x1b[5ya"}, "a"},
    {"device attributes reply", {"\x1b[?1;2cz"}, "z"},
    {"cursor position reply style", {"\x1b[12;40t."}, "."},
    {"csi broken by a control byte", {"\x1b[1;\rk"}, "^M k"},
    {"csi broken by esc", {"\x1b[1\x1b[B"}, "Down"},
    {"linux form, unknown letter", {"\x1b[[Zq"}, "q"},
    {"unknown ss3", {"\x1bO~w"}, "w"},
    {"truncated csi at the end", {"ab\x1b[1;"}, "a b"},
    {"truncated ss3 at the end", {"\x1bO"}, ""},
    {"over-long sequence", {"\x1b[" + std::string(200, '1') + "~k"}, "k"},
    {"over-long sequence over reads", {"\x1b[" + std::string(100, '1'), std::string(100, ';') + "Ak"}, "k"},
    {"high bytes", {"\xff\xfe\xc0\x80z"}, "z"},
    // SGR mouse: 1-based column;row; M press or motion, m release.
    {"sgr left click", {"\x1b[<0;5;3M\x1b[<0;5;3m"}, "m1@2,4 m0@2,4"},
    {"sgr right click", {"\x1b[<2;1;1M\x1b[<2;1;1m"}, "m2@0,0 m0@0,0"},
    {"sgr drag keeps button", {"\x1b[<0;1;1M\x1b[<32;2;1M\x1b[<0;2;1m"}, "m1@0,0 m1@0,1 m0@0,1"},
    {"sgr motion without buttons", {"\x1b[<35;10;20M"}, "m0@19,9"},
    {"sgr both buttons, release one", {"\x1b[<0;1;1M\x1b[<2;1;1M\x1b[<0;1;1m"}, "m1@0,0 m3@0,0 m2@0,0"},
    {"sgr middle button is no pc button", {"\x1b[<1;4;4M"}, "m0@3,3"},
    {"sgr wheel ignored", {"\x1b[<64;4;4M\x1b[<65;4;4Mx"}, "x"},
    {"sgr with modifiers", {"\x1b[<16;3;3M"}, "m1@2,2"},
    {"sgr beyond the screen clamps", {"\x1b[<0;200;60M"}, "m1@24,79"},
    {"sgr split over reads", {"\x1b[<0;1", "2;7M"}, "m1@6,11"},
    {"sgr malformed", {"\x1b[<0;5Mx\x1b[<0;1;1;1My"}, "x y"},
    // X10 mouse: 32 + button, 33 + column, 33 + row.
    {"x10 click", {"\x1b[M\x20\x25\x23\x1b[M\x23\x25\x23"}, "m1@2,4 m0@2,4"},
    {"x10 right drag", {"\x1b[M\x22\x21\x21\x1b[M\x42\x22\x21\x1b[M\x23\x22\x21"}, "m2@0,0 m2@0,1 m0@0,1"},
    {"x10 wheel ignored", {"\x1b[M\x60\x21\x21k"}, "k"},
    {"x10 split", {"\x1b[M\x20", "\x21\x21"}, "m1@0,0"},
    {"x10 truncated", {"\x1b[M\x20\x21"}, ""},
    {"x10 high column byte", {"\x1b[M\x20\xff\x21"}, "m1@0,79"},
    // Keys and reports mixed in one read.
    {"mixed", {"q\x1b[A\x1b[<0;1;1Mw\xc3\xa9\x1b[21~"}, "q Up m1@0,0 w x130 F10"},
};

TEST(KeyDecoder, Table) {
  for (const auto& c : kCases) EXPECT_EQ(decode(c.chunks, c.timeout), c.expected) << c.name;
}

// The same bytes fed whole, one byte a read, and split in two at every
// place give the same keys: a terminal splits its writes where it likes.
TEST(KeyDecoder, ChunkingNeverChangesTheResult) {
  // Its value is 3, which would be Del but for the length: 2 + 69 + 1 + 1 = 73 bytes, over the
  // limit of 64.
  const std::string del70 = "\x1b[" + std::string(69, '0') + "3~";  // a 70-digit parameter
  // 2 bytes of ESC [, 59 digits and the 3 of ";1A" make exactly kMaxSequence. If that limit
  // changes, this text and the next must change with it.
  const std::string up64 = "\x1b[" + std::string(59, '1') + ";1A";  // 64 bytes: the longest key
  const std::string up65 = "\x1b[" + std::string(60, '1') + ";1A";  // 65 bytes: too long
  const std::string ss3Long = "\x1bO" + std::string(70, '1') + "P";
  struct Case {
    const char* name;
    std::string bytes;
    const char* expected;
  } cases[] = {
      {"a 70-digit Del is no key", del70 + "k", "k"},
      {"the longest sequence is a key", up64 + "k", "Up k"},
      {"one byte more is none", up65 + "k", "k"},
      {"an over-long SS3 is none", ss3Long + "k", "k"},
      {"over-long, broken by a control byte", "\x1b[" + std::string(80, '2') + "\rk", "^M k"},
      {"over-long, a parameter after an intermediate", "\x1b[" + std::string(80, '2') + " 5A", "5 A"},
      {"over-long SS3, broken by an intermediate", "\x1bO" + std::string(80, '2') + " A", "  A"},
      {"over-long, then a key", "\x1b[" + std::string(100, '9') + "~\x1b[A", "Up"},
      {"over-long mouse report", "\x1b[<" + std::string(70, '0') + ";1;1M", ""},
  };
  // Collects the byte strings of both tables for the splitting below. The cases above are also
  // checked against their expected text; the joined rows of kCases are only compared with their
  // own decoding in one piece.
  std::vector<std::pair<std::string, std::string>> all;
  for (const auto& c : cases) {
    all.emplace_back(c.name, c.bytes);
    EXPECT_EQ(decode({c.bytes}, true), c.expected) << c.name;
  }
  for (const auto& c : kCases) {
    std::string joined;
    for (const auto& chunk : c.chunks) joined += chunk;
    // Every decoding below lets the timeout pass, so a row that must not have it is left out.
    if (c.timeout) all.emplace_back(c.name, joined);
  }
  for (const auto& [name, bytes] : all) {
    SCOPED_TRACE(name);
    const std::string whole = decode({bytes}, true);
    std::vector<std::string> single;
    // Built with a count, so a NUL byte becomes a chunk of one byte and not an empty one.
    for (char b : bytes) single.emplace_back(1, b);
    EXPECT_EQ(decode(single, true), whole) << "one byte a read";
    // Starts at 1 and stops before the end, so both parts hold at least one byte; a one-byte input
    // has no split to try.
    for (size_t at = 1; at < bytes.size(); ++at)
      ASSERT_EQ(decode({bytes.substr(0, at), bytes.substr(at)}, true), whole) << "split at " << at;
  }
}

TEST(KeyDecoder, AnOverLongSequenceThatNeverEndsIsOverAtTheTimeout) {
  // Digits typed after it are keys, not more of its parameters.
  KeyDecoder d;
  // These 82 bytes pass the limit without a final byte, so the decoder drops them and goes on
  // swallowing. Nothing is held any more, and waiting() is true only because of that swallowing.
  EXPECT_EQ(describe(d.feed("\x1b[" + std::string(80, '1'))), "");
  EXPECT_TRUE(d.waiting());
  EXPECT_EQ(describe(d.flushTimeout()), "");
  EXPECT_FALSE(d.waiting());
  EXPECT_EQ(describe(d.feed("12\r")), "1 2 ^M");
}

TEST(KeyDecoder, WaitingTellsAPartialSequence) {
  KeyDecoder d;
  EXPECT_FALSE(d.waiting());
  d.feed("\x1b");
  EXPECT_TRUE(d.waiting());
  d.feed("[");
  EXPECT_TRUE(d.waiting());
  d.feed("A");
  EXPECT_FALSE(d.waiting());
  d.feed("\xe2");
  EXPECT_TRUE(d.waiting());
  // Drops the held \xe2. The \x95 and \x94 fed next are then stray continuation bytes and give no
  // key; joined to the \xe2 they would have made the box drawing character, x201 in the table.
  d.flushTimeout();
  EXPECT_FALSE(d.waiting());
  // What follows the dropped partial is decoded afresh.
  EXPECT_EQ(describe(d.feed("\x95\x94k")), "k");
}

TEST(KeyDecoder, TimeoutDropsAPartialSequenceSoTheNextKeyIsClean) {
  KeyDecoder d;
  d.feed("\x1b[1;");
  EXPECT_EQ(describe(d.flushTimeout()), "");
  // Were "\x1b[1;" still held, this "A" would complete it and come out as Up.
  EXPECT_EQ(describe(d.feed("A")), "A");
}

TEST(KeyDecoder, HeldButtonsSurviveAcrossFeeds) {
  KeyDecoder d;
  d.feed("\x1b[<2;3;3M");
  EXPECT_EQ(d.buttons(), 2);
  // Button code 34 is 32 for motion plus 2 for the right button, so the button stays held while
  // the pointer moves to column 4, which is 3 from 0.
  EXPECT_EQ(describe(d.feed("\x1b[<34;4;3M")), "m2@2,3");
  EXPECT_EQ(describe(d.feed("\x1b[<2;4;3m")), "m0@2,3");
  EXPECT_EQ(d.buttons(), 0);
}

TEST(KeyDecoder, RandomBytesNeverCrashOrGiveBadKeys) {
  // Every key must be one byte or NUL + scan code, whatever arrives.
  uint32_t seed = 12345;
  // One decoder serves all rounds, so a sequence begun in one chunk can go on in the next and
  // buttons stay held between them.
  KeyDecoder d;
  for (int round = 0; round < 2000; ++round) {
    std::string chunk;
    // 0 to 8 bytes, so empty chunks are fed as well.
    int length = static_cast<int>(seed % 9);
    for (int i = 0; i < length; ++i) {
      // The seed is fixed and unsigned arithmetic wraps, so every run feeds the same bytes and a
      // failure can be repeated.
      seed = seed * 1103515245 + 12345;
      // Mostly bytes that matter to the decoder, so sequences really form.
      const char interesting[] = "\x1b[O<;0123M~méAx";
      // About two bytes in three come from the list; the - 1 leaves out its closing NUL. Single
      // bytes are picked, so the two bytes of é can also arrive apart, as broken UTF-8.
      chunk += (seed >> 16) % 3 ? interesting[(seed >> 8) % (sizeof interesting - 1)]
                                : static_cast<char>(seed >> 24);
    }
    seed = seed * 1103515245 + 12345;
    auto events = d.feed(chunk);
    // Now and then the timeout strikes, at whatever point the sequence has reached.
    if (seed % 7 == 0) {
      auto more = d.flushTimeout();
      events.insert(events.end(), more.begin(), more.end());
    }
    for (const auto& e : events) {
      if (e.kind == InputEvent::Kind::Key) {
        ASSERT_TRUE(e.key.size() == 1 || (e.key.size() == 2 && e.key[0] == '\0')) << describe(e);
      } else {
        // Reports may name any cell, so this holds only because the decoder clamps them to the
        // screen. The buttons are two bits, left and right, hence 0 to 3.
        ASSERT_TRUE(e.row0 >= 0 && e.row0 < kScreenRows && e.col0 >= 0 && e.col0 < kScreenCols);
        ASSERT_TRUE(e.buttons >= 0 && e.buttons <= 3);
      }
    }
  }
}

}  // namespace
}  // namespace tf::platform
