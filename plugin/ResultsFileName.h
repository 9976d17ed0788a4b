// The per-project results file lies beside the project file, with the extension ".ZRR".
#pragma once

#include <string>

// The extension is the part from the last "." after the last "\" or ":"; a name without one
// gets ".ZRR" appended. An empty project name has no results file: the result is empty.
std::string ResultsFileName(const std::string& projectFileName);
