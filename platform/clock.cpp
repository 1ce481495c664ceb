/*
 * Reads the monotonic clock and sleeps in real time for RealClock.
 */
#include "platform/clock.h"

#include <cerrno>
#include <cmath>
#include <ctime>

namespace tf::platform {

double monotonicSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

double RealClock::now() { return monotonicSeconds(); }

void RealClock::sleep(double seconds) {
  // Written this way round so that NaN returns too, not only zero and negatives.
  if (!(seconds > 0)) return;
  timespec ts{};
  ts.tv_sec = static_cast<time_t>(std::floor(seconds));
  ts.tv_nsec = static_cast<long>((seconds - std::floor(seconds)) * 1e9);
  // nanosleep stores the unslept rest in ts, so a signal does not restart the pause.
  while (nanosleep(&ts, &ts) == -1 && errno == EINTR) {
  }
}

}  // namespace tf::platform
