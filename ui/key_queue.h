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

// Keys in the order they were typed, up to a bound: like the PC's keyboard
// buffer, a full queue drops the keys that come after, so a huge paste
// neither grows memory nor leaves hours of backlog.  While the abort watch is
// on (F10 during a print job), an F10 is remembered whenever a read takes or
// drops it, also inside a dialog's wait that ends on any key.
class KeyQueue {
 public:
  static constexpr size_t kCapacity = 1024;

  // False when the queue is full and the key is dropped.
  bool push(std::string k);
  bool empty() const { return keys_.empty(); }
  size_t size() const { return keys_.size(); }
  // The oldest key; the queue must not be empty.
  std::string take();
  // Drops every key waiting.
  void dropAll();
  // A key that arrived and is dropped without ever waiting in the queue.
  void drop(const std::string& k);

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
