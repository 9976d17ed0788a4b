// What the benchmark programs share: timing, medians, generated run-list files and the
// private-profile route that a file object handing every call to the system would take.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "bench/BenchTiming.h"
#include "classlib/Exceptions.h"
#include "classlib/TreeList.h"
#include "window/fmZentrel.h"

namespace bench {

using Items = std::vector<std::string>;

// Flattens the six fields into one string, so that two run lists can be compared with a plain ==.
// An item read from generated row 3 gives "Unit3|Routine3|4|0|3|1003".
inline std::string Describe(const TProcToRun& item) {
  return item.UnitName + "|" + item.ProcName + "|" + std::to_string(item.Count) + "|" + std::to_string(item.Errors) +
         "|" + std::to_string(item.Warnings) + "|" + std::to_string(item.TestID);
}

// A run-list file of n items with start and end routines, as the writer lays it out; with
// `results` result rows (row i for item i % n) as the per-project results file has them.
inline void Generate(const std::string& path, int n, int results = -1) {
  std::string text;
  auto section = [&](const std::string& name, const std::string& unit, const std::string& proc, int i) {
    // The numbers cycle with i, so neighbouring items differ: i = 10 gives Count 4, Errors 1,
    // Warnings 0, Result 1010.
    text += "[" + name + "]\r\nUnit=" + unit + "\r\nProc=" + proc + "\r\nCount=" + std::to_string(1 + i % 7) +
            "\r\nErrors=" + std::to_string(i % 3) + "\r\nWarnings=" + std::to_string(i % 5) +
            "\r\nResult=" + std::to_string(1000 + i) + "\r\n";
  };
  section("StartProc", "Setup", "OpenApplication", 0);
  section("EndProc", "Setup", "CloseApplication", 0);
  text += "[Zentrel]\r\nListCount1=" + std::to_string(n) + "\r\n";
  // The default of -1 leaves the key out, while 0 writes ListCount2=0 and no rows.
  if (results >= 0) text += "ListCount2=" + std::to_string(results) + "\r\n";
  for (int i = 0; i < n; ++i)
    section("Proc" + std::to_string(i), "Unit" + std::to_string(i % 50), "Routine" + std::to_string(i), i);
  // The row wraps by i % n, so n must be above 0 when results are asked for.
  for (int i = 0; i < results; ++i)
    text += "[Results" + std::to_string(i) + "]\r\nRunResult=" + std::to_string(i % n) + "\r\n";
  // Binary mode keeps each \r\n as built; text mode would make it \r\r\n. The temporary stream
  // closes at the end of the statement, so the file can be read on return.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// What the window holds: start routine, end routine, then the run list in order.
inline Items WindowItems(TfrmZentrel& form) {
  Items items;
  // "none" holds the place, so run-list row i is at index i + 2. Load describes an item here even
  // for an absent section, so its list equals this one only when both routines are set.
  items.push_back(form.StartProc() ? Describe(*form.StartProc()) : "none");
  items.push_back(form.EndProc() ? Describe(*form.EndProc()) : "none");
  for (int i = 0; i < form.dxTreeList1->Count(); ++i)
    items.push_back(Describe(TfrmZentrel::ItemOf(*form.dxTreeList1->Items(i))));
  return items;
}

// The private-profile route: every call one call of the system, as the writer and the reader
// make them.
class ProfileRoute {
 public:
  // Needs a full path: the profile functions look for a bare file name in the Windows directory.
  explicit ProfileRoute(std::string file) : file_(std::move(file)) {}

  // Proc sections left by a longer earlier list stay in the file; Load stops at ListCount1 and
  // doesn't reach them.
  void Save(TfrmZentrel& form, const std::string& caption) {
    if (SectionExists(caption)) EraseSection(caption);
    if (form.StartProc()) WriteItem("StartProc", *form.StartProc());
    if (form.EndProc()) WriteItem("EndProc", *form.EndProc());
    const int rows = form.dxTreeList1->Count();
    WriteString(caption, "ListCount1", std::to_string(rows));
    for (int i = 0; i < rows; ++i)
      WriteItem("Proc" + std::to_string(i), TfrmZentrel::ItemOf(*form.dxTreeList1->Items(i)));
  }

  Items Load(const std::string& caption) {
    Items items;
    items.push_back(Describe(ReadItem("StartProc")));
    items.push_back(Describe(ReadItem("EndProc")));
    // A missing, malformed or negative count reads no rows, and the cap bounds the loop on a huge
    // one.
    const int rows = std::min(ReadInteger(caption, "ListCount1"), 100000);
    for (int i = 0; i < rows; ++i) items.push_back(Describe(ReadItem("Proc" + std::to_string(i))));
    return items;
  }

 private:
  bool SectionExists(const std::string& section) {
    std::vector<char> keys(16384);
    // A null key asks for the names of all keys in the section, so a first character of '\0' means
    // none. A section without keys thus counts as absent, and a cut-off list doesn't matter.
    GetPrivateProfileStringA(section.c_str(), nullptr, "", keys.data(), static_cast<DWORD>(keys.size()), file_.c_str());
    return keys[0] != '\0';
  }
  void EraseSection(const std::string& section) {
    // A null key removes the whole section with its keys.
    if (!WritePrivateProfileStringA(section.c_str(), nullptr, nullptr, file_.c_str())) Refused();
  }
  void WriteString(const std::string& section, const char* key, const std::string& value) {
    if (!WritePrivateProfileStringA(section.c_str(), key, value.c_str(), file_.c_str())) Refused();
  }
  std::string ReadString(const std::string& section, const char* key) {
    // Holds 2047 characters and the terminator; a longer value comes back cut.
    char value[2048];
    GetPrivateProfileStringA(section.c_str(), key, "", value, sizeof value, file_.c_str());
    return value;
  }
  int ReadInteger(const std::string& section, const char* key) {
    const std::string text = ReadString(section, key);
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    // The whole text must be a number: "12" gives 12, but "12x" stops at the x and gives 0, as an
    // absent key does.
    return text.empty() || *end ? 0 : static_cast<int>(value);
  }
  void WriteItem(const std::string& section, const TProcToRun& item) {
    // Erasing first drops keys that the six writes below wouldn't replace. An item thus costs
    // seven system calls, or eight when its section existed.
    if (SectionExists(section)) EraseSection(section);
    WriteString(section, "Unit", item.UnitName);
    WriteString(section, "Proc", item.ProcName);
    WriteString(section, "Count", std::to_string(item.Count));
    WriteString(section, "Errors", std::to_string(item.Errors));
    WriteString(section, "Warnings", std::to_string(item.Warnings));
    WriteString(section, "Result", std::to_string(item.TestID));
  }
  // Mirrors WriteItem key for key, with TestID under "Result"; a field added to one must go into
  // the other and Describe, or the comparison misses it.
  TProcToRun ReadItem(const std::string& section) {
    TProcToRun item;
    item.UnitName = ReadString(section, "Unit");
    item.ProcName = ReadString(section, "Proc");
    item.Count = ReadInteger(section, "Count");
    item.Errors = ReadInteger(section, "Errors");
    item.Warnings = ReadInteger(section, "Warnings");
    item.TestID = ReadInteger(section, "Result");
    return item;
  }
  [[noreturn]] void Refused() const { throw classlib::Exception("Unable to write to " + file_); }

  std::string file_;
};

}  // namespace bench
