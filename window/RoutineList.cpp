/*
 * Scans the text once and cuts a line at each CR or LF, so "A\r\n\nB" gives "A", an empty line and
 * "B".
 */
#include "window/RoutineList.h"

std::vector<std::string> SplitRoutineList(const std::string& text) {
  const std::string body = text.substr(0, text.find('\0'));
  std::vector<std::string> lines;
  size_t i = 0;
  while (i < body.size()) {
    const size_t start = i;
    while (i < body.size() && body[i] != '\r' && body[i] != '\n') ++i;
    lines.push_back(body.substr(start, i - start));
    if (i < body.size() && body[i] == '\r') ++i;
    if (i < body.size() && body[i] == '\n') ++i;
  }
  return lines;
}
