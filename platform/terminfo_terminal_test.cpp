#include "platform/terminfo_terminal.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "platform/cp437.h"

#include <term.h>

namespace tf::platform {
namespace {

// The strings of xterm-256color, written out so these tests need no
// terminfo database.
TerminalCaps xtermCaps() {
  TerminalCaps caps;
  caps.clear = "\x1b[H\x1b[2J";
  caps.cup = "\x1b[%i%p1%d;%p2%dH";
  caps.sgr0 = "\x1b[m";
  caps.setaf = "\x1b[%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e38;5;%p1%d%;m";
  caps.setab = "\x1b[%?%p1%{8}%<%t4%p1%d%e%p1%{16}%<%t10%p1%{8}%-%d%e48;5;%p1%d%;m";
  caps.bold = "\x1b[1m";
  caps.blink = "\x1b[5m";
  caps.reverse = "\x1b[7m";
  caps.civis = "\x1b[?25l";
  caps.cnorm = "\x1b[?25h";
  caps.colors = 256;
  return caps;
}

TEST(AttributeSgr, MapsDosColoursToTheTerminal) {
  TerminalCaps eight = xtermCaps();
  eight.colors = 8;
  TerminalCaps mono = xtermCaps();
  mono.colors = 0;
  mono.setaf = mono.setab = "";
  TerminalCaps noBlink = xtermCaps();
  noBlink.blink = "";
  struct Case {
    const char* name;
    const TerminalCaps& caps;
    uint8_t attr;
    std::string expected;
  } cases[] = {
      {"white on black", xtermCaps(), 0x07, "\x1b[m\x1b[37m\x1b[40m"},
      {"DOS blue is ANSI 4, red is 1", xtermCaps(), 0x41, "\x1b[m\x1b[34m\x1b[41m"},
      {"DOS cyan is ANSI 6, brown is 3", xtermCaps(), 0x63, "\x1b[m\x1b[36m\x1b[43m"},
      {"yellow on blue", xtermCaps(), 0x1e, "\x1b[m\x1b[93m\x1b[44m"},
      {"dark grey", xtermCaps(), 0x08, "\x1b[m\x1b[90m\x1b[40m"},
      {"bright white on magenta", xtermCaps(), 0x5f, "\x1b[m\x1b[97m\x1b[45m"},
      {"blinking light red", xtermCaps(), 0x8c, "\x1b[m\x1b[91m\x1b[40m\x1b[5m"},
      {"8 colours: bright is bold", eight, 0x0e, "\x1b[m\x1b[1m\x1b[33m\x1b[40m"},
      {"8 colours: plain", eight, 0x17, "\x1b[m\x1b[37m\x1b[44m"},
      {"mono: coloured background is reverse", mono, 0x70, "\x1b[m\x1b[7m"},
      {"mono: bright is bold", mono, 0x0f, "\x1b[m\x1b[1m"},
      {"mono: plain", mono, 0x07, "\x1b[m"},
      {"no blink capability", noBlink, 0x87, "\x1b[m\x1b[37m\x1b[40m"},
  };
  for (const auto& c : cases) EXPECT_EQ(attributeSgr(c.caps, c.attr), c.expected) << c.name;
}

// A small terminal that understands what the renderer sends with xtermCaps:
// cursor addressing, clear, SGR colours and UTF-8 text.
class TerminalModel {
 public:
  struct Glyph {
    char32_t ch = U'~';  // never drawn: shows a cell nobody wrote
    int fg = 7, bg = 0;
    bool blink = false;
    bool operator==(const Glyph&) const = default;
  };
  TerminalModel(int rows, int cols) : rows_(rows), cols_(cols), cells_(static_cast<size_t>(rows * cols)) {}

  void feed(std::string_view bytes) {
    size_t i = 0;
    while (i < bytes.size()) {
      if (bytes[i] == '\x1b') {
        ASSERT_LT(i + 1, bytes.size());
        if (bytes[i + 1] == '(') {  // the character set designation of xterm's sgr0
          i += 3;
          continue;
        }
        ASSERT_EQ(bytes[i + 1], '[');
        size_t j = i + 2;
        while (j < bytes.size() && !(bytes[j] >= 0x40 && bytes[j] <= 0x7e)) ++j;
        ASSERT_LT(j, bytes.size());
        control(bytes.substr(i + 2, j - i - 2), bytes[j]);
        i = j + 1;
        continue;
      }
      size_t pos = i;
      auto ch = decodeUtf8(bytes, pos);
      ASSERT_TRUE(ch.has_value()) << "bad UTF-8 at " << i;
      i = pos;
      ASSERT_TRUE(row_ < rows_ && col_ < cols_) << "text written outside the terminal";
      cells_[static_cast<size_t>(row_ * cols_ + col_)] = {*ch, fg_, bg_, blink_};
      if (col_ < cols_ - 1) ++col_;
      ++printed;
    }
  }
  Glyph at(int row0, int col0) const { return cells_[static_cast<size_t>(row0 * cols_ + col0)]; }
  int printed = 0;
  bool cursorVisible = true;
  int cursorRow() const { return row_; }
  int cursorCol() const { return col_; }

