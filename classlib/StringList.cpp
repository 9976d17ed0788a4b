/*
 * Edits a list of text lines by index and converts it to and from one string, where SetText
 * restores what Text wrote as long as no line itself holds CR or LF.
 */
#include "classlib/StringList.h"

#include <stdexcept>

#include "classlib/Component.h"

namespace classlib {

int StringList::Add(const std::string& line) {
  lines_.push_back(line);
  return Count() - 1;
}

void StringList::Insert(int index, const std::string& line) {
  if (index < 0 || index > Count()) throw std::out_of_range("StringList::Insert");
  lines_.insert(lines_.begin() + index, line);
}

void StringList::Delete(int index) {
  if (index < 0 || index >= Count()) throw std::out_of_range("StringList::Delete");
  lines_.erase(lines_.begin() + index);
}

int StringList::IndexOf(std::string_view line) const {
  for (int i = 0; i < Count(); ++i)
    if (SameName(lines_[static_cast<size_t>(i)], line)) return i;
  return -1;
}

std::string StringList::Text() const {
  std::string text;
  for (const std::string& line : lines_) {
    text += line;
    text += "\r\n";
  }
  return text;
}

void StringList::SetText(std::string_view text) {
  lines_.clear();
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    lines_.emplace_back(text.substr(start, i - start));
    // CR LF counts as one ending, so its LF is skipped: "a\r\nb" gives "a" and "b", while "a\n\nb"
    // keeps an empty line between them.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) lines_.emplace_back(text.substr(start));
}

}  // namespace classlib
