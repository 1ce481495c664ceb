#include "platform/terminfo_terminal.h"

#include <algorithm>
#include <iterator>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <curses.h>
#include <term.h>

#include "platform/cp437.h"

// term.h defines its capabilities as macros (clear, lines, columns, ...);
// this file uses only tigetstr and friends, and the names are wanted for
// other things.
#undef clear
#undef lines
#undef columns
#undef bell

namespace tf::platform {
namespace {

// DOS colour number -> ANSI colour number: DOS has blue at 1 and red at 4,
// cyan at 3 and brown at 6; ANSI has them the other way round.
constexpr int kAnsiOf[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// A lone ESC becomes the Esc key after this long without a further byte.
// Terminal emulators can hand over the rest of a key or mouse sequence
// tens of milliseconds later on a busy machine; a tenth of a second keeps
// those sequences whole and still feels immediate for the Esc key.
constexpr double kEscapeTimeout = 0.1;

constexpr const char* kMouseOn = "\x1b[?1000h\x1b[?1002h\x1b[?1003h\x1b[?1006h";
constexpr const char* kMouseOff = "\x1b[?1006l\x1b[?1003l\x1b[?1002l\x1b[?1000l";

std::string param(const std::string& format, int a) {
  if (format.empty()) return {};
  const char* s = tiparm(format.c_str(), a);
  return s ? s : "";
}

std::string param(const std::string& format, int a, int b) {
  if (format.empty()) return {};
  const char* s = tiparm(format.c_str(), a, b);
  return s ? s : "";
}

// A string capability of the current terminfo entry; "" when absent.
std::string capability(const char* name) {
  const char* s = tigetstr(name);
  if (!s || s == reinterpret_cast<const char*>(-1)) return {};
  return s;
}

double monotonicNow() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// Writes everything to the terminal; a terminal that stops taking bytes (a
// hangup) drops the rest instead of making the program spin.
void writeAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n > 0) {
      data += n;
      size -= static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EAGAIN) {
      pollfd p{fd, POLLOUT, 0};
      if (poll(&p, 1, 1000) <= 0) return;
    } else {
      return;
    }
  }
}
void writeAll(const std::string& s) { writeAll(STDOUT_FILENO, s.data(), s.size()); }

bool terminalSize(int& rows, int& cols) {
  winsize ws{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0 || ws.ws_col == 0) return false;
  rows = ws.ws_row;
  cols = ws.ws_col;
  return true;
}

// --- what the signal handlers need, set up before they are installed ---------

// The bytes and modes that give the terminal back, fixed when the terminal is
// opened so a handler only has to write(2) them.
char gRestore[1024];
size_t gRestoreLength = 0;
termios gSaved{};
volatile sig_atomic_t gResized = 0;

constexpr int kFatalSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGABRT, SIGBUS, SIGFPE};
struct sigaction gOldFatal[std::size(kFatalSignals)];
struct sigaction gOldWinch;

extern "C" void restoreAndRaise(int sig) {
  int saved = errno;
  writeAll(STDOUT_FILENO, gRestore, gRestoreLength);
  tcsetattr(STDIN_FILENO, TCSANOW, &gSaved);
  // The default action then ends the program as the signal would have, so
  // the exit status stays 128 + the signal's number.
  signal(sig, SIG_DFL);
  raise(sig);
  errno = saved;
}

extern "C" void noteResize(int) { gResized = 1; }

void installHandlers() {
  struct sigaction action{};
  sigemptyset(&action.sa_mask);
  action.sa_handler = restoreAndRaise;
  for (size_t i = 0; i < std::size(kFatalSignals); ++i) {
    sigaction(kFatalSignals[i], nullptr, &gOldFatal[i]);
    // A signal ignored when the program started (nohup, a background job)
    // stays ignored.
    if (gOldFatal[i].sa_handler == SIG_IGN) continue;
    sigaction(kFatalSignals[i], &action, nullptr);
  }
  struct sigaction winch{};
  sigemptyset(&winch.sa_mask);
  winch.sa_handler = noteResize;  // no SA_RESTART: a resize wakes poll()
  sigaction(SIGWINCH, &winch, &gOldWinch);
  // A printer command that has ended must give a write error, not end the
  // program.
  signal(SIGPIPE, SIG_IGN);
}

