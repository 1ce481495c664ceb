/*
 * Exercises the terminal class from the far end of a pseudo terminal: the slave side stands in for
 * standard input and output, and the test plays the terminal on the master side. What the program
 * sends is read back there and searched for control strings; keys, mouse reports and answers are
 * written there. The results are collected while the descriptors are swapped, and the terminal
 * object is destroyed before they are put back, because its destructor still has control strings
 * to send. Most checks wait until after that, since the test framework prints to the same standard
 * output.
 */
#include "platform/terminfo_terminal.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <thread>

#include "platform/image_encoding.h"
#include "platform/image_protocol.h"
#include "platform/testing/render_test_fixtures.h"

#include <term.h>

namespace tf::platform {
namespace {

// Puts a pseudo-terminal of the given size on standard input and output for
// the test's lifetime, with an environment and locale for it.
class OnPty : public ::testing::Test {
 protected:
  // The master is made non-blocking so that draining it ends when nothing is left instead of
  // hanging. The test's own descriptors are duplicated because swapping the pty in closes the
  // originals.
  void SetUp() override {
    ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0);
    fcntl(master_, F_SETFL, O_NONBLOCK);
    savedIn_ = dup(0);
    savedOut_ = dup(1);
    const char* term = std::getenv("TERM");
    if (term) savedTerm_ = term;
    // Called with a null locale, setlocale only queries. The string it returns may be overwritten
    // by a later call, hence the copy.
    savedLocale_ = std::setlocale(LC_CTYPE, nullptr);
  }
  // Descriptors are put back here too, as a failed ASSERT leaves the test body before its own
  // restoreFds. A TERM that was unset is unset again rather than left empty.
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
  // The window's cells, and its pixels where the terminal tells them.
  void size(int rows, int cols, int pixelWidth = 0, int pixelHeight = 0) {
    winsize ws{};
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_col = static_cast<unsigned short>(cols);
    ws.ws_xpixel = static_cast<unsigned short>(pixelWidth);
    ws.ws_ypixel = static_cast<unsigned short>(pixelHeight);
    ioctl(master_, TIOCSWINSZ, &ws);
  }
  void usePty() {
    // Text still buffered for the real output would otherwise be flushed into the pty and turn up
    // in what the test drains.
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
      // With the master non-blocking, an empty queue makes read return -1, which ends the loop.
      // The result is what has arrived so far, not necessarily all that will be sent.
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
    // Destroyed while the pty is still in place, so that what the destructor sends goes to the pty
    // and not to the test's own output.
    t.reset();
    restoreFds();
    return opened ? "(opened)" : error;
  }
  // Also switches the character type locale to C.UTF-8 as a side effect, which the tests that call
  // it rely on; TearDown puts the old one back.
  bool haveXterm() {
    // Passing a status pointer makes setupterm return an error for an unknown entry; with a null
    // pointer it would print a message and exit the test program.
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

// Between cases only one condition is wrong at a time, so each message can be put down to its
// cause: the size is already 80 by 25 while TERM is varied, and TERM is valid while the size is
// varied.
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
  // Searching backwards from position 0 can match only at the start, so this is a prefix test and
  // the rest of the message is left open. ANSI_X3.4-1968 is the name glibc gives the character set
  // of the POSIX locale.
  EXPECT_EQ(refusal().rfind("the locale's character set is ANSI_X3.4-1968, not UTF-8", 0), 0u);
  // Nothing was sent to the terminal by any refusal.
  EXPECT_EQ(drain(), "");
  std::setlocale(LC_CTYPE, "C.UTF-8");
  // The same settings with the locale put back do open, which shows that the refusals came from
  // the changed conditions. It comes after the check for silence because opening does send control
  // strings.
  EXPECT_EQ(refusal(), "(opened)");
}

// Only standard input is replaced, by a device that is not a terminal; that alone must be enough
// for a refusal.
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
  // The line settings are read from the slave at three moments: before opening, while the terminal
  // is held, and after it is given back. The first and last must agree.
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
  // Three inputs in one write of 15 bytes: F10 (5), the letter q (1) and an SGR mouse press (9).
  // The decoder has to split them itself.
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
  // Signal keys such as Ctrl+C stay with the kernel, while line editing and echo are off. Without
  // ICRNL, Enter arrives as a carriage return; without IXON, Ctrl+S and Ctrl+Q reach the program
  // as keys.
  EXPECT_TRUE(raw.c_lflag & ISIG);
  EXPECT_FALSE(raw.c_iflag & (ICRNL | IXON));
  // The model has the window's 30 x 100 cells, larger than the frame, so the comparison covers the
  // 25 x 80 cells at the top left.
  TerminalModel model(30, 100);
  model.feed(shown);
  expectModelShows(model, frame, 25, 80);
  ASSERT_EQ(events.size(), 3u);
  // F10 is reported the PC way, as a zero byte followed by scan code 44 hex. The explicit length
  // is needed because the string begins with a NUL.
  EXPECT_EQ(events[0].key, std::string("\0\x44", 2));
  EXPECT_EQ(events[1].key, "q");
  EXPECT_EQ(events[2].kind, InputEvent::Kind::Mouse);
  // The mouse report gives column 3, row 2 counted from one; the event counts from zero, so row 1
  // and column 2.
  EXPECT_EQ(events[2].row0, 1);
  EXPECT_EQ(events[2].col0, 2);
  EXPECT_NE(left.find("\x1b[?1000l"), std::string::npos);
  EXPECT_NE(left.find("\x1b[?1049l"), std::string::npos);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
}

TEST_F(OnPty, AWaitWithoutATimeLimitEndsOnInputAResizeOrAnEscapeLeftOpen) {
  if (!haveXterm()) GTEST_SKIP() << "no xterm-256color terminfo entry or no C.UTF-8 locale";
  setenv("TERM", "xterm-256color", 1);
  size(25, 80);
  usePty();
  std::string error;
  auto t = TerminfoTerminal::open(false, error);
  ASSERT_TRUE(t) << error;
  // A wait that never ended would hang the test: the alarm ends it instead.
  alarm(10);
  // The delay lets the wait begin first, so that the byte has to wake a wait already under way.
  std::thread writer([&] {
    usleep(50000);
    ssize_t ignored = write(master_, "k", 1);
    (void)ignored;
  });
  t->waitForInput(kWaitForever);
  writer.join();
  auto key = t->readInput();
  // A resize that comes before the wait has begun still ends it.
  raise(SIGWINCH);
  t->waitForInput(kWaitForever);
  // A lone ESC is the Esc key once its timeout has passed: the wait ends
  // then, with no further byte.
  ssize_t ignored = write(master_, "\x1b", 1);
  (void)ignored;
  // The first wait ends on the ESC byte itself, but the read after it gives nothing, since ESC may
  // also begin a longer sequence. The second wait ends when the timeout runs out, and only then
  // does the read yield the Esc key.
  t->waitForInput(kWaitForever);
  auto none = t->readInput();
  t->waitForInput(kWaitForever);
  auto esc = t->readInput();
  alarm(0);
  t.reset();
  restoreFds();

  ASSERT_EQ(key.size(), 1u);
  EXPECT_EQ(key[0].key, "k");
  EXPECT_TRUE(none.empty());
  ASSERT_EQ(esc.size(), 1u);
  EXPECT_EQ(esc[0].key, "\x1b");
}

// An environment variable set (or unset) for a test's lifetime.
class EnvironmentVariable {
 public:
  EnvironmentVariable(const char* name, const char* value) : name_(name) {
    // The old value is copied because the setenv that follows may invalidate the pointer getenv
    // returned. The name is kept as a bare pointer, so it must outlive the object.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  // Objects for the same variable may be nested: they are destroyed in reverse order, each putting
  // back what it found.
  ~EnvironmentVariable() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST_F(OnPty, TheTerminalIsAskedOnceAndItsAnswerChoosesTheProtocol) {
  if (!haveXterm()) GTEST_SKIP() << "no xterm-256color terminfo entry or no C.UTF-8 locale";
  setenv("TERM", "xterm-256color", 1);
  // Any of these set in the developer's own environment could settle the protocol without a
  // question, so they are all unset first.
  EnvironmentVariable tmux("TMUX", nullptr), sty("STY", nullptr), forced("TFGRAPHICS", nullptr);
  size(25, 80);
  struct Case {
    const char* name;
    const char* answer;  // nullptr: none at all
    ImageProtocol protocol;
  };
  // The two xterm answers differ only in attribute 4, which announces sixel graphics in a device
  // attributes reply. The kitty case answers the graphics query itself before its attributes.
  const Case cases[] = {
      {"kitty", "\x1b_Gi=31;OK\x1b\\\x1b[?62;c", ImageProtocol::kitty},
      {"xterm as a VT340", "\x1b[?63;1;2;4;6;9;15;16;22;28c", ImageProtocol::sixel},
      {"plain xterm", "\x1b[?63;1;2;6;9;15;16;22;28c", ImageProtocol::braille},
      {"a terminal that never answers", nullptr, ImageProtocol::braille},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    usePty();
    std::string error;
    auto t = TerminfoTerminal::open(false, error);
    ASSERT_TRUE(t) << error;
    drain();
    // The terminal answers once it has read the question; a key typed
    // before the answer is still a key.
    std::string asked;
    std::thread terminal([&] {
      // The attributes request ends the question, so seeing it means the whole question has been
      // read. The loop is bounded at 200 tries of 2 ms so that the thread ends even if nothing is
      // asked. The main thread looks at the collected text only after the join.
      for (int i = 0; i < 200 && asked.find("\x1b[c") == std::string::npos; ++i) {
        usleep(2000);
        asked += drain();
      }
      if (c.answer) {
        // The key goes in the same write as the answer and ahead of it, so the two must be told
        // apart within one run of bytes.
        const std::string reply = std::string("k") + c.answer;
        ssize_t ignored = write(master_, reply.data(), reply.size());
        (void)ignored;
      }
    });
    const auto start = std::chrono::steady_clock::now();
    const ImageProtocol protocol = t->imageProtocol();
    const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    terminal.join();
    const ImageProtocol again = t->imageProtocol();
    const std::string askedAgain = drain();
    std::vector<InputEvent> events = t->readInput();
    t.reset();
    restoreFds();
    EXPECT_EQ(asked, kGraphicsQuery);
    EXPECT_EQ(protocol, c.protocol);
    EXPECT_EQ(again, c.protocol);
    EXPECT_EQ(askedAgain, "");
    if (c.answer) {
      // Below the half second limit, so the wait must have ended on the answer. Without an answer
      // the wait has to last about the full limit, with room above it for a slow machine.
      EXPECT_LT(waited, 0.4);
      ASSERT_EQ(events.size(), 1u);
      EXPECT_EQ(events[0].key, "k");
    } else {
      EXPECT_GE(waited, 0.45);
      EXPECT_LT(waited, 1.5);
    }
  }
  // Forced, or inside tmux: nothing is asked.
  for (const auto& [name, value] : {std::pair{"TFGRAPHICS", "SIXEL"}, {"TMUX", "/tmp/tmux-0/default,1,0"}}) {
    // Set over the outer objects that unset the same variables, and undone at the end of each
    // pass, so the second pass sees only TMUX.
    EnvironmentVariable set(name, value);
    usePty();
    std::string error;
    auto t = TerminfoTerminal::open(false, error);
    drain();
    const ImageProtocol protocol = t->imageProtocol();
    EXPECT_EQ(drain(), "");
    t.reset();
    restoreFds();
    EXPECT_EQ(protocol, std::string(name) == "TMUX" ? ImageProtocol::braille : ImageProtocol::sixel);
  }
}

TEST_F(OnPty, ImagesAreDrawnOverTheirCellsAgainAfterAClearAndLetGoAtTheEnd) {
  if (!haveXterm()) GTEST_SKIP() << "no xterm-256color terminfo entry or no C.UTF-8 locale";
  setenv("TERM", "xterm-256color", 1);
  size(30, 100);
  GreyImage image(80, 48);
  for (int x = 0; x < 40; ++x) image.at(x, 20) = 0;
  // Row 2, column 3, 3 rows by 10 columns, counted from one. The image of 80 x 48 pixels thus
  // comes to 8 x 16 pixels a cell.
  const CellArea area{2, 3, 3, 10};
  {
    EnvironmentVariable forced("TFGRAPHICS", "KITTY");
    usePty();
    std::string error;
    auto t = TerminfoTerminal::open(false, error);
    ASSERT_TRUE(t) << error;
    const Frame frame = sampleFrame();
    t->present(frame, {}, {});
    drain();
    t->presentImage(image, area);
    const std::string drawn = drain();
    t->present(frame, {}, {});
    const std::string unchanged = drain();
    t->invalidate();
    t->present(frame, {}, {});
    const std::string repainted = drain();
    t->removeImage();
    const std::string removed = drain();
    t.reset();
    const std::string left = drain();
    restoreFds();
    // The cursor is placed at the area's corner, then the image is sent with its size in cells,
    // c=10 and r=3. q=2 asks the terminal for no replies, which would otherwise arrive among the
    // keys, and the number after i= is what the later deletion refers to.
    EXPECT_NE(drawn.find("\x1b[2;3H\x1b_Ga=T,f=100,q=2,C=1,i=4522,c=10,r=3,"), std::string::npos);
    EXPECT_EQ(unchanged.find("\x1b_G"), std::string::npos);
    EXPECT_NE(repainted.find("\x1b_Ga=T"), std::string::npos) << "drawn again over the cleared screen";
    // Taking a kitty image away is one deletion by number and nothing else; the cells beneath were
    // never overwritten.
    EXPECT_EQ(removed, kittyDelete(4522));
    EXPECT_NE(left.find(kittyDelete(4522)), std::string::npos);
    EXPECT_LT(left.find(kittyDelete(4522)), left.find("\x1b[?1049l")) << "deleted before the screen goes";
  }
  {
    EnvironmentVariable forced("TFGRAPHICS", "BLOCKS");
    usePty();
    std::string error;
    auto t = TerminfoTerminal::open(false, error);
    const Frame frame = sampleFrame();
    t->present(frame, {}, {});
    drain();
    t->presentImage(image, area);
    const std::string drawn = drain();
    t->removeImage();
    t->present(frame, {}, {});
    const std::string after = drain();
    t.reset();
    restoreFds();
    EXPECT_NE(drawn.find("\x1b[2;3H"), std::string::npos);
    // The last of the area's rows: 2 + 3 - 1 = 4. Block characters replace the frame's cells, so
    // here removal works through the next frame, which clears and repaints.
    EXPECT_NE(drawn.find("\x1b[4;3H"), std::string::npos);
    EXPECT_NE(after.find("\x1b[H\x1b[2J"), std::string::npos) << "the frame repaints the image's cells";
  }
}

TEST_F(OnPty, AWindowRowGoesWhereverTheWindowEndsAndStaysAsAnImageDoes) {
  if (!haveXterm()) GTEST_SKIP() << "no xterm-256color terminfo entry or no C.UTF-8 locale";
  setenv("TERM", "xterm-256color", 1);
  EnvironmentVariable forced("TFGRAPHICS", "BLOCKS");
  size(40, 100);
  usePty();
  std::string error;
  auto t = TerminfoTerminal::open(false, error);
  ASSERT_TRUE(t) << error;
  const Frame frame = sampleFrame();
  t->present(frame, {}, {});
  drain();
  // Below the 25 rows of the frame, in code page 437's characters, blank to
  // the window's last column.
  t->presentWindowRow(40, "Sheet 1 \xb3 2", 0x70);
  const std::string drawn = drain();
  t->invalidate();
  t->present(frame, {}, {});
  const std::string repainted = drain();
  t->removeImage();
  t->present(frame, {}, {});
  const std::string after = drain();
  t.reset();
  const std::string left = drain();
  restoreFds();
  // The text takes 11 columns, so 100 - 11 = 89 blanks reach the window's edge; a 90th would run
  // past it. Byte B3 of code page 437 is the vertical line U+2502.
  const std::string row = "Sheet 1 \u2502 2" + std::string(89, ' ');
  EXPECT_NE(drawn.find("\x1b[40;1H"), std::string::npos) << drawn;
  EXPECT_NE(drawn.find(row), std::string::npos) << drawn;
  EXPECT_EQ(drawn.find(row + " "), std::string::npos) << "no further";
  EXPECT_NE(repainted.find(row), std::string::npos) << "drawn again over the cleared screen";
  EXPECT_NE(after.find("\x1b[H\x1b[2J"), std::string::npos);
  EXPECT_EQ(after.find("Sheet 1"), std::string::npos);
  EXPECT_EQ(left.find("\x1b[H\x1b[2J"), std::string::npos)
      << "nothing drawn over the cells, nothing to clear";
}

// The image is deliberately never removed, so the clearing has to come from the destructor, and
// before the switch back from the alternate screen.
TEST_F(OnPty, EveryWayOutClearsWhatImagesWereDrawnOver) {
  if (!haveXterm()) GTEST_SKIP() << "no xterm-256color terminfo entry or no C.UTF-8 locale";
  setenv("TERM", "xterm-256color", 1);
  EnvironmentVariable forced("TFGRAPHICS", "SIXEL");
  size(25, 80);
  usePty();
  std::string error;
  auto t = TerminfoTerminal::open(false, error);
  ASSERT_TRUE(t) << error;
  t->present(sampleFrame(), {}, {});
  t->presentImage(GreyImage(16, 32, 0), {2, 1, 2, 2});
  drain();
  t.reset();
  const std::string left = drain();
  restoreFds();
  EXPECT_NE(left.find("\x1b[H\x1b[2J"), std::string::npos);
  EXPECT_LT(left.find("\x1b[H\x1b[2J"), left.find("\x1b[?1049l")) << "cleared before the screen goes";
}

TEST_F(OnPty, AResizeIsAnEventWithTheNewSizeAndTakesTheImageAway) {
  if (!haveXterm()) GTEST_SKIP() << "no xterm-256color terminfo entry or no C.UTF-8 locale";
  setenv("TERM", "xterm-256color", 1);
  EnvironmentVariable forced("TFGRAPHICS", "KITTY");
  size(25, 80, 640, 400);
  usePty();
  std::string error;
  auto t = TerminfoTerminal::open(false, error);
  ASSERT_TRUE(t) << error;
  const WindowSize before = t->windowSize();
  t->present(sampleFrame(), {}, {});
  t->presentImage(GreyImage(16, 16), {2, 1, 1, 2});
  drain();
  size(40, 120, 960, 800);
  // The signal is raised by hand, as the pty is not the test's controlling terminal and changing
  // its size brings none.
  raise(SIGWINCH);
  const std::vector<InputEvent> events = t->readInput();
  const WindowSize after = t->windowSize();
  const std::string sent = drain();
  t.reset();
  restoreFds();
  EXPECT_EQ(before, (WindowSize{25, 80, 640, 400}));
  // 640 / 80 = 8 pixels wide and 400 / 25 = 16 high.
  EXPECT_EQ(before.cellWidth(), 8);
  EXPECT_EQ(before.cellHeight(), 16);
  EXPECT_EQ(after, (WindowSize{40, 120, 960, 800}));
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].kind, InputEvent::Kind::Resize);
  EXPECT_NE(sent.find(kittyDelete(4522)), std::string::npos);
  EXPECT_EQ(sent.find("\x1b_Ga=T"), std::string::npos) << "not drawn again at the old size";
}

}  // namespace
}  // namespace tf::platform
