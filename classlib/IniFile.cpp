#include "classlib/IniFile.h"

#include <windows.h>

#include <algorithm>
#include <optional>
#include <utility>

#include "classlib/Exceptions.h"

namespace classlib {

namespace {

// The private-profile functions hand the value to a buffer of this size.
constexpr size_t kValueBuffer = 2048;

// What the private-profile functions take for white space: ^Z too (old DOS files end with it).
bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == '\x1a';
}

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
  return s;
}

// Names and values pass the private-profile functions as C strings.
std::string_view CutAtNul(std::string_view s) { return s.substr(0, s.find('\0')); }

// Names match without regard to the case of ASCII letters only; that is what the
// private-profile functions do, whatever the code page.
std::string Fold(std::string_view s) {
  std::string folded(s);
  for (char& c : folded) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return folded;
}

bool FoldedEquals(std::string_view name, std::string_view folded) {
  if (name.size() != folded.size()) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    char c = name[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != folded[i]) return false;
  }
  return true;
}

// Sections with no more keys than this are searched line by line: as quick as a hash look-up
// and no index to build and keep for each of the many small sections of a run list.
constexpr uint32_t kDirectSearch = 16;

// How the private-profile functions copy a value or a default into the caller's buffer: one
// pair of matching quotes goes; when the quoted text is longer than the buffer, the cut text
// keeps its end and only the opening quote goes; at exactly the buffer's length the cut also
// takes the last character.
std::string CopyEntry(std::string_view value) {
  bool quoted = false;
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front()) {
    quoted = true;
    value.remove_prefix(1);
  }
  std::string copy(value.substr(0, kValueBuffer - 1));
  if (quoted && kValueBuffer >= value.size()) copy.pop_back();
  return copy;
}

// The private-profile functions drop the trailing blanks of a default, all but its first
// character.
std::string_view StripDefault(std::string_view def) {
  def = CutAtNul(def);
  while (def.size() > 1 && def.back() == ' ') def.remove_suffix(1);
  return def;
}

std::optional<uint32_t> ParseHex(std::string_view digits) {
  if (digits.empty()) return std::nullopt;
  uint64_t value = 0;
  for (char c : digits) {
    int digit;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    else return std::nullopt;
    value = value * 16 + static_cast<uint64_t>(digit);
    if (value > 0xFFFFFFFFu) return std::nullopt;
  }
  return static_cast<uint32_t>(value);
}

std::optional<int32_t> ParseInteger(std::string_view text) {
  if (text.starts_with('$')) {
    if (auto bits = ParseHex(text.substr(1))) return static_cast<int32_t>(*bits);
    return std::nullopt;
  }
  if (text.starts_with("0x") || text.starts_with("0X")) {
    if (auto bits = ParseHex(text.substr(2))) return static_cast<int32_t>(*bits);
    return std::nullopt;
  }
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  const int64_t limit = negative ? int64_t{2147483648} : int64_t{2147483647};
  int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
    if (value > limit) return std::nullopt;
  }
  return static_cast<int32_t>(negative ? -value : value);
}

// The length of the first line end in a run of line-end characters.
size_t FirstLineEnd(std::string_view run) {
  if (run.starts_with("\r\n")) return 2;
  return run.empty() ? 0 : 1;
}

class FileHandle {
 public:
  explicit FileHandle(HANDLE h) : h_(h) {}
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  ~FileHandle() { Close(); }
  bool Valid() const { return h_ != INVALID_HANDLE_VALUE; }
  HANDLE Get() const { return h_; }
  bool Close() {
    if (!Valid()) return true;
    return CloseHandle(std::exchange(h_, INVALID_HANDLE_VALUE)) != FALSE;
  }

 private:
  HANDLE h_;
};

// Removes a temporary file unless it has taken the place of the real one.
class TempFile {
 public:
  explicit TempFile(std::string name) : name_(std::move(name)) {}
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  ~TempFile() {
    if (!name_.empty()) DeleteFileA(name_.c_str());
  }
  const std::string& Name() const { return name_; }
  void Release() { name_.clear(); }

 private:
  std::string name_;
};

}  // namespace

IniFile::IniFile(std::string fileName) : fileName_(std::move(fileName)) {
  const bool hasFolder = fileName_.find_first_of("\\/") != std::string::npos ||
                         (fileName_.size() >= 2 && fileName_[1] == ':');
  if (hasFolder) {
    path_ = fileName_;
  } else {
    char windows[MAX_PATH];
    const UINT length = GetWindowsDirectoryA(windows, MAX_PATH);
    path_ = std::string(windows, length < MAX_PATH ? length : 0) + "\\" + fileName_;
  }
}

