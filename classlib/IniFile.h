// An INI file in the Windows private-profile format, read once and written once.
//
// The whole file is read at the first use, so that one save or load costs one pass over the
// file instead of one private-profile call (and one rewrite) per key. Reading answers what
// GetPrivateProfileStringA answers on the same bytes, also for files that begin with a UTF-8 or
// UTF-16 byte-order mark; writing changes only the lines of the keys and sections asked for and
// leaves every other byte of the file as it was, in the file's own encoding. Nothing reaches the
// disk until UpdateFile, which replaces the file whole or not at all.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace classlib {

class IniFile {
 public:
  // A name without a folder stands for a file in the Windows directory, as with the
  // private-profile functions. No file is touched here.
  explicit IniFile(std::string fileName);
  IniFile(const IniFile&) = delete;
  IniFile& operator=(const IniFile&) = delete;
  ~IniFile();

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
  std::string ReadString(std::string_view section, std::string_view key, std::string_view defaultValue);
  // A decimal number with an optional sign, or up to 32 bits of hexadecimal after "$", "0x" or
  // "0X"; anything else, and a decimal number outside 32 bits, gives the default.
  int32_t ReadInteger(std::string_view section, std::string_view key, int32_t defaultValue);
  // A key of a section and the text that goes with it.
  struct Entry {
    std::string_view key;
    std::string_view value;
  };
  // What a writer of a whole section does in one call: EraseSection when SectionExists, then
  // WriteString of each entry in turn, with the same effects and errors.
  void ReplaceSection(std::string_view section, std::span<const Entry> entries);
  // What a reader of several keys of one section does in one call: `values[i]` becomes what
  // ReadString(section, keys[i], "") gives. The texts are good until the next call on the file.
  void ReadKeys(std::string_view section, std::span<const std::string_view> keys, std::span<std::string_view> values);
  // A value as ReadInteger reads it: the default for text that is no number.
  static int32_t ToInteger(std::string_view text, int32_t defaultValue);

  // Writes the file when it was changed or does not exist yet: into a new file in the same
  // folder, which then takes the old one's place, its attributes and what else the system keeps
  // of it. On any refusal, a read-only file among them, the old file stays as it was and
  // "Unable to write to %s" is raised.
  void UpdateFile();

  // The file's lines in its own encoding; defined where it is used.
  class Document;

 private:
  enum class FileState : uint8_t { NotRead, Read, Missing, NoFolder, Unreadable };

  [[noreturn]] void RaiseWriteError() const;
  void Load();
  void WriteFileBytes();

  std::string fileName_;
  std::string path_;
  FileState state_ = FileState::NotRead;
  std::unique_ptr<Document> document_;
};

}  // namespace classlib