// The graphics glyphs this locale shows one column wide.  TFGRAPHICS=NO
// turns the graphics screen off, and TFGRAPHICS=BLOCKS asks for block
// characters, for a terminal font without braille patterns.
GraphicsGlyphs availableGlyphs(const char* wanted) {
  std::string w = wanted ? wanted : "";
  for (char& c : w) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (w == "NO") return GraphicsGlyphs::None;
  auto singleColumn = [](char32_t from, char32_t to) {
    for (char32_t ch = from; ch <= to; ++ch)
      if (wcwidth(static_cast<wchar_t>(ch)) != 1) return false;
    return true;
  };
  if (w != "BLOCKS" && singleColumn(0x2800, 0x28FF)) return GraphicsGlyphs::Braille;
  if (singleColumn(0x2580, 0x259F)) return GraphicsGlyphs::Quadrants;
  if (singleColumn(0x2580, 0x2580) && singleColumn(0x2584, 0x2584) && singleColumn(0x2588, 0x2588))
    return GraphicsGlyphs::HalfBlocks;
  return GraphicsGlyphs::None;
}

void removeHandlers() {
  for (size_t i = 0; i < std::size(kFatalSignals); ++i) sigaction(kFatalSignals[i], &gOldFatal[i], nullptr);
  sigaction(SIGWINCH, &gOldWinch, nullptr);
}

void setRawModes() {
  termios raw = gSaved;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);
  raw.c_lflag |= ISIG;  // Ctrl-C still interrupts, through the handlers above
  raw.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON | ISTRIP);
  // Ctrl-Z is a key here, as on the PC: a stop would leave the terminal raw.
  raw.c_cc[VSUSP] = _POSIX_VDISABLE;
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  tcsetattr(STDIN_FILENO, TCSADRAIN, &raw);
}

}  // namespace

// --- attributes and the renderer -------------------------------------------------

std::string attributeSgr(const TerminalCaps& caps, uint8_t attr) {
  int fg = attr & 15;
  int bg = (attr >> 4) & 7;
  std::string s = caps.sgr0;
  if (caps.colors >= 8 && !caps.setaf.empty() && !caps.setab.empty()) {
    if (fg >= 8 && caps.colors >= 16) {
      s += param(caps.setaf, kAnsiOf[fg - 8] + 8);
    } else {
      if (fg >= 8) s += caps.bold;
      s += param(caps.setaf, kAnsiOf[fg & 7]);
    }
    s += param(caps.setab, kAnsiOf[bg]);
  } else {
    if (bg != 0) s += caps.reverse;
    if (fg >= 8) s += caps.bold;
  }
  if (attr & 0x80) s += caps.blink;
  return s;
}

FrameRenderer::FrameRenderer(TerminalCaps caps) : caps_(std::move(caps)) {
  for (int a = 0; a < 256; ++a) sgr_[a] = attributeSgr(caps_, static_cast<uint8_t>(a));
}

void FrameRenderer::setSize(int rows, int cols) {
  rows_ = std::max(rows, 1);
  cols_ = std::max(cols, 1);
  fullRepaint_ = true;
}

void FrameRenderer::forgetModes() {
  attr_ = -1;
  cursorRow_ = cursorCol_ = -1;
  cursorVisible_ = -1;
}

std::string FrameRenderer::render(const Frame& frame, const CursorState& cursor, const PointerState& pointer) {
  std::string out;
  const bool full = fullRepaint_ || graphicsShown_;
  graphicsShown_ = false;
  if (full) {
    // sgr0 first, so the cleared area outside the frame has the terminal's
    // own colours.
    out += caps_.sgr0;
    out += caps_.clear;
    attr_ = -1;
    cursorRow_ = cursorCol_ = 0;  // clear homes the cursor
    fullRepaint_ = false;
  }
  const int rows = std::min(rows_, kScreenRows);
  const int cols = std::min(cols_, kScreenCols);
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      const int index = r * kScreenCols + c;
      Cell cell = frame[index];
      if (pointer.visible && pointer.row0 == r && pointer.col0 == c) cell.attr ^= 0x77;
      if (!full && shown_[index] == cell) continue;
      // The terminal's last cell scrolls it on a terminal without deferred
      // wrap; leave it alone there.
      if (r == rows_ - 1 && c == cols_ - 1 && caps_.autoMargins && !caps_.deferredWrap) continue;
      if (cursorRow_ != r || cursorCol_ != c) out += param(caps_.cup, r, c);
      if (attr_ != cell.attr) {
        out += sgr_[cell.attr];
        attr_ = cell.attr;
      }
      appendUtf8(out, cp437ToUnicode(cell.ch));
      shown_[index] = cell;
      cursorRow_ = r;
      cursorCol_ = c + 1;
      // At the right margin the terminal's cursor waits to wrap; where it
      // stands then differs between terminals.
      if (cursorCol_ >= cols_ || !caps_.singleColumn[cell.ch]) cursorRow_ = cursorCol_ = -1;
    }
  }
  const int cr = cursor.row - 1, cc = cursor.col - 1;
  if (cursor.visible && cr >= 0 && cr < rows && cc >= 0 && cc < cols) {
    if (cursorRow_ != cr || cursorCol_ != cc) out += param(caps_.cup, cr, cc);
    cursorRow_ = cr;
    cursorCol_ = cc;
    if (cursorVisible_ != 1) out += caps_.cnorm;
    cursorVisible_ = 1;
  } else {
    if (cursorVisible_ != 0) out += caps_.civis;
    cursorVisible_ = 0;
  }
  return out;
}

