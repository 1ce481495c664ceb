/*
 * Keeps typed keys in a bounded deque; take and drop set abortSeen_ when F10 passes them during a
 * watch, and takeAbortKey reports and clears it.
 */
#include "ui/key_queue.h"

#include <algorithm>

namespace tf {

std::string key::extended(uint8_t scanCode) { return std::string(1, '\0') + static_cast<char>(scanCode); }

bool KeyQueue::push(std::string k) {
  if (keys_.size() >= kCapacity) {
    drop(k);
    return false;
  }
  keys_.push_back(std::move(k));
  return true;
}

std::string KeyQueue::take() {
  std::string k = std::move(keys_.front());
  keys_.pop_front();
  if (abortWatch_ && k == key::extended(key::kF10)) abortSeen_ = true;
  return k;
}

void KeyQueue::drop(const std::string& k) {
  // The abort key asks to stop the work, whatever happens to the key itself.
  if (abortWatch_ && k == key::extended(key::kF10)) abortSeen_ = true;
}

void KeyQueue::dropAll() {
  for (const auto& k : keys_) drop(k);
  keys_.clear();
}

void KeyQueue::watchAbortKey(bool on) {
  abortWatch_ = on;
  // Cleared on every switch, so an F10 seen in one watch is not reported in the next.
  abortSeen_ = false;
}

bool KeyQueue::takeAbortKey() {
  if (!abortWatch_) return false;
  const std::string f10 = key::extended(key::kF10);
  auto it = std::find(keys_.begin(), keys_.end(), f10);
  if (it != keys_.end()) {
    // Only the first F10 goes; another one waiting is reported by the next call.
    keys_.erase(it);
    abortSeen_ = true;
  }
  bool seen = abortSeen_;
  abortSeen_ = false;
  return seen;
}

}  // namespace tf