 private:
  void control(std::string_view params, char final) {
    std::vector<int> n{0};
    for (char c : params) {
      if (c == ';')
        n.push_back(0);
      else if (c >= '0' && c <= '9')
        n.back() = n.back() * 10 + (c - '0');
    }
    if (final == 'H') {
      row_ = std::max(n[0], 1) - 1;
      col_ = n.size() > 1 ? std::max(n[1], 1) - 1 : 0;
    } else if (final == 'J') {
      for (auto& g : cells_) g = {U' ', 7, 0, false};
    } else if (final == 'm') {
      for (int p : n) {
        if (p == 0) fg_ = 7, bg_ = 0, blink_ = false;
        else if (p == 5) blink_ = true;
        else if (p >= 30 && p <= 37) fg_ = p - 30;
        else if (p >= 90 && p <= 97) fg_ = p - 90 + 8;
        else if (p >= 40 && p <= 47) bg_ = p - 40;
        else ADD_FAILURE() << "unexpected SGR " << p;
      }
    } else if (params == "?25" && (final == 'h' || final == 'l')) {
      cursorVisible = final == 'h';
    } else if (params == "?12" && (final == 'h' || final == 'l')) {
      // cursor blinking, part of xterm's cnorm
    } else {
      ADD_FAILURE() << "unexpected control " << params << final;
    }
  }
  int rows_, cols_;
  std::vector<Glyph> cells_;
  int row_ = 0, col_ = 0;
  int fg_ = 7, bg_ = 0;
  bool blink_ = false;
};

// What a PC cell looks like on the model: ANSI colour numbers.
TerminalModel::Glyph expectedGlyph(Cell cell) {
  static const int ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  int fg = cell.attr & 15;
  return {cp437ToUnicode(cell.ch), ansi[fg & 7] + (fg & 8), ansi[(cell.attr >> 4) & 7], (cell.attr & 0x80) != 0};
}

Frame sampleFrame() {
  Frame f;
  for (int i = 0; i < kScreenRows * kScreenCols; ++i)
    f[i] = {static_cast<uint8_t>((i * 7) % 256), static_cast<uint8_t>((i / 13) % 256)};
  std::string box = cp437("╔══ Tersefile ══╗");
  for (size_t i = 0; i < box.size(); ++i) f[i] = {static_cast<uint8_t>(box[i]), 0x1f};
  return f;
}

void expectModelShows(const TerminalModel& model, const Frame& frame, int rows, int cols) {
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c)
      ASSERT_EQ(model.at(r, c), expectedGlyph(frame[r * kScreenCols + c])) << "cell " << r << "," << c;
}

TEST(FrameRenderer, FirstFrameShowsEveryCell) {
  FrameRenderer renderer(xtermCaps());
  TerminalModel model(25, 80);
  Frame frame = sampleFrame();
  model.feed(renderer.render(frame, {}, {}));
  expectModelShows(model, frame, 25, 80);
  EXPECT_FALSE(model.cursorVisible);
}

TEST(FrameRenderer, SendsOnlyWhatChanged) {
  FrameRenderer renderer(xtermCaps());
  Frame frame = sampleFrame();
  renderer.render(frame, {}, {});
  EXPECT_EQ(renderer.render(frame, {}, {}), "");

  frame[10 * kScreenCols + 20] = {0x82, 0x4e};  // é, yellow on red
  EXPECT_EQ(renderer.render(frame, {}, {}), "\x1b[11;21H" + attributeSgr(xtermCaps(), 0x4e) + "\xc3\xa9");

  // Two changes on one row in the same colours: one move, one SGR.
  frame[3 * kScreenCols + 5] = {'a', 0x4e};
  frame[3 * kScreenCols + 6] = {'b', 0x4e};
  EXPECT_EQ(renderer.render(frame, {}, {}), "\x1b[4;6Hab");
}

TEST(FrameRenderer, SgrOnlyWhenTheAttributeChanges) {
  FrameRenderer renderer(xtermCaps());
  Frame frame;
  for (auto& c : frame) c = {'x', 0x17};
  for (int c = 0; c < 10; ++c) frame[c].attr = 0x70;
  std::string out = renderer.render(frame, {}, {});
  auto count = [&](const std::string& what) {
    int n = 0;
    for (size_t p = out.find(what); p != std::string::npos; p = out.find(what, p + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("\x1b[m"), 3);  // before the clear, then once per attribute
  // The clear's home, then one move at the start of each further row: the
  // cursor's place after the right margin is not relied on.
  EXPECT_EQ(count("H"), 25);
}

TEST(FrameRenderer, PointerIsShownOnlyOnTheDisplay) {
  FrameRenderer renderer(xtermCaps());
  TerminalModel model(25, 80);
  Frame frame = sampleFrame();
  model.feed(renderer.render(frame, {}, {true, 4, 9}));
  Cell under = frame[4 * kScreenCols + 9];
  EXPECT_EQ(model.at(4, 9), expectedGlyph({under.ch, static_cast<uint8_t>(under.attr ^ 0x77)}));
  model.printed = 0;
  model.feed(renderer.render(frame, {}, {true, 4, 10}));
  EXPECT_EQ(model.printed, 2);  // the old cell back, the new one inverted
  EXPECT_EQ(model.at(4, 9), expectedGlyph(under));
  model.feed(renderer.render(frame, {}, {}));
  expectModelShows(model, frame, 25, 80);
}

TEST(FrameRenderer, CursorShownOnlyWhenVisible) {
  FrameRenderer renderer(xtermCaps());
  TerminalModel model(25, 80);
  Frame frame = sampleFrame();
  model.feed(renderer.render(frame, {true, 12, 40}, {}));
  EXPECT_TRUE(model.cursorVisible);
  EXPECT_EQ(model.cursorRow(), 11);
  EXPECT_EQ(model.cursorCol(), 39);
  EXPECT_EQ(renderer.render(frame, {true, 12, 40}, {}), "");
  EXPECT_EQ(renderer.render(frame, {true, 12, 41}, {}), "\x1b[12;41H");
  model.feed(renderer.render(frame, {false, 12, 41}, {}));
  EXPECT_FALSE(model.cursorVisible);
}

TEST(FrameRenderer, InvalidateRepaintsEverything) {
  FrameRenderer renderer(xtermCaps());
  Frame frame = sampleFrame();
  renderer.render(frame, {}, {});
  renderer.invalidate();
  TerminalModel model(25, 80);  // a terminal showing something else
  std::string out = renderer.render(frame, {}, {});
  EXPECT_EQ(out.rfind("\x1b[m\x1b[H\x1b[2J", 0), 0u);
  model.feed(out);
  expectModelShows(model, frame, 25, 80);
}

TEST(FrameRenderer, SmallerTerminalShowsTheTopLeft) {
  FrameRenderer renderer(xtermCaps());
  renderer.setSize(20, 60);
  TerminalModel model(20, 60);  // fails on any text outside it
  Frame frame = sampleFrame();
  model.feed(renderer.render(frame, {true, 22, 70}, {true, 21, 5}));
  expectModelShows(model, frame, 20, 60);
  EXPECT_FALSE(model.cursorVisible);
  // Grown again: everything, with a clear first.
  renderer.setSize(30, 100);
  TerminalModel big(30, 100);
  big.feed(renderer.render(frame, {}, {}));
  expectModelShows(big, frame, 25, 80);
  EXPECT_EQ(big.at(27, 90).ch, U' ');
}

TEST(FrameRenderer, AfterAnotherProgramOnlyChangedCellsAreSentWithFreshModes) {
  FrameRenderer renderer(xtermCaps());
  Frame frame = sampleFrame();
  renderer.render(frame, {}, {});
  renderer.forgetModes();
  // Cell 0,1 has the attribute of cell 0,0, but the terminal's attribute,
  // cursor place and cursor visibility are unknown now.
  frame[1] = {'Z', frame[0].attr};
  EXPECT_EQ(renderer.render(frame, {}, {}), "\x1b[1;2H" + attributeSgr(xtermCaps(), frame[0].attr) + "Z\x1b[?25l");
}

TEST(FrameRenderer, LeavesTheLastCellOfATerminalThatWouldScroll) {
  TerminalCaps caps = xtermCaps();
  caps.deferredWrap = false;
  FrameRenderer renderer(caps);
  TerminalModel model(25, 80);
  Frame frame = sampleFrame();
  model.feed(renderer.render(frame, {}, {}));
  EXPECT_EQ(model.at(24, 79).ch, U' ');  // the clear's blank
  EXPECT_EQ(model.at(24, 78), expectedGlyph(frame[24 * kScreenCols + 78]));
}

TEST(FrameRenderer, RepositionsAfterAWideGlyph) {
  TerminalCaps caps = xtermCaps();
  caps.singleColumn[1] = false;  // say the terminal draws ☺ two columns wide
  FrameRenderer renderer(caps);
  Frame frame;
  frame[0] = {1, 7};
  std::string out = renderer.render(frame, {}, {});
  EXPECT_NE(out.find("\xe2\x98\xba\x1b[1;2H"), std::string::npos);
}

// --- the real terminal, on a pseudo-terminal -----------------------------------

// Puts a pseudo-terminal of the given size on standard input and output for
// the test's lifetime, with an environment and locale for it.
class OnPty : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0);
    fcntl(master_, F_SETFL, O_NONBLOCK);
    savedIn_ = dup(0);
    savedOut_ = dup(1);
    const char* term = std::getenv("TERM");
    if (term) savedTerm_ = term;
    savedLocale_ = std::setlocale(LC_CTYPE, nullptr);
  }
  void TearDown() override {
    restoreFds();
    if (savedTerm_)
      setenv("TERM", savedTerm_->c_str(), 1);
    else
      unsetenv("TERM");
    std::setlocale(LC_CTYPE, savedLocale_.c_str());
    close(master_);
    close(slave_);
  }
  void size(int rows, int cols) {
    winsize ws{};
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_col = static_cast<unsigned short>(cols);
    ioctl(master_, TIOCSWINSZ, &ws);
  }
  void usePty() {
    fflush(stdout);
    dup2(slave_, 0);
    dup2(slave_, 1);
  }
  void restoreFds() {
    dup2(savedIn_, 0);
    dup2(savedOut_, 1);
  }
  std::string drain() {
    std::string out;
    char buf[4096];
    for (;;) {
      ssize_t n = read(master_, buf, sizeof buf);
      if (n <= 0) break;
      out.append(buf, static_cast<size_t>(n));
    }
    return out;
  }
  // open() with the pty in place; the reason of a refusal.
  std::string refusal() {
    usePty();
    std::string error;
    auto t = TerminfoTerminal::open(false, error);
    bool opened = t != nullptr;
    t.reset();
    restoreFds();
    return opened ? "(opened)" : error;
  }
  bool haveXterm() {
    int status = 0;
    // The database lookup alone; the entry is let go at once.
    if (setupterm("xterm-256color", savedOut_, &status) != 0) return false;
    del_curterm(cur_term);
    return std::setlocale(LC_CTYPE, "C.UTF-8") != nullptr;
  }
  int master_ = -1, slave_ = -1, savedIn_ = -1, savedOut_ = -1;
  std::optional<std::string> savedTerm_;
  std::string savedLocale_;
};

