#include "platform/terminfo_terminal.h"

#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include <curses.h>
#include <term.h>

#include "platform/clock.h"
#include "platform/cp437.h"
#include "platform/image_encoding.h"
#include "platform/terminal_output.h"
#include "platform/terminal_signals.h"

// term.h defines its capabilities as macros (clear, lines, columns, ...);
// this file uses only tigetstr and friends, and the names are wanted for
// other things.
#undef clear
#undef lines
#undef columns
#undef bell

namespace tf::platform {
namespace {

// A lone ESC becomes the Esc key after this long without a further byte.
// Terminal emulators can hand over the rest of a key or mouse sequence
// tens of milliseconds later on a busy machine; a tenth of a second keeps
// those sequences whole and still feels immediate for the Esc key.
constexpr double kEscapeTimeout = 0.1;

// The most one readInput takes from the terminal.  A paste of megabytes is
// read in pieces, and the console keeps only as many keys as its queue holds.
constexpr size_t kMaxReadBytes = 64 * 1024;

// How long the terminal is given to answer the graphics questions.  Every
// terminal answers the device attributes at once; one that answers nothing
// (or a line too slow to be drawn on in pictures) costs this much once.
constexpr double kQueryWait = 0.5;

// The id of the one image the program shows on a kitty terminal.
constexpr int kKittyImageId = 4522;

constexpr const char* kMouseOn = "\x1b[?1000h\x1b[?1002h\x1b[?1003h\x1b[?1006h";
constexpr const char* kMouseOff = "\x1b[?1006l\x1b[?1003l\x1b[?1002l\x1b[?1000l";

// A string capability of the current terminfo entry; "" when absent.
std::string capability(const char* name) {
  const char* s = tigetstr(name);
  if (!s || s == reinterpret_cast<const char*>(-1)) return {};
  return s;
}

bool terminalSize(int& rows, int& cols) {
  winsize ws{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0 || ws.ws_col == 0) return false;
  rows = ws.ws_row;
  cols = ws.ws_col;
  return true;
}

bool singleColumnRange(char32_t from, char32_t to) {
  for (char32_t ch = from; ch <= to; ++ch)
    if (wcwidth(static_cast<wchar_t>(ch)) != 1) return false;
  return true;
}

bool environmentSet(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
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

void setRawModes() {
  termios raw = savedTerminalModes();
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);
  raw.c_lflag |= ISIG;  // Ctrl-C still interrupts, through the signal handlers
  raw.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON | ISTRIP);
  // Ctrl-Z is a key here, as on the PC: a stop would leave the terminal raw.
  raw.c_cc[VSUSP] = _POSIX_VDISABLE;
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  tcsetattr(STDIN_FILENO, TCSADRAIN, &raw);
}

}  // namespace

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
  if (caps.cup.empty())
    return refuse("the terminal type \"" + std::string(term) + "\" cannot position the cursor");

  // The character set of LC_CTYPE, as main set it from the environment.
  const char* codeset = nl_langinfo(CODESET);
  if (std::strcmp(codeset, "UTF-8") != 0)
    return refuse("the locale's character set is " + std::string(codeset) + ", not UTF-8 (try LANG=C.UTF-8)");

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
  caps.columnsOf = [](char32_t ch) { return wcwidth(static_cast<wchar_t>(ch)); };
  caps.graphicsGlyphs = availableGlyphs(std::getenv("TFGRAPHICS"));
  ImageSetting imageSetting;
  imageSetting.tfgraphics = std::getenv("TFGRAPHICS") ? std::getenv("TFGRAPHICS") : "";
  imageSetting.term = term;
  imageSetting.insideMultiplexer = environmentSet("TMUX") || environmentSet("STY");
  imageSetting.brailleShown = singleColumnRange(0x2800, 0x28FF);
  const bool mouse = mouseWanted && !capability("kmous").empty();
  const std::string smcup = capability("smcup"), rmcup = capability("rmcup");
  const std::string smkx = capability("smkx"), rmkx = capability("rmkx");
  std::string bell = capability("bel");

  // Every control string goes to the terminal through tputs, which needs
  // the entry loaded: it stays so while the terminal is the program's.
  caps.padding = terminfoPadding;
  auto pad = [&caps](const std::string& control) { return padded(caps, control); };
  std::unique_ptr<TerminfoTerminal> t(new TerminfoTerminal(caps, mouse));
  t->entry_ = entry;
  t->caps_ = caps;
  t->imageSetting_ = imageSetting;
  t->clear_ = pad(caps.clear);
  t->alternateScreen_ = !smcup.empty();
  t->cnorm_ = pad(caps.cnorm);
  t->bell_ = bell.empty() ? "\a" : pad(bell);
  t->enter_ = pad(smcup + smkx + caps.civis) + (mouse ? kMouseOn : "");
  t->resume_ = pad(smkx + caps.civis) + (mouse ? kMouseOn : "");
  t->suspend_ = (mouse ? kMouseOff : "") + pad(caps.sgr0 + rmkx);
  const std::string restore = (mouse ? kMouseOff : "") + pad(caps.sgr0 + caps.cnorm + rmkx + rmcup);

  installTerminalSignals(restore);
  t->renderer_.setSize(rows, cols);
  t->readWindowSize();
  t->enterModes();
  return t;
}