// --- the graphics screen -----------------------------------------------------------

namespace {

// Lit pixels show light, dark ones dark; text as on the PC's graphics
// screen, light on dark.
constexpr uint8_t kDarkAttr = 0x07;
constexpr uint8_t kLitAttr = 0x70;

struct GlyphShape {
  int dotsAcross, dotsDown;
};

GlyphShape shapeOf(GraphicsGlyphs glyphs) {
  switch (glyphs) {
    case GraphicsGlyphs::Braille: return {2, 4};
    case GraphicsGlyphs::Quadrants: return {2, 2};
    case GraphicsGlyphs::HalfBlocks: return {1, 2};
    case GraphicsGlyphs::None: break;
  }
  return {1, 1};
}

// The bit of dot (i across, j down) in a cell's pattern.
int dotBit(GraphicsGlyphs glyphs, int i, int j) {
  switch (glyphs) {
    case GraphicsGlyphs::Braille: return j < 3 ? 1 << (i * 3 + j) : (i == 0 ? 0x40 : 0x80);
    case GraphicsGlyphs::Quadrants: return 1 << (j * 2 + i);
    default: return 1 << j;
  }
}

// The character that raises the dots of a pattern.
char32_t patternGlyph(GraphicsGlyphs glyphs, int pattern) {
  static constexpr char32_t kQuadrants[16] = {U' ',     U'\u2598', U'\u259D', U'\u2580', U'\u2596', U'\u258C',
                                              U'\u259E', U'\u259B', U'\u2597', U'\u259A', U'\u2590', U'\u259C',
                                              U'\u2584', U'\u2599', U'\u259F', U'\u2588'};
  static constexpr char32_t kHalves[4] = {U' ', U'\u2580', U'\u2584', U'\u2588'};
  if (pattern == 0) return U' ';
  switch (glyphs) {
    case GraphicsGlyphs::Braille: return static_cast<char32_t>(0x2800 + pattern);
    case GraphicsGlyphs::Quadrants: return kQuadrants[pattern & 15];
    default: return kHalves[pattern & 3];
  }
}

// The smallest block of pixels a dot can stand for, given the dots of a cell
// and the cells there are; a text cell of 8 pixels must cover whole terminal
// cells, so a dot is 1, 2, 4 or 8 pixels and a cell at most 8.
int pixelsPerDot(int screenPixels, int dotsPerCell, int cells, bool& fits) {
  int coarsest = 8 / dotsPerCell;
  for (int p = 1; p <= coarsest; p *= 2)
    if (screenPixels / (dotsPerCell * p) <= cells) return p;
  fits = false;
  return coarsest;
}

}  // namespace

GraphicsLayout graphicsLayout(GraphicsGlyphs glyphs, int rows, int cols) {
  GraphicsLayout layout;
  if (glyphs == GraphicsGlyphs::None) return layout;
  GlyphShape shape = shapeOf(glyphs);
  layout.glyphs = glyphs;
  layout.dotsAcross = shape.dotsAcross;
  layout.dotsDown = shape.dotsDown;
  layout.fits = true;
  layout.pixelsAcross = pixelsPerDot(kGraphicsWidth, shape.dotsAcross, cols, layout.fits);
  layout.pixelsDown = pixelsPerDot(kGraphicsHeight, shape.dotsDown, rows, layout.fits);
  return layout;
}