TEST_F(OnPty, Refusals) {
  if (!haveXterm()) GTEST_SKIP() << "no xterm-256color terminfo entry or no C.UTF-8 locale";
  size(25, 80);
  unsetenv("TERM");
  EXPECT_EQ(refusal(), "TERM is not set, so the type of the terminal is unknown");
  setenv("TERM", "tf-no-such-terminal", 1);
  EXPECT_EQ(refusal(), "unknown terminal type \"tf-no-such-terminal\"");
  setenv("TERM", "dumb", 1);
  EXPECT_EQ(refusal(), "the terminal type \"dumb\" cannot position the cursor");
  setenv("TERM", "xterm-256color", 1);
  size(24, 80);
  EXPECT_EQ(refusal(), "the terminal is 80 columns by 24 rows; it must be at least 80 by 25");
  size(25, 79);
  EXPECT_EQ(refusal(), "the terminal is 79 columns by 25 rows; it must be at least 80 by 25");
  size(25, 80);
  std::setlocale(LC_CTYPE, "POSIX");
  EXPECT_EQ(refusal().rfind("the locale's character set is ANSI_X3.4-1968, not UTF-8", 0), 0u);
  // Nothing was sent to the terminal by any refusal.
  EXPECT_EQ(drain(), "");
  std::setlocale(LC_CTYPE, "C.UTF-8");
  EXPECT_EQ(refusal(), "(opened)");
}

