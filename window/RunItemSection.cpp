#include "window/RunItemSection.h"

#include <iterator>

#include "classlib/IniFile.h"

using classlib::IniFile;

namespace {

// An item's keys, in the order the file has them.
constexpr std::string_view kItemKeys[] = {"Unit", "Proc", "Count", "Errors", "Warnings", "Result"};

}  // namespace

void WriteRunItem(IniFile& ini, const std::string& section, const TProcToRun& item) {
  const std::string count = std::to_string(item.Count), errors = std::to_string(item.Errors),
                    warnings = std::to_string(item.Warnings), result = std::to_string(item.TestID);
  const std::string_view values[] = {item.UnitName, item.ProcName, count, errors, warnings, result};
  IniFile::Entry entries[std::size(kItemKeys)];
  for (size_t i = 0; i < std::size(kItemKeys); ++i) entries[i] = {kItemKeys[i], values[i]};
  ini.ReplaceSection(section, entries);
}

void ReadRunItem(IniFile& ini, const std::string& section, TProcToRun& item) {
  std::string_view values[std::size(kItemKeys)];
  ini.ReadKeys(section, kItemKeys, values);
  item.UnitName = values[0];
  item.ProcName = values[1];
  item.Count = IniFile::ToInteger(values[2], 0);
  item.Errors = IniFile::ToInteger(values[3], 0);
  item.Warnings = IniFile::ToInteger(values[4], 0);
  item.TestID = IniFile::ToInteger(values[5], 0);
}
