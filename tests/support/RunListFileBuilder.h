// Run-list files and the per-project results file, written beforehand for the window's readers.
// One description of what such a file holds, and a writer for each way the tests bring it in:
// plain bytes as the window writes them, the private-profile functions, and an INI object in
// memory. They write different bytes on purpose: each reaches the reader by another road.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace classlib {
class IniFile;
}

namespace testsupport {

// A routine as the file stores it; the values are the file's text, so bad ones can be written.
struct StoredRoutine {
  std::string unit;
  std::string proc;
  std::string errors = "0";
  std::string warnings = "0";
  std::string count = "1";
  std::string result = "0";  // the log record's ID
};

// What a run-list or results file holds.
struct RunListContent {
  std::optional<StoredRoutine> start = {};
  std::optional<StoredRoutine> end = {};
  std::vector<StoredRoutine> items = {};
  std::optional<std::string> listCount2 = {};            // none: no such key
  std::vector<std::optional<std::string>> results = {};  // "RunResult" of Results0, ...; none: no section
};

// The file as the window writes it: CRLF lines, the six keys of each routine, the start and end
// routines' sections only when set.
std::string RunListBytes(const RunListContent& content);

// Writes the file afresh with the private-profile functions, section by section as the window
// saves it; answers the keys that could not be written ("section/key").
std::vector<std::string> WriteProfile(const std::string& file, const RunListContent& content);

// Fills an INI object as the reader takes it: the start and end routine's unit and procedure
// (blank when unset), the count, and each routine's unit, procedure, count and log record.
void FillRunList(classlib::IniFile& ini, const RunListContent& content);

// A hand-made section: "[name]" and the lines, CRLF-ended.
std::string Section(const std::string& name, const std::vector<std::string>& lines);

// Writes the bytes as the whole file.
void WriteBytes(const std::string& file, const std::string& bytes);

// A file of these bytes in the temporary folder, removed when it goes.
class TemporaryFile {
 public:
  explicit TemporaryFile(const std::string& bytes);
  ~TemporaryFile();
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  const std::string& Name() const { return name_; }

 private:
  std::string name_;
};

// A key as the private-profile functions read it; "<none>" when it is missing.
std::string Profile(const std::string& file, const std::string& section, const std::string& key);
bool FileExists(const std::string& file);

}  // namespace testsupport