TEST_F(OnPty, NotATerminal) {
  int null = open("/dev/null", O_RDWR);
  fflush(stdout);
  dup2(null, 0);
  std::string error;
  EXPECT_EQ(TerminfoTerminal::open(false, error), nullptr);
  restoreFds();
  EXPECT_EQ(error, "standard input and standard output must be a terminal");
  close(null);
}

TEST_F(OnPty, ModesOnAndOffAndKeysIn) {
  if (!haveXterm()) GTEST_SKIP() << "no xterm-256color terminfo entry or no C.UTF-8 locale";
  setenv("TERM", "xterm-256color", 1);
  size(30, 100);
  termios before{};
  tcgetattr(slave_, &before);
  usePty();
  std::string error;
  auto t = TerminfoTerminal::open(true, error);
  termios raw{};
  tcgetattr(slave_, &raw);
  std::string entered = drain();
  Frame frame = sampleFrame();
  t->present(frame, {}, {});
  std::string shown = drain();
  write(master_, "\x1b[21~q\x1b[<0;3;2M", 15);
  t->waitForInput(1);
  auto events = t->readInput();
  t.reset();
  std::string left = drain();
  termios after{};
  tcgetattr(slave_, &after);
  restoreFds();

  ASSERT_TRUE(error.empty()) << error;
  EXPECT_NE(entered.find("\x1b[?1049h"), std::string::npos);  // alternate screen
  EXPECT_NE(entered.find("\x1b[?1006h"), std::string::npos);  // SGR mouse
  EXPECT_FALSE(raw.c_lflag & (ICANON | ECHO));
  EXPECT_TRUE(raw.c_lflag & ISIG);
  EXPECT_FALSE(raw.c_iflag & (ICRNL | IXON));
  TerminalModel model(30, 100);
  model.feed(shown);
  expectModelShows(model, frame, 25, 80);
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].key, std::string("\0\x44", 2));
  EXPECT_EQ(events[1].key, "q");
  EXPECT_EQ(events[2].kind, InputEvent::Kind::Mouse);
  EXPECT_EQ(events[2].row0, 1);
  EXPECT_EQ(events[2].col0, 2);
  EXPECT_NE(left.find("\x1b[?1000l"), std::string::npos);
  EXPECT_NE(left.find("\x1b[?1049l"), std::string::npos);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
}

