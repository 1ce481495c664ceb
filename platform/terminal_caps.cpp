#include "platform/terminal_caps.h"

#include <curses.h>
#include <term.h>

namespace tf::platform {
namespace {

// DOS colour number -> ANSI colour number: DOS has blue at 1 and red at 4,
// cyan at 3 and brown at 6; ANSI has them the other way round.
constexpr int kAnsiOf[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// tputs hands the bytes to a function of one character; this is where they
// go while terminfoPadding runs.
std::string* gPadded = nullptr;

int keepPadded(int c) {
  gPadded->push_back(static_cast<char>(c));
  return c;
}

}  // namespace

std::string terminfoPadding(const std::string& control) {
  if (control.find("$<") == std::string::npos) return control;
  std::string out;
  gPadded = &out;
  tputs(control.c_str(), 1, keepPadded);
  gPadded = nullptr;
  return out;
}

std::string padded(const TerminalCaps& caps, const std::string& control) {
  return caps.padding ? caps.padding(control) : control;
}

std::string formatCapability(const std::string& format, int a) {
  if (format.empty()) return {};
  const char* s = tiparm(format.c_str(), a);
  return s ? s : "";
}

std::string formatCapability(const std::string& format, int a, int b) {
  if (format.empty()) return {};
  const char* s = tiparm(format.c_str(), a, b);
  return s ? s : "";
}

std::string attributeSgr(const TerminalCaps& caps, uint8_t attr) {
  int fg = attr & 15;
  int bg = (attr >> 4) & 7;
  std::string s = caps.sgr0;
  if (caps.colors >= 8 && !caps.setaf.empty() && !caps.setab.empty()) {
    if (fg >= 8 && caps.colors >= 16) {
      s += formatCapability(caps.setaf, kAnsiOf[fg - 8] + 8);
    } else {
      if (fg >= 8) s += caps.bold;
      s += formatCapability(caps.setaf, kAnsiOf[fg & 7]);
    }
    s += formatCapability(caps.setab, kAnsiOf[bg]);
  } else {
    if (bg != 0) s += caps.reverse;
    if (fg >= 8) s += caps.bold;
  }
  if (attr & 0x80) s += caps.blink;
  return s;
}

}  // namespace tf::platform