TerminfoTerminal::TerminfoTerminal(TerminalCaps caps, bool mouse)
    : renderer_(std::move(caps)), mouse_(mouse) {}

TerminfoTerminal::~TerminfoTerminal() {
  restoreTerminalAndSignals();
  if (entry_ != nullptr) del_curterm(static_cast<TERMINAL*>(entry_));
}

void TerminfoTerminal::enterModes() {
  setRawModes();
  writeToTerminal(enter_);
}

void TerminfoTerminal::readWindowSize() {
  winsize ws{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0 || ws.ws_col == 0) return;
  window_ = {ws.ws_row, ws.ws_col, ws.ws_xpixel, ws.ws_ypixel};
}

void TerminfoTerminal::checkResize() {
  if (!takeResize()) return;
  int rows = 0, cols = 0;
  if (terminalSize(rows, cols)) renderer_.setSize(rows, cols);
  readWindowSize();
  renderer_.invalidate();
  resizeToReport_ = true;
  // An image drawn for the old size is the screen's no more: its owner
  // draws one for the new size.
  if (imageShown_ && protocol_ == ImageProtocol::kitty) writeToTerminal(kittyDelete(kKittyImageId));
  imageShown_ = windowRowShown_ = false;
}

void TerminfoTerminal::present(const Frame& frame, const CursorState& cursor, const PointerState& pointer) {
  checkResize();
  lastFrame_ = frame;
  lastCursor_ = cursor;
  lastPointer_ = pointer;
  havePresented_ = true;
  showingGraphics_ = false;
  const bool clears = renderer_.repaintsAll();
  std::string out = renderer_.render(frame, cursor, pointer);
  // The frame cleared the screen, and the image and window row with it.
  if (clears && (imageShown_ || windowRowShown_)) {
    if (imageShown_) out += imageBytes_;
    if (windowRowShown_) out += windowRowBytes_;
    renderer_.forgetModes();
  }
  writeToTerminal(out);
}

ImageProtocol TerminfoTerminal::imageProtocol() {
  if (protocol_) return *protocol_;
  if (std::optional<ImageProtocol> decided = imageProtocolWithoutAsking(imageSetting_)) {
    protocol_ = decided;
    return *protocol_;
  }
  writeToTerminal(std::string(kGraphicsQuery));
  ReplyScanner scanner;
  const double until = monotonicSeconds() + kQueryWait;
  char buffer[1024];
  while (!scanner.done()) {
    const double left = until - monotonicSeconds();
    if (!(left > 0)) break;
    pollfd p{STDIN_FILENO, POLLIN, 0};
    const int r = poll(&p, 1, static_cast<int>(std::ceil(left * 1000)));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) endAfterHangup();
    const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    keepKeys(scanner.feed(std::string_view(buffer, static_cast<size_t>(n))));
  }
  keepKeys(scanner.flush());
  protocol_ = imageProtocolFromReplies(imageSetting_, scanner.replies());
  return *protocol_;
}

void TerminfoTerminal::keepKeys(std::string_view bytes) {
  if (bytes.empty()) return;
  lastByte_ = monotonicSeconds();
  std::vector<InputEvent> decoded = decoder_.feed(bytes);
  keptEvents_.insert(keptEvents_.end(), decoded.begin(), decoded.end());
}