// --- the graphics screen -------------------------------------------------------

TEST(GraphicsLayout, FinestThatFitsTheTerminal) {
  struct Case {
    GraphicsGlyphs glyphs;
    int rows, cols;
    int pixelsAcross, pixelsDown;
    bool fits;
  } cases[] = {
      {GraphicsGlyphs::Braille, 25, 80, 4, 2, true},     // 160 x 100 dots
      {GraphicsGlyphs::Braille, 50, 160, 2, 1, true},    // 320 x 200
      {GraphicsGlyphs::Braille, 60, 400, 1, 1, true},    // every pixel
      {GraphicsGlyphs::Braille, 49, 159, 4, 2, true},
      {GraphicsGlyphs::Braille, 24, 80, 4, 2, false},
      {GraphicsGlyphs::Braille, 25, 79, 4, 2, false},
      {GraphicsGlyphs::Quadrants, 25, 80, 4, 4, true},
      {GraphicsGlyphs::HalfBlocks, 25, 80, 8, 4, true},
      {GraphicsGlyphs::HalfBlocks, 100, 640, 1, 1, true},
  };
  for (const auto& c : cases) {
    GraphicsLayout layout = graphicsLayout(c.glyphs, c.rows, c.cols);
    EXPECT_EQ(layout.pixelsAcross, c.pixelsAcross) << c.rows << "x" << c.cols;
    EXPECT_EQ(layout.pixelsDown, c.pixelsDown) << c.rows << "x" << c.cols;
    EXPECT_EQ(layout.fits, c.fits) << c.rows << "x" << c.cols;
  }
  EXPECT_FALSE(graphicsLayout(GraphicsGlyphs::None, 100, 400).fits);
}

// A lit sheet from (256, 1) to (584, 199) with one dark dot at (266, 2), and
// "T" in text cell 4, 1.
GraphicsScreen sampleSheet() {
  GraphicsScreen g;
  g.fillRectangle(256, 1, 584, 199, true);
  g.setPixel(266, 2, false);
  g.putText(4, 1, 'T');
  return g;
}

