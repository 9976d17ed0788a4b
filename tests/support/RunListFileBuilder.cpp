/*
 * Turns one RunListContent into run-list data by three routes: text built in memory,
 * private-profile calls on a disk file, and WriteString calls on an IniFile. The first two go
 * through Keys and so write six keys per routine, while the third picks its keys one by one and
 * writes fewer. Routines and results are numbered from zero in their section names. The remaining
 * helpers put bytes on disk for a test's lifetime and read single keys back.
 */
#include "tests/support/RunListFileBuilder.h"

#include <windows.h>

#include <fstream>

#include "classlib/IniFile.h"

namespace testsupport {

namespace {

// The six keys of a routine, in the order the window writes them.
std::vector<std::pair<const char*, const std::string*>> Keys(const StoredRoutine& r) {
  // The pointers lead into r, so the list must not be used after the routine it was made from is
  // gone.
  return {{"Unit", &r.unit},     {"Proc", &r.proc},         {"Count", &r.count},
          {"Errors", &r.errors}, {"Warnings", &r.warnings}, {"Result", &r.result}};
}

std::string ProcSection(size_t i) { return "Proc" + std::to_string(i); }

}  // namespace

// With name "Zentrel" and the one line "ListCount1=2" the text is "[Zentrel]\r\nListCount1=2\r\n";
// without lines the header stands alone.
std::string Section(const std::string& name, const std::vector<std::string>& lines) {
  std::string text = "[" + name + "]\r\n";
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

std::string RunListBytes(const RunListContent& content) {
  auto routine = [](const std::string& name, const StoredRoutine& r) {
    std::vector<std::string> lines;
    for (const auto& [key, value] : Keys(r)) lines.push_back(std::string(key) + "=" + *value);
    return Section(name, lines);
  };
  std::string text;
  if (content.start) text += routine("StartProc", *content.start);
  if (content.end) text += routine("EndProc", *content.end);
  // The count is taken from items, so two items give "ListCount1=2" followed by Proc0 and Proc1.
  std::vector<std::string> counts{"ListCount1=" + std::to_string(content.items.size())};
  if (content.listCount2) counts.push_back("ListCount2=" + *content.listCount2);
  text += Section("Zentrel", counts);
  for (size_t i = 0; i < content.items.size(); ++i) text += routine(ProcSection(i), content.items[i]);
  for (size_t i = 0; i < content.results.size(); ++i) {
    // A missing entry still uses up its number: values at 0 and 2 with none at 1 give Results0 and
    // Results2.
    if (content.results[i]) text += Section("Results" + std::to_string(i), {"RunResult=" + *content.results[i]});
  }
  return text;
}

std::vector<std::string> WriteProfile(const std::string& file, const RunListContent& content) {
  std::vector<std::string> failed;
  auto write = [&](const std::string& section, const char* key, const std::string& value) {
    // A failed key is noted, for example as "Proc0/Unit", and writing goes on with the next one.
    if (!WritePrivateProfileStringA(section.c_str(), key, value.c_str(), file.c_str()))
      failed.push_back(section + "/" + key);
  };
  auto routine = [&](const std::string& section, const StoredRoutine& r) {
    for (const auto& [key, value] : Keys(r)) write(section, key, *value);
  };
  // The profile functions merge into an existing file, so keys of an earlier content would survive
  // without this. Pass a full path, since they look for a bare name in the Windows folder.
  DeleteFileA(file.c_str());
  if (content.start) routine("StartProc", *content.start);
  if (content.end) routine("EndProc", *content.end);
  write("Zentrel", "ListCount1", std::to_string(content.items.size()));
  for (size_t i = 0; i < content.items.size(); ++i) routine(ProcSection(i), content.items[i]);
  // Written after the routines, yet it lands in the Zentrel section that ListCount1 already
  // opened.
  if (content.listCount2) write("Zentrel", "ListCount2", *content.listCount2);
  for (size_t i = 0; i < content.results.size(); ++i) {
    if (content.results[i]) write("Results" + std::to_string(i), "RunResult", *content.results[i]);
  }
  return failed;
}

void FillRunList(classlib::IniFile& ini, const RunListContent& content) {
  // Stands in for an unset start or end routine, whose unit and procedure are then written as
  // empty strings.
  const StoredRoutine none{};
  const StoredRoutine& start = content.start ? *content.start : none;
  const StoredRoutine& end = content.end ? *content.end : none;
  ini.WriteString("StartProc", "Unit", start.unit);
  ini.WriteString("StartProc", "Proc", start.proc);
  ini.WriteString("EndProc", "Unit", end.unit);
  ini.WriteString("EndProc", "Proc", end.proc);
  ini.WriteString("Zentrel", "ListCount1", std::to_string(content.items.size()));
  for (size_t i = 0; i < content.items.size(); ++i) {
    const StoredRoutine& r = content.items[i];
    ini.WriteString(ProcSection(i), "Unit", r.unit);
    ini.WriteString(ProcSection(i), "Proc", r.proc);
    ini.WriteString(ProcSection(i), "Count", r.count);
    ini.WriteString(ProcSection(i), "Result", r.result);
  }
}

std::string Profile(const std::string& file, const std::string& section, const std::string& key) {
  // Room for 4095 characters and the terminator; a longer value comes back cut off.
  std::vector<char> buffer(4096);
  GetPrivateProfileStringA(section.c_str(), key.c_str(), "<none>", buffer.data(), static_cast<DWORD>(buffer.size()),
                           file.c_str());
  return buffer.data();
}

void WriteBytes(const std::string& file, const std::string& bytes) {
  // Binary mode keeps CRLF from becoming CR CR LF, and the temporary stream closes the file before
  // the function returns.
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

TemporaryFile::TemporaryFile(const std::string& bytes) {
  char folder[MAX_PATH] = {};
  GetTempPathA(MAX_PATH, folder);
  // The process ID keeps test processes running side by side apart, the serial keeps files within
  // one process apart.
  static int serial = 0;
  name_ = std::string(folder) + "zentrel-file-" + std::to_string(GetCurrentProcessId()) + "-" +
          std::to_string(++serial) + ".ZRL";
  WriteBytes(name_, bytes);
}

TemporaryFile::~TemporaryFile() { DeleteFileA(name_.c_str()); }

bool FileExists(const std::string& file) { return GetFileAttributesA(file.c_str()) != INVALID_FILE_ATTRIBUTES; }

}  // namespace testsupport
