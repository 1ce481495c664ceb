// Timing a benchmark run: a forked child, timed from fork to exit, with its
// peak memory and CPU time from wait4, and the best of several runs.
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <functional>

namespace bench {

struct RunResult {
  double seconds = 0;
  double cpuSeconds = 0;
  long maxRssKb = 0;
  bool ok = false;
};

// Waits for the child started at start; ok when it exited with status 0.
inline RunResult waitFor(pid_t pid, std::chrono::steady_clock::time_point start) {
  RunResult result;
  int status = 0;
  struct rusage usage {};
  if (::wait4(pid, &status, 0, &usage) < 0) return result;
  result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  result.maxRssKb = usage.ru_maxrss;
  result.cpuSeconds =
      usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  result.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return result;
}

// The fastest of several runs, with the highest peak memory of them all;
// the first failed run instead, if any.
inline RunResult bestOf(int runs, const std::function<RunResult()>& run) {
  RunResult best;
  long rss = 0;
  for (int i = 0; i < runs; ++i) {
    const RunResult result = run();
    if (!result.ok) return result;
    rss = std::max(rss, result.maxRssKb);
    if (!best.ok || result.seconds < best.seconds) best = result;
  }
  best.maxRssKb = rss;
  return best;
}

}  // namespace bench