void IniFile::RaiseWriteError() const { throw Exception("Unable to write to " + fileName_); }

// Classifies one line as the private-profile functions read it: a header is "[" up to the last
// "]" of the line; any other line that is not blank is a key, its value after the first "=".
IniFile::Line IniFile::MakeLine(std::string_view text, size_t contentEnd) {
  Line line;
  line.text = text;
  line.contentEnd = static_cast<uint32_t>(contentEnd);
  const std::string_view all(line.text);
  const std::string_view content = Trim(all.substr(0, contentEnd));
  if (content.empty()) return line;
  auto place = [&](std::string_view part, uint32_t& off, uint32_t& len) {
    part = CutAtNul(part);
    off = static_cast<uint32_t>(part.data() - line.text.data());
    len = static_cast<uint32_t>(part.size());
  };
  if (content.front() == '[') {
    const size_t close = content.rfind(']');
    if (close != std::string_view::npos && close > 0) {
      line.kind = LineKind::Header;
      place(Trim(content.substr(1, close - 1)), line.nameOff, line.nameLen);
      return line;
    }
  }
  line.kind = LineKind::Key;
  const size_t equals = content.find('=');
  if (equals == std::string_view::npos) {
    place(content, line.nameOff, line.nameLen);
    return line;
  }
  line.startsWithEquals = equals == 0;
  line.hasValue = true;
  place(Trim(content.substr(0, equals)), line.nameOff, line.nameLen);
  place(Trim(content.substr(equals + 1)), line.valueOff, line.valueLen);
  return line;
}

// A key line with nothing before its "=" is passed over when the key before it in the section
// has an empty name too, as the private-profile functions do.
void IniFile::IndexKeys(Section& section) {
  section.keys.clear();
  section.keyCount = 0;
  const Line* previous = nullptr;
  for (Line& line : section.lines) {
    if (line.kind != LineKind::Key && line.kind != LineKind::DroppedKey) continue;
    if (line.startsWithEquals && previous && previous->Name().empty()) {
      line.kind = LineKind::DroppedKey;
      continue;
    }
    line.kind = LineKind::Key;
    previous = &line;
    ++section.keyCount;
  }
  if (section.keyCount <= kDirectSearch) return;
  section.keys.reserve(section.keyCount);
  for (uint32_t i = 0; i < section.lines.size(); ++i) {
    const Line& line = section.lines[i];
    if (line.kind == LineKind::Key) section.keys.try_emplace(Fold(line.Name()), i);
  }
}

IniFile::Line* IniFile::FindLine(Section& section, std::string_view foldedKey) {
  if (section.keyCount > kDirectSearch) {
    const auto it = section.keys.find(std::string(foldedKey));
    return it == section.keys.end() ? nullptr : &section.lines[it->second];
  }
  for (Line& line : section.lines) {
    if (line.kind == LineKind::Key && FoldedEquals(line.Name(), foldedKey)) return &line;
  }
  return nullptr;
}

std::string_view IniFile::Store(std::string_view text) {
  constexpr size_t kBlock = 1 << 16;
  if (text.size() > blockLeft_) {
    const size_t size = std::max(kBlock, text.size());
    blocks_.push_back(std::make_unique<char[]>(size));
    blockNext_ = blocks_.back().get();
    blockLeft_ = size;
  }
  char* const at = blockNext_;
  std::copy(text.begin(), text.end(), at);
  blockNext_ += text.size();
  blockLeft_ -= text.size();
  return {at, text.size()};
}

uint32_t IniFile::AddSection(std::string_view name) {
  const auto index = static_cast<uint32_t>(sections_.size());
  auto [it, added] = sectionIndex_.try_emplace(Fold(name), SameName{index, index});
  if (!added) {
    sections_[it->second.last].nextSameName = index;
    it->second.last = index;
  }
  sections_.emplace_back().name = name;
  return index;
}

void IniFile::Parse(std::string_view bytes) {
  sections_.clear();
  sectionIndex_.clear();
  lastFound_ = false;
  const auto headers = static_cast<size_t>(std::count(bytes.begin(), bytes.end(), '['));
  sections_.reserve(headers + 1);
  sectionIndex_.reserve(headers + 1);
  AddSection({});
  size_t pos = 0;
  while (pos < bytes.size()) {
    const size_t start = pos;
    while (pos < bytes.size() && !IsLineEnd(bytes[pos])) ++pos;
    const size_t contentEnd = pos - start;
    while (pos < bytes.size() && IsLineEnd(bytes[pos])) ++pos;
    Line line = MakeLine(bytes.substr(start, pos - start), contentEnd);
    if (line.kind == LineKind::Header) AddSection(line.Name());
    sections_.back().lines.push_back(std::move(line));
  }
  for (Section& section : sections_) IndexKeys(section);
}

