// Time for every pause of the program.  Screens never read the time or sleep
// themselves; they go through a Clock, which is the real one in a terminal and
// a virtual one in tests, so whole dialogs run in microseconds there.
#pragma once

namespace tf::platform {

// Seconds on the system's monotonic clock since some fixed point: the time of
// RealClock, and of the platform's own waits, which run on the real clock
// whatever Clock the screens are given.
double monotonicSeconds();

class Clock {
 public:
  virtual ~Clock() = default;
  // Seconds since some fixed point; never goes backwards.
  virtual double now() = 0;
  virtual void sleep(double seconds) = 0;
};

class RealClock : public Clock {
 public:
  double now() override;
  void sleep(double seconds) override;
};

// Time that moves only when someone sleeps.
class VirtualClock : public Clock {
 public:
  double now() override { return now_; }
  void sleep(double seconds) override {
    if (seconds > 0) now_ += seconds;
  }

 private:
  double now_ = 0;
};

}  // namespace tf::platform