void TerminfoTerminal::presentImage(const GreyImage& image, const CellArea& area) {
  checkResize();
  const ImageProtocol protocol = imageProtocol();
  const auto at = [this](int row, int col) {
    return padded(caps_, formatCapability(caps_.cup, row - 1, col - 1));
  };
  std::string bytes;
  if (!imagesDrawn_) {
    imagesDrawn_ = true;
    // Whatever way the program ends, a kitty terminal lets the image go,
    // and what was drawn over the cells is cleared.
    prependTerminalRestore((protocol == ImageProtocol::kitty ? kittyDelete(kKittyImageId) : "") +
                           padded(caps_, caps_.sgr0) + clear_);
  }
  switch (protocol) {
    case ImageProtocol::kitty:
      bytes = kittyDelete(kKittyImageId) + at(area.row, area.col) +
              kittyImage(image, area.cols, area.rows, kKittyImageId);
      break;
    case ImageProtocol::sixel:
      bytes = sixelImageInBands(image, area.cols, area.rows, window_.cellWidth(), window_.cellHeight(),
                                [&](int row) { return at(area.row + row, area.col); });
      break;
    case ImageProtocol::braille:
    case ImageProtocol::blocks: {
      const std::vector<std::string> rows =
          characterRows(image, area.cols, area.rows, protocol == ImageProtocol::braille);
      const std::string ink = padded(caps_, attributeSgr(caps_, 0x70));  // dark on light
      for (size_t r = 0; r < rows.size(); ++r) {
        const int row = area.row + static_cast<int>(r);
        std::string text = rows[r];
        // The window's last cell would scroll a terminal that wraps at once.
        if (row == window_.rows && area.col + area.cols > window_.cols && caps_.autoMargins &&
            !caps_.deferredWrap) {
          size_t end = text.size();  // the last character left out
          while (end > 0 && (static_cast<unsigned char>(text[end - 1]) & 0xC0) == 0x80) --end;
          text.resize(end > 0 ? end - 1 : 0);
        }
        bytes += at(row, area.col) + ink + text;
      }
      bytes += padded(caps_, caps_.sgr0);
      break;
    }
  }
  imageBytes_ = bytes;
  imageShown_ = true;
  // The picture moved the cursor and set attributes the renderer does not
  // know of.
  renderer_.forgetModes();
  writeToTerminal(bytes);
}

void TerminfoTerminal::presentWindowRow(int row, const std::string& text, uint8_t attribute) {
  checkResize();
  // The window's last cell would scroll a terminal that wraps at once.
  const int room =
      row == window_.rows && caps_.autoMargins && !caps_.deferredWrap ? window_.cols - 1 : window_.cols;
  std::string cells;
  int used = 0;
  for (const char byte : text) {
    if (used == room) break;
    const auto b = static_cast<uint8_t>(byte);
    appendUtf8(cells, caps_.singleColumn[b] ? cp437ToUnicode(b) : U'?');
    ++used;
  }
  cells.append(static_cast<size_t>(std::max(0, room - used)), ' ');
  windowRowBytes_ = padded(caps_, formatCapability(caps_.cup, row - 1, 0)) +
                    padded(caps_, attributeSgr(caps_, attribute)) + cells + padded(caps_, caps_.sgr0);
  windowRowShown_ = true;
  renderer_.forgetModes();
  writeToTerminal(windowRowBytes_);
}

void TerminfoTerminal::removeImage() {
  if (windowRowShown_) {
    windowRowShown_ = false;
    windowRowBytes_.clear();
    renderer_.invalidate();  // its characters stay until the screen is drawn anew
  }
  if (!imageShown_) return;
  imageShown_ = false;
  imageBytes_.clear();
  if (protocol_ == ImageProtocol::kitty) {
    writeToTerminal(kittyDelete(kKittyImageId));
  } else {
    // Pixels and characters stay on the screen until it is drawn anew.
    renderer_.invalidate();
  }
}

bool TerminfoTerminal::presentGraphics(const GraphicsScreen& screen) {
  checkResize();
  if (!renderer_.canShowGraphics()) return false;
  lastGraphics_ = screen;
  showingGraphics_ = true;
  havePresented_ = true;
  writeToTerminal(renderer_.renderGraphics(screen));
  return true;
}