bool FrameRenderer::canShowGraphics() const { return graphicsLayout(caps_.graphicsGlyphs, rows_, cols_).fits; }

FrameRenderer::GraphicsCell FrameRenderer::graphicsCell(const GraphicsScreen& screen, const GraphicsLayout& layout,
                                                        int row0, int col0) const {
  const int x0 = col0 * layout.cellWidth(), y0 = row0 * layout.cellHeight();
  const int textRow = y0 / kGraphicsCellSize + 1, textCol = x0 / kGraphicsCellSize + 1;
  if (screen.textAt(textRow, textCol) >= 0) {
    // Where a text cell is larger than a terminal cell, a run of text cells
    // shows its characters side by side from the run's first terminal cell,
    // on the top terminal row of the text row, so a text reads as a text.
    if (y0 % kGraphicsCellSize != 0) return {U' ', kDarkAttr};
    int first = textCol;
    while (first > 1 && screen.textAt(textRow, first - 1) >= 0) --first;
    const int cellsPerText = kGraphicsCellSize / layout.cellWidth();
    const int shown = first + (col0 - (first - 1) * cellsPerText);
    const int text = shown <= kGraphicsTextCols ? screen.textAt(textRow, shown) : -1;
    for (int c = textCol + 1; text >= 0 && c <= shown; ++c)
      if (screen.textAt(textRow, c) < 0) return {U' ', kDarkAttr};  // past the run's end
    if (text < 0) return {U' ', kDarkAttr};
    const uint8_t byte = static_cast<uint8_t>(text);
    return {caps_.singleColumn[byte] ? cp437ToUnicode(byte) : U'?', kDarkAttr};
  }
  // A dot is lit only when every pixel it stands for is lit, so a single
  // dark pixel on a lit area (a character of the preview) is never lost.
  int litMask = 0, litPixels = 0;
  const int dots = layout.dotsAcross * layout.dotsDown;
  for (int j = 0; j < layout.dotsDown; ++j) {
    for (int i = 0; i < layout.dotsAcross; ++i) {
      int lit = 0;
      const int px = x0 + i * layout.pixelsAcross, py = y0 + j * layout.pixelsDown;
      for (int y = py; y < py + layout.pixelsDown; ++y)
        for (int x = px; x < px + layout.pixelsAcross; ++x) lit += screen.pixel(x, y);
      if (lit == layout.pixelsAcross * layout.pixelsDown) litMask |= dotBit(layout.glyphs, i, j);
      litPixels += lit;
    }
  }
  // A cell shows the colour of most of its pixels as background and raises
  // the dots of the other colour: dark dots on the lit sheet, however many
  // characters it holds, and lit dots on the dark screen.
  const bool mostlyLit = litPixels * 2 > layout.cellWidth() * layout.cellHeight();
  const int allDots = (1 << dots) - 1;
  const int raised = mostlyLit ? (~litMask & allDots) : litMask;
  return {patternGlyph(layout.glyphs, raised), mostlyLit ? kLitAttr : kDarkAttr};
}

std::string FrameRenderer::renderGraphics(const GraphicsScreen& screen) {
  const GraphicsLayout layout = graphicsLayout(caps_.graphicsGlyphs, rows_, cols_);
  if (layout.glyphs == GraphicsGlyphs::None) return {};
  const int rows = std::min(layout.rows(), rows_), cols = std::min(layout.cols(), cols_);
  std::string out;
  const bool full = fullRepaint_ || !graphicsShown_ || shownGraphics_.size() != static_cast<size_t>(rows * cols);
  if (full) {
    out += caps_.sgr0;
    out += caps_.clear;
    attr_ = -1;
    cursorRow_ = cursorCol_ = 0;
    fullRepaint_ = false;
    shownGraphics_.assign(static_cast<size_t>(rows * cols), GraphicsCell{});
  }
  graphicsShown_ = true;
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      GraphicsCell cell = graphicsCell(screen, layout, r, c);
      GraphicsCell& shown = shownGraphics_[static_cast<size_t>(r * cols + c)];
      if (!full && shown == cell) continue;
      if (r == rows_ - 1 && c == cols_ - 1 && caps_.autoMargins && !caps_.deferredWrap) continue;
      if (cursorRow_ != r || cursorCol_ != c) out += param(caps_.cup, r, c);
      if (attr_ != cell.attr) {
        out += sgr_[cell.attr];
        attr_ = cell.attr;
      }
      appendUtf8(out, cell.ch);
      shown = cell;
      cursorRow_ = r;
      cursorCol_ = c + 1;
      if (cursorCol_ >= cols_) cursorRow_ = cursorCol_ = -1;
    }
  }
  if (cursorVisible_ != 0) out += caps_.civis;
  cursorVisible_ = 0;
  return out;
}

