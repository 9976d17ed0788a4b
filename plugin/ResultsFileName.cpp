/*
 * Derives the results file's path from the project's by text alone, without looking at the disk.
 */
#include "plugin/ResultsFileName.h"

std::string ResultsFileName(const std::string& projectFileName) {
  if (projectFileName.empty()) return {};
  const size_t folderEnd = projectFileName.find_last_of("\\:");
  const size_t dot = projectFileName.rfind('.');
  // In "C:\a.b\proj" the dot at 4 precedes the backslash at 6, so it belongs to the folder and
  // ".ZRR" is appended.
  const bool hasExtension = dot != std::string::npos && (folderEnd == std::string::npos || dot > folderEnd);
  return projectFileName.substr(0, hasExtension ? dot : std::string::npos) + ".ZRR";
}
