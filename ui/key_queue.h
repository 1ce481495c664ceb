// The PC keyboard: key texts as readKey reports them, the keys typed but not
// yet read, and the watch for the abort key of long work.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

namespace tf {

// Extended-key scan codes, as readKey reports them after a NUL.
namespace key {
inline constexpr uint8_t kUp = 72, kDown = 80, kLeft = 75, kRight = 77;
inline constexpr uint8_t kHome = 71, kEnd = 79, kPageUp = 73, kPageDown = 81;
inline constexpr uint8_t kInsert = 82, kDelete = 83;
inline constexpr uint8_t kF1 = 59, kF10 = 68;
inline constexpr char kEnter = 13, kEscape = 27, kBackspace = 8;
std::string extended(uint8_t scanCode);
}  // namespace key

// Keys in the order they were typed.  While the abort watch is on (F10
// during a print job), an F10 is remembered whenever a read takes it, also
// inside a dialog's wait that ends on any key.
class KeyQueue {
 public:
  void push(std::string k) { keys_.push_back(std::move(k)); }
  bool empty() const { return keys_.empty(); }
  // The oldest key; the queue must not be empty.
  std::string take();

  void watchAbortKey(bool on);
  bool watchingAbortKey() const { return abortWatch_; }
  // True, once, when F10 was taken while watching or is waiting now; takes
  // that F10 out of the queue and leaves every other key in it.
  bool takeAbortKey();

 private:
  std::deque<std::string> keys_;
  bool abortWatch_ = false;
  bool abortSeen_ = false;
};

}  // namespace tf