void IniFile::Load() {
  if (state_ != FileState::NotRead) return;
  Parse({});
  FileHandle file(CreateFileA(path_.c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.Valid()) {
    const DWORD error = GetLastError();
    state_ = error == ERROR_FILE_NOT_FOUND   ? FileState::Missing
             : error == ERROR_PATH_NOT_FOUND ? FileState::NoFolder
                                             : FileState::Unreadable;
    return;
  }
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file.Get(), &size) || size.QuadPart > 0x7FFFFFFF) {
    state_ = FileState::Unreadable;
    return;
  }
  std::string bytes(static_cast<size_t>(size.QuadPart), '\0');
  size_t done = 0;
  while (done < bytes.size()) {
    DWORD got = 0;
    if (!ReadFile(file.Get(), bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &got,
                  nullptr)) {
      state_ = FileState::Unreadable;
      return;
    }
    if (got == 0) break;
    done += got;
  }
  bytes.resize(done);
  content_ = std::move(bytes);
  Parse(content_);
  state_ = FileState::Read;
}

// Callers ask for one section several times in a row: the last one found is kept at hand.
IniFile::Section* IniFile::FindSection(std::string_view trimmedName) {
  if (lastFound_ && trimmedName == lastName_) return &sections_[lastIndex_];
  const auto it = sectionIndex_.find(Fold(trimmedName));
  if (it == sectionIndex_.end()) return nullptr;
  lastFound_ = true;
  lastName_.assign(trimmedName);
  lastIndex_ = it->second.first;
  return &sections_[lastIndex_];
}

const IniFile::Line* IniFile::FindKey(std::string_view section, std::string_view key) {
  Load();
  Section* found = FindSection(Trim(CutAtNul(section)));
  if (!found) return nullptr;
  return FindLine(*found, Fold(Trim(CutAtNul(key))));
}

bool IniFile::SectionExists(std::string_view section) {
  Load();
  const auto it = sectionIndex_.find(Fold(CutAtNul(section)));
  if (it == sectionIndex_.end()) return false;
  // The key list that the private-profile functions give ends at its first empty name.
  for (const Line& line : sections_[it->second.first].lines) {
    if (line.kind == LineKind::Key && line.hasValue && !line.Name().starts_with(';')) {
      return !line.Name().empty();
    }
  }
  return false;
}

void IniFile::EraseSection(std::string_view section) {
  Load();
  const std::string folded = Fold(CutAtNul(section));
  const auto it = sectionIndex_.find(folded);
  if (it == sectionIndex_.end()) return;
  for (uint32_t i = it->second.first;;) {
    Section& erased = sections_[i];
    changed_ = changed_ || i != 0 || !erased.lines.empty();
    erased.lines = {};
    erased.keys = {};
    erased.keyCount = 0;
    erased.erased = i != 0;  // the part before the first header stays, emptied
    const uint32_t next = std::exchange(erased.nextSameName, 0);
    if (next == 0) break;
    i = next;
  }
  sectionIndex_.erase(it);
  lastFound_ = false;
  if (folded.empty()) sectionIndex_.try_emplace({}, SameName{0, 0});
}

void IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  // Blanks around the value would not read back; the system drops them as well.
  section = Trim(CutAtNul(section));
  key = Trim(CutAtNul(key));
  value = Trim(CutAtNul(value));
  auto hasLineEnd = [](std::string_view s) { return s.find_first_of("\r\n") != s.npos; };
  if (hasLineEnd(section) || hasLineEnd(key) || hasLineEnd(value)) RaiseWriteError();
  Load();

  Section* target = FindSection(section);
  Line* existing = target ? FindLine(*target, Fold(key)) : nullptr;
  // The existing line keeps the name as the file spells it.
  const std::string_view name = existing ? existing->Name() : key;
  const bool emptyName = name.empty();
  std::string content;
  content.reserve(name.size() + 1 + value.size() + 2);
  content.append(name).append(1, '=').append(value);
  const size_t contentEnd = content.size();
  const Line probe = MakeLine(content, contentEnd);
  if (probe.kind != LineKind::Key || probe.Name() != name) RaiseWriteError();
  if (existing && existing->hasValue && existing->Value() == probe.Value()) return;

  if (!target) {
    const std::string header = "[" + std::string(section) + "]\r\n";
    const Line headerLine = MakeLine(Store(header), header.size() - 2);
    const uint32_t added = AddSection(headerLine.Name());
    sections_[added].lines.reserve(8);  // the header and the six keys of a run item
    sections_[added].lines.push_back(headerLine);
    target = &sections_[added];
  }
  if (existing) {
    // Keep the line end (and the blank lines) that followed the old line.
    content.append(existing->text.substr(existing->contentEnd));
    *existing = MakeLine(Store(content), contentEnd);
  } else {
    // After the section's last line that is not blank, taking over the blank lines behind it.
    auto& lines = target->lines;
    auto last = std::find_if(lines.rbegin(), lines.rend(),
                             [](const Line& l) { return l.kind != LineKind::Blank; });
    const auto at = static_cast<size_t>(lines.rend() - last);
    std::string_view lineEnd = "\r\n";
    if (at > 0) {
      Line& before = lines[at - 1];
      const std::string_view run = before.text.substr(before.contentEnd);
      const size_t keep = FirstLineEnd(run);
      if (keep > 0) lineEnd = run.substr(0, keep);  // the file's own kind of line end
      content.append(lineEnd).append(run.substr(keep));
      before.text = before.text.substr(0, before.contentEnd + keep);
    } else {
      content.append(lineEnd);
    }
    lines.insert(lines.begin() + static_cast<ptrdiff_t>(at), MakeLine(Store(content), contentEnd));
    // Only blank lines follow the new one, so no indexed line moves.
    if (++target->keyCount > kDirectSearch && !emptyName) {
      if (target->keys.empty()) IndexKeys(*target);
      else target->keys.try_emplace(Fold(name), static_cast<uint32_t>(at));
    }
  }
  // Whether a key with an empty name counts depends on the keys before it.
  if (emptyName) IndexKeys(*target);
  changed_ = true;
}

void IniFile::WriteInteger(std::string_view section, std::string_view key, int32_t value) {
  WriteString(section, key, std::to_string(value));
}

std::string IniFile::ReadString(std::string_view section, std::string_view key,
                                std::string_view defaultValue) {
  const Line* line = FindKey(section, key);
  if (line && line->hasValue) return CopyEntry(line->Value());
  const std::string_view def = StripDefault(defaultValue);
  // A file the system cannot open at all gives the default as it stands.
  if (state_ == FileState::NoFolder || state_ == FileState::Unreadable) {
    return std::string(def.substr(0, kValueBuffer - 1));
  }
  return CopyEntry(def);
}

int32_t IniFile::ReadInteger(std::string_view section, std::string_view key,
                             int32_t defaultValue) {
  return ParseInteger(ReadString(section, key, {})).value_or(defaultValue);
}

void IniFile::UpdateFile() {
  Load();
  // A file that is there but could not be read would lose its content.
  if (state_ == FileState::Unreadable) RaiseWriteError();
  if (!changed_ && state_ == FileState::Read) return;

  std::string bytes;
  size_t total = 0;
  for (const Section& section : sections_) {
    for (const Line& line : section.lines) total += line.text.size() + 2;
  }
  bytes.reserve(total);
  for (const Section& section : sections_) {
    if (section.erased) continue;
    for (const Line& line : section.lines) {
      // Only the file's old last line lacks a line end; something may follow it now.
      if (!bytes.empty() && !IsLineEnd(bytes.back())) bytes.append("\r\n");
      bytes.append(line.text);
    }
  }
  WriteFileBytes(bytes);
  state_ = FileState::Read;
  changed_ = false;
}

void IniFile::WriteFileBytes(const std::string& bytes) const {
  char full[MAX_PATH];
  char* namePart = nullptr;
  const DWORD length = GetFullPathNameA(path_.c_str(), MAX_PATH, full, &namePart);
  if (length == 0 || length >= MAX_PATH || !namePart) RaiseWriteError();
  const std::string folder(full, static_cast<size_t>(namePart - full));

  char tempName[MAX_PATH];
  if (!GetTempFileNameA(folder.c_str(), "ini", 0, tempName)) RaiseWriteError();
  TempFile temp(tempName);
  {
    FileHandle file(CreateFileA(temp.Name().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.Valid()) RaiseWriteError();
    size_t done = 0;
    while (done < bytes.size()) {
      const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 24));
      DWORD written = 0;
      if (!WriteFile(file.Get(), bytes.data() + done, chunk, &written, nullptr) || written == 0) {
        RaiseWriteError();
      }
      done += written;
    }
    if (!FlushFileBuffers(file.Get()) || !file.Close()) RaiseWriteError();
  }
  if (!MoveFileExA(temp.Name().c_str(), full, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    RaiseWriteError();
  }
  temp.Release();
}

}  // namespace classlib
