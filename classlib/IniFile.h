// An INI file in the Windows private-profile format, read once and written once.
//
// The whole file is read at the first use and kept as its lines, so that one save or load costs
// one pass over the file instead of one private-profile call (and one rewrite) per key. Reading
// answers what GetPrivateProfileStringA answers on the same bytes; writing changes only the lines
// of the keys and sections asked for and leaves every other byte of the file as it was.
// Nothing reaches the disk until UpdateFile, which replaces the file whole or not at all.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace classlib {

class IniFile {
 public:
  // A name without a folder stands for a file in the Windows directory, as with the
  // private-profile functions. No file is touched here.
  explicit IniFile(std::string fileName);
  IniFile(const IniFile&) = delete;
  IniFile& operator=(const IniFile&) = delete;

  const std::string& FileName() const { return fileName_; }

  // True when the section lists at least one key (a key with "=" that is no comment).
  bool SectionExists(std::string_view section);
  // Removes every section of that name with all its lines.
  void EraseSection(std::string_view section);
  // Makes the section and the key when missing, else replaces the key's value. A name or value
  // holding a line break, or a key that would not read back as itself, raises
  // "Unable to write to %s".
  void WriteString(std::string_view section, std::string_view key, std::string_view value);
  // Decimal: a minus sign for negative values, no plus sign, no leading zeros.
  void WriteInteger(std::string_view section, std::string_view key, int32_t value);
  // The value as the private-profile functions give it into a 2048-byte buffer: trimmed, one
  // pair of enclosing quotes removed, at most 2047 characters; else the default.
  std::string ReadString(std::string_view section, std::string_view key,
                         std::string_view defaultValue);
  // A decimal number with an optional sign, or up to 32 bits of hexadecimal after "$", "0x" or
  // "0X"; anything else, and a decimal number outside 32 bits, gives the default.
  int32_t ReadInteger(std::string_view section, std::string_view key, int32_t defaultValue);
  // Writes the file when it was changed or does not exist yet: into a new file in the same
  // folder, which then replaces the old one. On any refusal the old file stays as it was and
  // "Unable to write to %s" is raised.
  void UpdateFile();

 private:
  enum class LineKind : uint8_t { Blank, Header, Key, DroppedKey };
  enum class FileState : uint8_t { NotRead, Read, Missing, NoFolder, Unreadable };

  struct Line {
    std::string_view text;  // as in the file, with the line end that followed it
    uint32_t contentEnd = 0;
    uint32_t nameOff = 0, nameLen = 0;
    uint32_t valueOff = 0, valueLen = 0;
    LineKind kind = LineKind::Blank;
    bool hasValue = false;
    bool startsWithEquals = false;

    std::string_view Name() const { return {text.data() + nameOff, nameLen}; }
    std::string_view Value() const { return {text.data() + valueOff, valueLen}; }
  };

  struct Section {
    std::string_view name;
    std::vector<Line> lines;  // the header first, except in the part before the first header
    // Folded name: line of its first key; kept only for sections with many keys, the others
    // are searched line by line.
    std::unordered_map<std::string, uint32_t> keys;
    uint32_t keyCount = 0;
    uint32_t nextSameName = 0;                       // 0: none
    bool erased = false;
  };

  struct SameName {
    uint32_t first, last;
  };

  static Line MakeLine(std::string_view text, size_t contentEnd);
  static void IndexKeys(Section& section);
  static Line* FindLine(Section& section, std::string_view foldedKey);
  [[noreturn]] void RaiseWriteError() const;

  void Load();
  void Parse(std::string_view bytes);
  uint32_t AddSection(std::string_view name);
  std::string_view Store(std::string_view text);
  Section* FindSection(std::string_view trimmedName);
  const Line* FindKey(std::string_view section, std::string_view key);
  void WriteFileBytes(const std::string& bytes) const;

  std::string fileName_;
  std::string path_;
  FileState state_ = FileState::NotRead;
  // Lines are views: of the file as read, and of the texts that writes made, kept in blocks.
  std::string content_;
  std::vector<std::unique_ptr<char[]>> blocks_;
  char* blockNext_ = nullptr;
  size_t blockLeft_ = 0;
  bool changed_ = false;
  std::vector<Section> sections_;  // in file order; section 0 is the part before the first header
  std::unordered_map<std::string, SameName> sectionIndex_;  // folded name
  bool lastFound_ = false;
  std::string lastName_;
  uint32_t lastIndex_ = 0;
};

}  // namespace classlib