// --- the terminal -------------------------------------------------------------------

std::unique_ptr<TerminfoTerminal> TerminfoTerminal::open(bool mouseWanted, std::string& error) {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    error = "standard input and standard output must be a terminal";
    return nullptr;
  }
  const char* term = std::getenv("TERM");
  if (!term || !*term) {
    error = "TERM is not set, so the type of the terminal is unknown";
    return nullptr;
  }
  int status = 0;
  if (setupterm(term, STDOUT_FILENO, &status) != OK) {
    error = status == -1 ? "the terminfo database cannot be found"
                         : "unknown terminal type \"" + std::string(term) + "\"";
    return nullptr;
  }
  TERMINAL* entry = cur_term;
  auto refuse = [&](std::string message) -> std::unique_ptr<TerminfoTerminal> {
    del_curterm(entry);
    error = std::move(message);
    return nullptr;
  };

  TerminalCaps caps;
  caps.cup = capability("cup");
  if (caps.cup.empty()) return refuse("the terminal type \"" + std::string(term) + "\" cannot position the cursor");

  // The character set of LC_CTYPE, as main set it from the environment.
  const char* codeset = nl_langinfo(CODESET);
  if (std::strcmp(codeset, "UTF-8") != 0)
    return refuse("the locale's character set is " + std::string(codeset) +
                  ", not UTF-8 (try LANG=C.UTF-8)");

  int rows = 0, cols = 0;
  if (!terminalSize(rows, cols)) {
    rows = tigetnum("lines");
    cols = tigetnum("cols");
  }
  if (rows < kScreenRows || cols < kScreenCols)
    return refuse("the terminal is " + std::to_string(std::max(cols, 0)) + " columns by " +
                  std::to_string(std::max(rows, 0)) + " rows; it must be at least 80 by 25");

  caps.clear = capability("clear");
  caps.sgr0 = capability("sgr0");
  caps.setaf = capability("setaf");
  caps.setab = capability("setab");
  caps.bold = capability("bold");
  caps.blink = capability("blink");
  caps.reverse = capability("rev");
  caps.civis = capability("civis");
  caps.cnorm = capability("cnorm");
  caps.colors = std::max(tigetnum("colors"), 0);
  caps.autoMargins = tigetflag("am") > 0;
  caps.deferredWrap = tigetflag("xenl") > 0;
  for (int b = 0; b < 256; ++b)
    caps.singleColumn[b] = wcwidth(static_cast<wchar_t>(cp437ToUnicode(static_cast<uint8_t>(b)))) == 1;
  caps.graphicsGlyphs = availableGlyphs(std::getenv("TFGRAPHICS"));
  const bool mouse = mouseWanted && !capability("kmous").empty();
  const std::string smcup = capability("smcup"), rmcup = capability("rmcup");
  const std::string smkx = capability("smkx"), rmkx = capability("rmkx");
  std::string bell = capability("bel");

  std::unique_ptr<TerminfoTerminal> t(new TerminfoTerminal(caps, mouse));
  t->cup_ = caps.cup;
  t->cnorm_ = caps.cnorm;
  t->bell_ = bell.empty() ? "\a" : bell;
  t->enter_ = smcup + smkx + caps.civis + (mouse ? kMouseOn : "");
  t->resume_ = smkx + caps.civis + (mouse ? kMouseOn : "");
  t->suspend_ = (mouse ? kMouseOff : "") + caps.sgr0 + rmkx;
  std::string restore = (mouse ? kMouseOff : "") + caps.sgr0 + caps.cnorm + rmkx + rmcup;
  // Every control string above is copied; tiparm needs no terminal entry.
  del_curterm(entry);

  gRestoreLength = std::min(restore.size(), sizeof gRestore);
  std::memcpy(gRestore, restore.data(), gRestoreLength);
  tcgetattr(STDIN_FILENO, &gSaved);
  gResized = 0;
  installHandlers();
  t->renderer_.setSize(rows, cols);
  t->enterModes();
  return t;
}

