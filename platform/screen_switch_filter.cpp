#include "platform/screen_switch_filter.h"

#include <vector>

namespace tf::platform {
namespace {

// A sequence longer than this is no mode switch anyone sends; it goes out as
// it came rather than being held for ever.
constexpr size_t kLongestHeld = 64;

bool isScreenSwitch(std::string_view parameter) {
  // Leading zeros count for nothing, as the terminal reads the number.
  while (parameter.size() > 1 && parameter.front() == '0') parameter.remove_prefix(1);
  return parameter == "47" || parameter == "1047" || parameter == "1049";
}

}  // namespace

std::string ScreenSwitchFilter::feed(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (char c : bytes) take(c, out);
  return out;
}

std::string ScreenSwitchFilter::flush() {
  std::string out;
  out.swap(held_);
  return out;
}

void ScreenSwitchFilter::take(char c, std::string& out) {
  const bool started = !held_.empty();
  if (!started) {
    if (c == '\x1b')
      held_ = c;
    else
      out += c;
    return;
  }
  const bool parameterByte = (c >= '0' && c <= '9') || c == ';';
  if ((held_.size() == 1 && c == '[') || (held_.size() == 2 && c == '?') ||
      (held_.size() >= 3 && parameterByte && held_.size() < kLongestHeld)) {
    held_ += c;
    return;
  }
  if (held_.size() >= 3 && (c == 'h' || c == 'l')) {
    finish(c, out);
    return;
  }
  // Not a private mode: the held bytes go out as they came, and this byte
  // starts afresh (it may be the ESC of the next sequence).
  out += flush();
  take(c, out);
}

void ScreenSwitchFilter::finish(char final, std::string& out) {
  std::string_view parameters = std::string_view(held_).substr(3);
  std::vector<std::string_view> kept;
  bool switched = false;
  for (;;) {
    size_t end = parameters.find(';');
    std::string_view one = parameters.substr(0, end);
    if (isScreenSwitch(one))
      switched = true;
    else
      kept.push_back(one);
    if (end == std::string_view::npos) break;
    parameters.remove_prefix(end + 1);
  }
  if (!switched) {
    out += held_;
    out += final;
  } else {
    if (!kept.empty()) {
      out += "\x1b[?";
      for (size_t i = 0; i < kept.size(); ++i) {
        if (i > 0) out += ';';
        out += kept[i];
      }
      out += final;
    }
    out += clear_;
  }
  held_.clear();
}

}  // namespace tf::platform
