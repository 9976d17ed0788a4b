// What every benchmark program shares: timing a piece of work, the median of several runs, the
// raw read and write of a file's bytes (the floor for any work on that file), and a main that
// reports an escaped error instead of dying with it.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <functional>
#include <string>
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

inline void PutBytes(const std::string& path, const std::string& bytes) {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) throw classlib::Exception("cannot make " + path);
  DWORD written = 0;
  const BOOL ok = WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(h);
  if (!ok || written != bytes.size()) throw classlib::Exception("cannot write " + path);
}

inline std::string GetBytes(const std::string& path) {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) throw classlib::Exception("cannot open " + path);
  LARGE_INTEGER size{};
  GetFileSizeEx(h, &size);
  std::string bytes(static_cast<size_t>(size.QuadPart), '\0');
  DWORD got = 0;
  const BOOL ok = ReadFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr);
  CloseHandle(h);
  if (!ok || got != bytes.size()) throw classlib::Exception("cannot read " + path);
  return bytes;
}

// The same bytes the INI object's way to the disk: a new file in the folder, flushed, moved over
// the old one.
inline void RawWrite(const std::string& path, const std::string& bytes) {
  const std::string temp = path + ".raw";
  HANDLE h = CreateFileA(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) throw classlib::Exception("cannot make " + temp);
  DWORD written = 0;
  const BOOL ok = WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  FlushFileBuffers(h);
  CloseHandle(h);
  if (!ok || written != bytes.size() || !MoveFileExA(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    throw classlib::Exception("cannot write " + temp);
  }
}

// The raw read and write of the file's bytes, the median of three.
inline double RawIO(const std::string& path) {
  std::vector<double> times;
  for (int r = 0; r < 3; ++r) times.push_back(Seconds([&] { RawWrite(path, GetBytes(path)); }));
  return Median(times);
}

// The program's exit code: the benchmark's own (0 goals met, 1 a goal missed), or 2 on an error.
inline int Guarded(const char* program, const std::function<int()>& run) {
  try {
    return run();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", program, e.what());
  }
  return 2;
}

}  // namespace bench