std::vector<InputEvent> TerminfoTerminal::readInput() {
  if (resizePending() && havePresented_ && !suspended_) {
    // A resize redraws at once, even while the program only waits for a key.
    checkResize();
    writeToTerminal(showingGraphics_ ? renderer_.renderGraphics(lastGraphics_)
                                     : renderer_.render(lastFrame_, lastCursor_, lastPointer_));
  }
  std::vector<InputEvent> events;
  events.swap(keptEvents_);
  if (resizeToReport_) {
    resizeToReport_ = false;
    events.push_back(InputEvent::resizeEvent());
  }
  char buffer[4096];
  // A paste can go on arriving for as long as it is read: one call takes a
  // bounded amount, and the rest waits in the terminal for the next.
  for (size_t total = 0; total < kMaxReadBytes;) {
    ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) checkHangup();
    if (n <= 0) break;
    total += static_cast<size_t>(n);
    lastByte_ = monotonicSeconds();
    auto decoded = decoder_.feed(std::string_view(buffer, static_cast<size_t>(n)));
    events.insert(events.end(), decoded.begin(), decoded.end());
    // A short read took all there was; asking again would only find nothing.
    if (static_cast<size_t>(n) < sizeof buffer) break;
  }
  if (decoder_.waiting() && monotonicSeconds() - lastByte_ >= kEscapeTimeout) {
    auto decoded = decoder_.flushTimeout();
    events.insert(events.end(), decoded.begin(), decoded.end());
  }
  return events;
}

void TerminfoTerminal::checkHangup() {
  // An empty read means no key, or a terminal that has gone; work that reads
  // without ever waiting in waitForInput (a print job watching for F10) must
  // notice the second too.  Looked at a few times a second only, and the
  // poll of a wait counts as a look.
  double now = monotonicSeconds();
  if (now - lastHangupCheck_ < 0.1) return;
  lastHangupCheck_ = now;
  pollfd p{STDIN_FILENO, POLLIN, 0};
  if (poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL))) endAfterHangup();
}

bool TerminfoTerminal::waitForInput(double seconds) {
  if (!keptEvents_.empty() || resizeToReport_) return true;
  // An escape sequence left incomplete is finished by its timeout, so the
  // wait ends then; otherwise nothing but input, a resize or the time given
  // ends it, and a wait without a time limit blocks in poll() for as long as
  // nothing happens.
  if (decoder_.waiting()) seconds = std::min(seconds, lastByte_ + kEscapeTimeout - monotonicSeconds());
  int ms = -1;
  if (seconds < kWaitForever) ms = static_cast<int>(std::min(std::ceil(std::max(seconds, 0.0) * 1000), 1e9));
  pollfd p[2] = {{STDIN_FILENO, POLLIN, 0}, {resizeWakeFd(), POLLIN, 0}};
  const nfds_t count = p[1].fd >= 0 ? 2 : 1;
  int r = poll(p, count, ms);
  // This poll would have seen a hangup: readInput need not look again soon.
  lastHangupCheck_ = monotonicSeconds();
  if (r > 0 && (p[0].revents & (POLLHUP | POLLERR | POLLNVAL))) {
    // The terminal has gone: end as a hangup ends a terminal program,
    // rather than polling a dead descriptor for ever.  A hung-up terminal
    // also reports POLLIN (reads give end of file), so the hangup is what
    // counts.
    endAfterHangup();
  }
  // The resize itself is taken by the next readInput.
  if (r > 0 && count == 2 && (p[1].revents & POLLIN)) clearResizeWake();
  // An interrupted wait (a resize) or an escape timeout has something for
  // readInput to do too.
  return r != 0 || decoder_.waiting();
}

void TerminfoTerminal::beep() { writeToTerminal(bell_); }

void TerminfoTerminal::suspend(int row, int col) {
  row = std::clamp(row, 1, kScreenRows);
  col = std::clamp(col, 1, kScreenCols);
  writeToTerminal(suspend_ + padded(caps_, formatCapability(caps_.cup, row - 1, col - 1)) + cnorm_);
  tcsetattr(STDIN_FILENO, TCSADRAIN, &savedTerminalModes());
  suspended_ = true;
}

std::optional<std::string> TerminfoTerminal::childScreenSwitch() const {
  if (!alternateScreen_ || clear_.empty()) return std::nullopt;
  return clear_;
}

void TerminfoTerminal::resume() {
  setRawModes();
  writeToTerminal(resume_);
  renderer_.forgetModes();
  suspended_ = false;
}

}  // namespace tf::platform