TerminfoTerminal::TerminfoTerminal(TerminalCaps caps, bool mouse) : renderer_(std::move(caps)), mouse_(mouse) {}

TerminfoTerminal::~TerminfoTerminal() {
  writeAll(STDOUT_FILENO, gRestore, gRestoreLength);
  tcsetattr(STDIN_FILENO, TCSADRAIN, &gSaved);
  removeHandlers();
}

void TerminfoTerminal::enterModes() {
  setRawModes();
  writeAll(enter_);
}

void TerminfoTerminal::checkResize() {
  if (!gResized) return;
  gResized = 0;
  int rows = 0, cols = 0;
  if (terminalSize(rows, cols)) renderer_.setSize(rows, cols);
  renderer_.invalidate();
}

void TerminfoTerminal::present(const Frame& frame, const CursorState& cursor, const PointerState& pointer) {
  checkResize();
  lastFrame_ = frame;
  lastCursor_ = cursor;
  lastPointer_ = pointer;
  havePresented_ = true;
  showingGraphics_ = false;
  writeAll(renderer_.render(frame, cursor, pointer));
}

bool TerminfoTerminal::presentGraphics(const GraphicsScreen& screen) {
  checkResize();
  if (!renderer_.canShowGraphics()) return false;
  lastGraphics_ = screen;
  showingGraphics_ = true;
  havePresented_ = true;
  writeAll(renderer_.renderGraphics(screen));
  return true;
}

std::vector<InputEvent> TerminfoTerminal::readInput() {
  if (gResized && havePresented_ && !suspended_) {
    // A resize redraws at once, even while the program only waits for a key.
    checkResize();
    writeAll(showingGraphics_ ? renderer_.renderGraphics(lastGraphics_)
                              : renderer_.render(lastFrame_, lastCursor_, lastPointer_));
  }
  std::vector<InputEvent> events;
  char buffer[4096];
  for (;;) {
    ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) checkHangup();
    if (n <= 0) break;
    lastByte_ = monotonicNow();
    auto decoded = decoder_.feed(std::string_view(buffer, static_cast<size_t>(n)));
    events.insert(events.end(), decoded.begin(), decoded.end());
  }
  if (decoder_.waiting() && monotonicNow() - lastByte_ >= kEscapeTimeout) {
    auto decoded = decoder_.flushTimeout();
    events.insert(events.end(), decoded.begin(), decoded.end());
  }
  return events;
}

void TerminfoTerminal::checkHangup() {
  // An empty read means no key, or a terminal that has gone; a wait loop
  // that never sleeps in waitForInput (the mouse poll sleeps on the clock)
  // must notice the second too.  Looked at a few times a second only.
  double now = monotonicNow();
  if (now - lastHangupCheck_ < 0.1) return;
  lastHangupCheck_ = now;
  pollfd p{STDIN_FILENO, POLLIN, 0};
  if (poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL))) {
    raise(SIGHUP);
    throw TerminalGone();
  }
}

void TerminfoTerminal::waitForInput(double seconds) {
  if (decoder_.waiting()) seconds = std::min(seconds, lastByte_ + kEscapeTimeout - monotonicNow());
  int ms = static_cast<int>(std::ceil(std::max(seconds, 0.0) * 1000));
  pollfd p{STDIN_FILENO, POLLIN, 0};
  int r = poll(&p, 1, ms);
  if (r > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL))) {
    // The terminal has gone: end as a hangup ends a terminal program,
    // rather than polling a dead descriptor for ever.  A hung-up terminal
    // also reports POLLIN (reads give end of file), so the hangup is what
    // counts.  With the hangup ignored (a parent shell may ignore it for
    // its children), the program ends all the same.
    raise(SIGHUP);
    throw TerminalGone();
  }
}

void TerminfoTerminal::beep() { writeAll(bell_); }

void TerminfoTerminal::suspend(int row, int col) {
  row = std::clamp(row, 1, kScreenRows);
  col = std::clamp(col, 1, kScreenCols);
  writeAll(suspend_ + param(cup_, row - 1, col - 1) + cnorm_);
  tcsetattr(STDIN_FILENO, TCSADRAIN, &gSaved);
  suspended_ = true;
}

void TerminfoTerminal::resume() {
  setRawModes();
  writeAll(resume_);
  renderer_.forgetModes();
  suspended_ = false;
}

}  // namespace tf::platform
