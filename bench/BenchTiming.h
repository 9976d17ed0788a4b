// What every benchmark program shares: timing a piece of work, the median of several runs, and a
// main that reports an escaped error instead of dying with it.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <functional>
#include <vector>

#include "classlib/Exceptions.h"

namespace bench {

inline double Seconds(const std::function<void()>& work) {
  LARGE_INTEGER frequency{}, start{}, end{};
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&start);
  work();
  QueryPerformanceCounter(&end);
  return static_cast<double>(end.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart);
}

inline double Median(std::vector<double> times) {
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// The program's exit code: the benchmark's own (0 goals met, 1 a goal missed), or 2 on an error.
inline int Guarded(const char* program, const std::function<int()>& run) {
  try {
    return run();
  } catch (const classlib::Exception& e) {
    std::fprintf(stderr, "%s: %s\n", program, e.Message().c_str());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", program, e.what());
  }
  return 2;
}

}  // namespace bench
