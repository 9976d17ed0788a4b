// A list of text lines.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace classlib {

class StringList {
 public:
  int Count() const { return static_cast<int>(lines_.size()); }
  const std::string& operator[](int index) const { return lines_.at(static_cast<size_t>(index)); }
  void Set(int index, const std::string& line) { lines_.at(static_cast<size_t>(index)) = line; }
  int Add(const std::string& line);
  void Insert(int index, const std::string& line);
  void Delete(int index);
  void Clear() { lines_.clear(); }
  // The first line equal to the text, without regard to ASCII case; -1 when none is.
  int IndexOf(std::string_view line) const;

  // All lines, each ended by CR LF.
  std::string Text() const;
  // Splits a text into lines at CR LF, LF or CR; a last line without an ending counts.
  void SetText(std::string_view text);

  auto begin() const { return lines_.begin(); }
  auto end() const { return lines_.end(); }

 private:
  std::vector<std::string> lines_;
};

}  // namespace classlib
