// A run item's section in a run-list or results file: its routine, its count and its last
// results, under the keys that files in use have.
#pragma once

#include <string>

#include "window/ProcToRun.h"

namespace classlib {
class IniFile;
}

// Replaces the section with the item's keys.
void WriteRunItem(classlib::IniFile& ini, const std::string& section, const TProcToRun& item);
// Fills the item from the section; a missing key gives an empty name or 0.
void ReadRunItem(classlib::IniFile& ini, const std::string& section, TProcToRun& item);