TerminalModel::Glyph lit(char32_t ch) { return {ch, 0, 7, false}; }
TerminalModel::Glyph dark(char32_t ch) { return {ch, 7, 0, false}; }

TEST(GraphicsRenderer, BrailleOnAn80By25Terminal) {
  TerminalCaps caps = xtermCaps();
  caps.graphicsGlyphs = GraphicsGlyphs::Braille;
  FrameRenderer renderer(caps);
  ASSERT_TRUE(renderer.canShowGraphics());
  TerminalModel model(25, 80);
  GraphicsScreen g = sampleSheet();
  model.feed(renderer.renderGraphics(g));
  // A cell is 8 x 8 pixels, a dot 4 x 2.  Cells mostly lit show the sheet's
  // colour with its dark dots raised: the top row of the sheet is dark
  // (y 0), and the dot at (266, 2) is one more.  A mostly dark cell shows
  // its lit dots; the text cell shows its character.
  EXPECT_EQ(model.at(0, 32), lit(U'\u2809'));
  EXPECT_EQ(model.at(0, 33), lit(U'\u280B'));
  EXPECT_EQ(model.at(1, 33), lit(U' '));
  EXPECT_EQ(model.at(1, 72), lit(U' '));
  EXPECT_EQ(model.at(1, 73), dark(U' '));  // only x 584 lit: no dot is wholly lit
  {
    // Six of eight pixel columns lit: a lit cell whose right dots, only
    // partly lit, are dark.
    GraphicsScreen edge;
    edge.fillRectangle(0, 0, 5, 7, true);
    FrameRenderer fresh(caps);
    TerminalModel edgeModel(25, 80);
    edgeModel.feed(fresh.renderGraphics(edge));
    EXPECT_EQ(edgeModel.at(0, 0), lit(U'\u28B8'));
  }
  EXPECT_EQ(model.at(0, 0), dark(U' '));
  EXPECT_EQ(model.at(3, 0), dark(U'T'));
  EXPECT_FALSE(model.cursorVisible);

  // Unchanged, nothing is sent; one pixel more, one cell.
  EXPECT_EQ(renderer.renderGraphics(g), "");
  g.setPixel(300, 100, false);
  std::string change = renderer.renderGraphics(g);
  model.feed(change);
  EXPECT_EQ(model.at(12, 37), lit(U'\u2820'));  // right column, third dot down
  EXPECT_EQ(model.printed, 80 * 25 + 1);

  // Back to text: every cell of the frame is sent again.
  Frame frame = sampleFrame();
  model.feed(renderer.render(frame, {}, {}));
  expectModelShows(model, frame, 25, 80);
}

TEST(GraphicsRenderer, BlockCharactersAndTheirLimits) {
  TerminalCaps caps = xtermCaps();
  caps.graphicsGlyphs = GraphicsGlyphs::Quadrants;
  FrameRenderer renderer(caps);
  TerminalModel model(25, 80);
  model.feed(renderer.renderGraphics(sampleSheet()));
  // Dots of 4 x 4 pixels: the upper two hold the dark row y 0, so the
  // mostly lit cell shows its dark upper half on the sheet.
  EXPECT_EQ(model.at(0, 33), lit(U'\u2580'));
  EXPECT_EQ(model.at(3, 0), dark(U'T'));

  renderer.setSize(24, 80);
  EXPECT_FALSE(renderer.canShowGraphics());
  caps.graphicsGlyphs = GraphicsGlyphs::None;
  EXPECT_FALSE(FrameRenderer(caps).canShowGraphics());
}

TEST(GraphicsRenderer, TextReadsAsTextWhereATextCellSpansSeveralCells) {
  TerminalCaps caps = xtermCaps();
  caps.graphicsGlyphs = GraphicsGlyphs::Braille;
  FrameRenderer renderer(caps);
  renderer.setSize(50, 160);  // dots of 2 x 1 pixels: a text cell is 2 x 2 cells
  GraphicsScreen g;
  g.putText(4, 1, 'T');
  g.putText(4, 2, 'e');
  g.putText(4, 5, 'x');
  TerminalModel model(50, 160);
  model.feed(renderer.renderGraphics(g));
  EXPECT_EQ(model.at(6, 0), dark(U'T'));
  EXPECT_EQ(model.at(6, 1), dark(U'e'));
  EXPECT_EQ(model.at(6, 2), dark(U' '));
  EXPECT_EQ(model.at(7, 0), dark(U' '));
  EXPECT_EQ(model.at(6, 8), dark(U'x'));
}

}  // namespace
}  // namespace tf::platform
