#include "platform/key_decoder.h"

#include <algorithm>
#include <optional>

#include "platform/cp437.h"

namespace tf::platform {
namespace {

constexpr char kEsc = 0x1b;

// PC scan codes of the extended keys.
constexpr uint8_t kScanUp = 72, kScanDown = 80, kScanLeft = 75, kScanRight = 77;
constexpr uint8_t kScanHome = 71, kScanEnd = 79, kScanPgUp = 73, kScanPgDn = 81;
constexpr uint8_t kScanIns = 82, kScanDel = 83, kScanF1 = 59, kScanF6 = 64;
constexpr uint8_t kScanF11 = 133, kScanF12 = 134, kScanShiftTab = 15, kScanCtrlAt = 3;

InputEvent extended(uint8_t scan) {
  return InputEvent::keyEvent(std::string(1, '\0') + static_cast<char>(scan));
}
InputEvent plain(char c) { return InputEvent::keyEvent(std::string(1, c)); }

bool isParam(unsigned char c) { return c >= 0x30 && c <= 0x3f; }
bool isIntermediate(unsigned char c) { return c >= 0x20 && c <= 0x2f; }
bool isFinal(unsigned char c) { return c >= 0x40 && c <= 0x7e; }

// The decimal numbers of a parameter text such as "1;5"; an empty field is
// 0.  Nothing when a field holds anything but digits.
std::optional<std::vector<int>> numbers(std::string_view params) {
  std::vector<int> out{0};
  for (char c : params) {
    if (c == ';') {
      out.push_back(0);
    } else if (c >= '0' && c <= '9') {
      out.back() = std::min(out.back() * 10 + (c - '0'), 100000);
    } else {
      return std::nullopt;
    }
  }
  return out;
}

// The key of a CSI sequence with a letter or "~" final byte; 0 for none.
uint8_t csiScan(char final, int first) {
  switch (final) {
    case 'A': return kScanUp;
    case 'B': return kScanDown;
    case 'C': return kScanRight;
    case 'D': return kScanLeft;
    case 'H': return kScanHome;
    case 'F': return kScanEnd;
    case 'P': return kScanF1;
    case 'Q': return kScanF1 + 1;
    case 'R': return kScanF1 + 2;
    case 'S': return kScanF1 + 3;
    case 'Z': return kScanShiftTab;
    case '~':
      switch (first) {
        case 1:
        case 7: return kScanHome;
        case 4:
        case 8: return kScanEnd;
        case 2: return kScanIns;
        case 3: return kScanDel;
        case 5: return kScanPgUp;
        case 6: return kScanPgDn;
        case 11:
        case 12:
        case 13:
        case 14:
        case 15: return static_cast<uint8_t>(kScanF1 + first - 11);
        case 17:
        case 18:
        case 19:
        case 20:
        case 21: return static_cast<uint8_t>(kScanF6 + first - 17);
        case 23: return kScanF11;
        case 24: return kScanF12;
        default: return 0;
      }
    default: return 0;
  }
}

// How many bytes a UTF-8 character that starts with this byte has; 0 for a
// byte that cannot start one.
size_t utf8Length(unsigned char lead) {
  if (lead >= 0xc2 && lead <= 0xdf) return 2;
  if (lead >= 0xe0 && lead <= 0xef) return 3;
  if (lead >= 0xf0 && lead <= 0xf4) return 4;
  return 0;
}

}  // namespace

std::vector<InputEvent> KeyDecoder::feed(std::string_view bytes) {
  pending_.append(bytes);
  std::vector<InputEvent> out;
  std::string_view in = pending_;
  size_t pos = 0;
  while (pos < in.size()) {
    if (discarding_ != Discard::none) {
      pos += discard(in.substr(pos));
      continue;
    }
    size_t n = decodeOne(in.substr(pos), out);
    if (n == 0) break;
    pos += n;
  }
  pending_.erase(0, pos);
  return out;
}

std::vector<InputEvent> KeyDecoder::flushTimeout() {
  std::vector<InputEvent> out;
  if (pending_.size() == 1 && pending_[0] == kEsc) out.push_back(plain(kEsc));
  pending_.clear();
  // An over-long sequence that never ended is over too: digits typed later
  // are keys again.
  discarding_ = Discard::none;
  return out;
}

size_t KeyDecoder::discard(std::string_view in) {
  // The bytes a whole sequence would have swallowed: parameters, then
  // intermediates (CSI only), then the final byte.  Any other byte ends it
  // and is decoded afresh.
  size_t pos = 0;
  while (pos < in.size()) {
    unsigned char c = static_cast<unsigned char>(in[pos]);
    if (isParam(c) && discarding_ != Discard::csiIntermediates) {
      ++pos;
    } else if (isIntermediate(c) && discarding_ != Discard::ss3Parameters) {
      discarding_ = Discard::csiIntermediates;
      ++pos;
    } else {
      discarding_ = Discard::none;
      return isFinal(c) ? pos + 1 : pos;
    }
  }
  return pos;
}

size_t KeyDecoder::decodeOne(std::string_view in, std::vector<InputEvent>& out) {
  unsigned char c = static_cast<unsigned char>(in[0]);
  if (c == kEsc) {
    if (in.size() == 1) return 0;
    if (in[1] == '[') return decodeCsi(in, out);
    if (in[1] == 'O') return decodeSs3(in, out);
    if (in[1] == kEsc) {
      out.push_back(plain(kEsc));
      return 1;
    }
    // ESC before another key is how terminals send Alt with it: the key
    // alone is what a PC program sees.
    return 1;
  }
  if (c == '\r' || c == '\n') {
    out.push_back(plain('\r'));
    return 1;
  }
  if (c == 0x7f || c == 0x08) {
    out.push_back(plain('\b'));
    return 1;
  }
  if (c == 0) {  // Ctrl-Space / Ctrl-@, which the PC reports as NUL + 3
    out.push_back(extended(kScanCtrlAt));
    return 1;
  }
  if (c < 0x80) {
    out.push_back(plain(static_cast<char>(c)));
    return 1;
  }
  size_t length = utf8Length(c);
  if (length == 0) return 1;  // a stray continuation or invalid byte
  size_t have = std::min(length, in.size());
  for (size_t i = 1; i < have; ++i)
    if ((static_cast<unsigned char>(in[i]) & 0xc0) != 0x80) return 1;
  if (have < length) return 0;
  size_t pos = 0;
  std::optional<char32_t> ch = decodeUtf8(in.substr(0, length), pos);
  if (!ch) return 1;
  if (std::optional<uint8_t> byte = unicodeToCp437(*ch)) out.push_back(plain(static_cast<char>(*byte)));
  return length;
}

size_t KeyDecoder::decodeCsi(std::string_view in, std::vector<InputEvent>& out) {
  if (in.size() < 3) return 0;
  if (in[2] == 'M') {
    // X10 mouse report: ESC [ M, then 32 + button, 33 + column, 33 + row.
    if (in.size() < 6) return 0;
    int code = static_cast<unsigned char>(in[3]) - 32;
    int col0 = static_cast<unsigned char>(in[4]) - 33;
    int row0 = static_cast<unsigned char>(in[5]) - 33;
    if (code >= 0) mouseReport(code, col0, row0, false, out);
    return 6;
  }
  if (in[2] == '[') {
    // The Linux console's function keys: ESC [ [ A to ESC [ [ E.
    if (in.size() < 4) return 0;
    unsigned char d = static_cast<unsigned char>(in[3]);
    if (d >= 'A' && d <= 'E') {
      out.push_back(extended(static_cast<uint8_t>(kScanF1 + (d - 'A'))));
      return 4;
    }
    return isFinal(d) ? 4 : 3;
  }
  size_t j = 2;
  while (j < in.size() && isParam(static_cast<unsigned char>(in[j]))) ++j;
  const size_t parametersEnd = j;
  while (j < in.size() && isIntermediate(static_cast<unsigned char>(in[j]))) ++j;
  if (j == in.size()) {
    // Its final byte would make it too long: swallowed from here on.
    if (in.size() < kMaxSequence) return 0;
    discarding_ = j > parametersEnd ? Discard::csiIntermediates : Discard::csiParameters;
    return in.size();
  }
  unsigned char final = static_cast<unsigned char>(in[j]);
  if (!isFinal(final)) return j;  // broken off by a byte no sequence holds
  std::string_view params = in.substr(2, j - 2);
  size_t length = j + 1;
  if (length > kMaxSequence) return length;
  if (!params.empty() && params[0] == '<' && (final == 'M' || final == 'm')) {
    // SGR mouse report: ESC [ < button ; column ; row M (press, motion) or
    // m (release), column and row 1-based.
    auto n = numbers(params.substr(1));
    if (n && n->size() == 3) mouseReport((*n)[0], (*n)[1] - 1, (*n)[2] - 1, final == 'm', out);
    return length;
  }
  auto n = numbers(params);
  if (!n) return length;  // private or odd sequences ("?1;2c"): not keys
  if (uint8_t scan = csiScan(static_cast<char>(final), (*n)[0])) out.push_back(extended(scan));
  return length;
}

size_t KeyDecoder::decodeSs3(std::string_view in, std::vector<InputEvent>& out) {
  size_t j = 2;
  while (j < in.size() && isParam(static_cast<unsigned char>(in[j]))) ++j;
  if (j == in.size()) {
    if (in.size() < kMaxSequence) return 0;
    discarding_ = Discard::ss3Parameters;
    return in.size();
  }
  unsigned char final = static_cast<unsigned char>(in[j]);
  if (!isFinal(final)) return j;
  if (j + 1 > kMaxSequence) return j + 1;
  switch (final) {
    case 'A': out.push_back(extended(kScanUp)); break;
    case 'B': out.push_back(extended(kScanDown)); break;
    case 'C': out.push_back(extended(kScanRight)); break;
    case 'D': out.push_back(extended(kScanLeft)); break;
    case 'H': out.push_back(extended(kScanHome)); break;
    case 'F': out.push_back(extended(kScanEnd)); break;
    case 'P':
    case 'Q':
    case 'R':
    case 'S': out.push_back(extended(static_cast<uint8_t>(kScanF1 + (final - 'P')))); break;
    case 'M': out.push_back(plain('\r')); break;  // keypad Enter
    case 'X': out.push_back(plain('=')); break;
    default:
      // The keypad in application mode: ESC O j to ESC O y are * + , - . /
      // and the digits.
      if (final >= 'j' && final <= 'y') out.push_back(plain("*+,-./0123456789"[final - 'j']));
      break;
  }
  return j + 1;
}

void KeyDecoder::mouseReport(int code, int col0, int row0, bool release, std::vector<InputEvent>& out) {
  if (code & (64 | 128)) return;  // wheel and extra buttons: the PC mouse has none
  int low = code & 3;
  int bit = low == 0 ? 1 : low == 2 ? 2 : 0;  // the middle button is not a PC button
  if (code & 32) {
    // Motion tells which button is held, or 3 for none; trust it over a
    // release that went missing outside the window.
    if (low == 3)
      buttons_ = 0;
    else
      buttons_ |= bit;
  } else if (low == 3) {
    buttons_ = 0;  // X10 release: of every button
  } else if (release) {
    buttons_ &= ~bit;
  } else {
    buttons_ |= bit;
  }
  // The PC pointer never leaves the 80 x 25 screen.
  row0 = std::clamp(row0, 0, kScreenRows - 1);
  col0 = std::clamp(col0, 0, kScreenCols - 1);
  out.push_back(InputEvent::mouseEvent(buttons_, row0, col0));
}

}  // namespace tf::platform
