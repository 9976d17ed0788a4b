#include "classlib/IniFile.h"

#include <windows.h>

#include <emmintrin.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>
#include <optional>
#include <span>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

#include "classlib/Exceptions.h"
#include "classlib/Handle.h"
#include "classlib/Text.h"

namespace classlib {

namespace {

// The private-profile functions hand the value to a buffer of this size.
constexpr size_t kValueBuffer = 2048;

template <class U>
using View = std::basic_string_view<U>;
template <class U>
using Text = std::basic_string<U>;

// What the private-profile functions take for white space: ^Z too (old DOS files end with it).
template <class U>
bool IsSpace(U c) {
  return c == ' ' || (c >= '\t' && c <= '\r') || c == 0x1a;
}

template <class U>
bool IsLineEnd(U c) {
  return c == '\r' || c == '\n';
}

// White space within a line.
template <class U>
bool IsBlank(U c) {
  return IsSpace(c) && !IsLineEnd(c);
}

// The first unit at or after `from` that is `a` or `b`, else the text's size. The load looks for
// these over the whole file: 16 bytes are compared at a time (SSE2, which every CPU that runs a
// current Windows has).
template <class U>
[[gnu::target("sse2"), gnu::always_inline]] inline size_t FindEither(View<U> text, size_t from, U a, U b) {
  constexpr size_t kUnits = 16 / sizeof(U);
  const U* const data = text.data();
  const size_t size = text.size();
  size_t i = from;
  if constexpr (sizeof(U) == 1) {
    const __m128i wantA = _mm_set1_epi8(static_cast<char>(a)), wantB = _mm_set1_epi8(static_cast<char>(b));
    for (; i + kUnits <= size; i += kUnits) {
      const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
      const int hits = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(block, wantA), _mm_cmpeq_epi8(block, wantB)));
      if (hits != 0) return i + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(hits)));
    }
  } else {
    const __m128i wantA = _mm_set1_epi16(static_cast<short>(a)), wantB = _mm_set1_epi16(static_cast<short>(b));
    for (; i + kUnits <= size; i += kUnits) {
      const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
      const int hits = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi16(block, wantA), _mm_cmpeq_epi16(block, wantB)));
      if (hits != 0) return i + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(hits))) / 2;
    }
  }
  for (; i < size; ++i) {
    if (data[i] == a || data[i] == b) return i;
  }
  return size;
}

template <class U>
[[gnu::always_inline]] inline View<U> Trim(View<U> s) {
  while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
  return s;
}

// A plain loop: names and values are short, and the C library's search is a call per use.
template <class U>
size_t Find(View<U> s, U c) {
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == c) return i;
  }
  return View<U>::npos;
}

// Names and values pass the private-profile functions as C strings.
template <class U>
View<U> CutAtNul(View<U> s) {
  return s.substr(0, Find(s, U{}));
}

// Short texts are copied and compared in place: a call into the C library costs more here than
// the few characters themselves (this file is built without turning such loops into calls).
template <class U>
U* Put(U* to, View<U> from) {
  for (U c : from) *to++ = c;
  return to;
}

template <class U>
bool Equal(View<U> a, View<U> b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

// Names match without regard to the case of ASCII letters only (FoldAscii); that is what the
// private-profile functions do, whatever the code page.
template <class U>
[[gnu::always_inline]] inline bool SameName(View<U> a, View<U> b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i] && FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  }
  return true;
}

// Folds the ASCII letters of the units packed in a word (four bytes or two UTF-16 units) as
// FoldAscii does, all at once: the high bit of each lane tells whether it holds one of a to z.
template <class U>
uint32_t FoldWord(uint32_t word) {
  constexpr uint32_t kHigh = sizeof(U) == 1 ? 0x80808080u : 0x80008000u;
  constexpr uint32_t kOnes = sizeof(U) == 1 ? 0x01010101u : 0x00010001u;
  constexpr uint32_t kLane = sizeof(U) == 1 ? 0x80u : 0x8000u;
  const uint32_t low = word & ~kHigh;  // no lane carries into the next below
  const uint32_t fromA = low + (kLane - 'a') * kOnes;
  const uint32_t pastZ = low + (kLane - 'z' - 1) * kOnes;
  const uint32_t letters = fromA & ~pastZ & ~word & kHigh;
  return word - letters / (kLane / 0x20);  // each letter's lane less 0x20
}

// Hashes a name as FoldAscii folds it, a word at a time: a load hashes every section's name.
template <class U>
[[gnu::always_inline]] inline uint32_t NameHash(View<U> name) {
  constexpr size_t kPerWord = sizeof(uint32_t) / sizeof(U);
  uint32_t hash = 2166136261u ^ static_cast<uint32_t>(name.size());
  const auto mix = [&](uint32_t word) { hash = (std::rotl(hash, 5) ^ word) * 0x9E3779B1u; };
  size_t i = 0;
  for (; i + kPerWord <= name.size(); i += kPerWord) {
    uint32_t word;
    std::memcpy(&word, name.data() + i, sizeof word);
    mix(FoldWord<U>(word));
  }
  if (i < name.size()) {
    uint32_t word = 0;
    for (size_t shift = 0; i < name.size(); ++i, shift += 8 * sizeof(U)) {
      word |= static_cast<uint32_t>(std::make_unsigned_t<U>(FoldAscii(name[i]))) << shift;
    }
    mix(word);
  }
  // The low bits pick the slot; mixed, so that names that differ in one digit spread.
  hash ^= hash >> 16;
  hash *= 0x85ebca6bu;
  hash ^= hash >> 13;
  hash *= 0xc2b2ae35u;
  return hash ^ (hash >> 16);
}

// Sections with no more keys than this are searched line by line: as quick as a hash look-up
// and no index to build for each of the many small sections of a run list.
constexpr uint32_t kDirectSearch = 16;

// Sections of no more text than this are searched in their text for a key written when they are
// not in use: a bound on the work that such a search repeats.
constexpr uint32_t kInPlace = 512;

// The most keys that the calls taking a section's keys at once handle together; more go key by
// key.
constexpr size_t kTogether = 16;

// How the private-profile functions copy a value into the caller's buffer: one pair of matching
// quotes goes; when the quoted text is longer than the buffer, the cut text keeps its end and
// only the opening quote goes; at exactly the buffer's length the cut also takes the last
// character.
template <class U>
View<U> CopyEntry(View<U> value) {
  bool quoted = false;
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
    quoted = true;
    value.remove_prefix(1);
  }
  View<U> copy = value.substr(0, kValueBuffer - 1);
  if (quoted && kValueBuffer >= value.size()) copy.remove_suffix(1);
  return copy;
}

// Cuts the text at its NUL and trims it, in one pass that also tells whether a line end is left
// inside, which would make a line of its own: false then.
bool Writable(std::string_view& text) {
  // Most names and values hold no blank at all: nothing to cut or to look at twice.
  size_t plain = 0;
  while (plain < text.size() && static_cast<unsigned char>(text[plain]) > ' ') ++plain;
  if (plain == text.size()) return true;
  size_t first = 0, end = 0;
  bool started = false, lineEnd = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // Blanks, line ends and the NUL all lie at or below the space: one test passes over the rest.
    if (static_cast<unsigned char>(c) <= ' ') {
      if (c == '\0') break;
      if (IsSpace(c)) {
        lineEnd = lineEnd || (started && IsLineEnd(c));
        continue;
      }
    }
    if (lineEnd) return false;
    if (!started) first = i;
    started = true;
    end = i + 1;
  }
  text = text.substr(first, end - first);
  return true;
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

// Where the line that `pos` is in ends, its line ends included; `contentEnd` is where they begin.
template <class U>
[[gnu::always_inline]] inline size_t LineAfter(View<U> text, size_t pos, size_t& contentEnd) {
  while (pos < text.size() && !IsLineEnd(text[pos])) ++pos;
  contentEnd = pos;
  while (pos < text.size() && IsLineEnd(text[pos])) ++pos;
  return pos;
}

// The length of the first line end in a run of line-end characters.
template <class U>
size_t FirstLineEnd(View<U> run) {
  if (run.size() >= 2 && run[0] == '\r' && run[1] == '\n') return 2;
  return run.empty() ? 0 : 1;
}

// The name of a header line, "[" up to the last "]" of the line; none for any other line. Like
// Trim and NameHash, made part of the load's scan, which calls it for every header.
template <class U>
[[gnu::always_inline]] inline std::optional<View<U>> HeaderName(View<U> content) {
  if (content.empty() || content.front() != '[') return std::nullopt;
  const size_t close = content.rfind(']');
  if (close == View<U>::npos || close == 0) return std::nullopt;
  return CutAtNul(Trim(content.substr(1, close - 1)));
}

// The encodings that the private-profile functions tell by a byte-order mark.
enum class Encoding : uint8_t { Ansi, Utf8, Utf16Le, Utf16Be };

// Text in the system's code page, the caller's side of every name and value.
std::wstring Widen(std::string_view text, UINT codePage) {
  std::wstring wide;
  if (text.empty()) return wide;
  const int n = MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  wide.resize(static_cast<size_t>(n));
  MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
  return wide;
}

std::string Narrow(std::wstring_view wide, UINT codePage) {
  std::string text;
  if (wide.empty()) return text;
  const int n =
      WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
  text.resize(static_cast<size_t>(n));
  WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()), text.data(), n, nullptr, nullptr);
  return text;
}

// What the ANSI private-profile functions give for a value they hold as UTF-16: the code page's
// own character, a look-alike, or "?"; never more than the buffer takes.
std::string AnsiAnswer(std::wstring_view value) {
  std::string answer = Narrow(CopyEntry(value), CP_ACP);
  if (answer.size() > kValueBuffer - 1) answer.resize(kValueBuffer - 1);
  return answer;
}

// Memory for text that lines refer to: blocks that never move, handed out in order.
template <class U>
class Arena {
 public:
  U* Take(size_t n) {
    if (n > left_) {
      const size_t size = std::max<size_t>(kBlock, n);
      blocks_.push_back(std::make_unique_for_overwrite<U[]>(size));
      next_ = blocks_.back().get();
      left_ = size;
    }
    U* const at = next_;
    next_ += n;
    left_ -= n;
    return at;
  }
  // The last `n` units handed out come back unused.
  void GiveBack(size_t n) {
    next_ -= n;
    left_ += n;
  }
  // Everything handed out is given up; the first block is kept for what comes next.
  void Reset() {
    if (blocks_.empty()) return;
    blocks_.resize(1);
    next_ = blocks_[0].get();
    left_ = kBlock;
  }

 private:
  static constexpr size_t kBlock = (1 << 16) / sizeof(U);
  std::vector<std::unique_ptr<U[]>> blocks_;
  U* next_ = nullptr;
  size_t left_ = 0;
};

// Records in blocks that never move: growing copies none of them, and takes memory only as
// records come, where a vector would copy every record and hold twice the room while it grows.
template <class T>
class Records {
 public:
  T& operator[](size_t i) { return blocks_[i >> kShift][i & kMask]; }
  const T& operator[](size_t i) const { return blocks_[i >> kShift][i & kMask]; }
  size_t size() const { return size_; }
  T& back() { return (*this)[size_ - 1]; }
  // A new record, as T{} makes it.
  [[gnu::always_inline]] T& emplace_back() {
    if ((size_ >> kShift) == blocks_.size()) AddBlock();
    return (*this)[size_++];
  }

 private:
  static constexpr size_t kShift = 12, kBlock = size_t{1} << kShift, kMask = kBlock - 1;
  [[gnu::noinline]] void AddBlock() { blocks_.push_back(std::make_unique<T[]>(kBlock)); }
  std::vector<std::unique_ptr<T[]>> blocks_;
  size_t size_ = 0;
};

// An open-addressing hash table of entry numbers, found by a name that folds like the
// private-profile functions' names. The caller says what the name of an entry is; each slot
// keeps its name's hash beside it, so that a look-up reads a name only where the hash matches.
template <class U>
class NameTable {
 public:
  // Where the entry of that name is, or the empty slot where it would go: a place that stays
  // until the table grows.
  template <class NameOf>
  size_t Find(View<U> name, const NameOf& nameOf) {
    return Find(name, NameHash(name), nameOf);
  }
  // The same, with the name's hash (NameHash) at hand.
  template <class NameOf>
  size_t Find(View<U> name, uint32_t hash, const NameOf& nameOf) {
    if (slots_.empty()) slots_.resize(16);
    const size_t mask = slots_.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
      Entry& slot = slots_[i];
      if (slot.entry == 0) {
        slot.hash = hash;
        return i;
      }
      if (slot.hash == hash && SameName(nameOf(slot.entry - 1), name)) return i;
    }
  }
  // Asks the memory early for the slot where a look-up of that hash begins. Written out: the
  // build's target CPU has no such instruction, so the compiler's own prefetch gives nothing.
  void Prefetch(uint32_t hash) const {
    if (!slots_.empty()) asm volatile("prefetcht0 %0" : : "m"(slots_[hash & (slots_.size() - 1)]));
  }
  // The entry at a place (its number + 1), or 0 for an empty slot.
  uint32_t& At(size_t place) { return slots_[place].entry; }
  // The entry of that name, or the empty slot where it would go. The reference is good until the
  // next Filled.
  template <class NameOf>
  uint32_t& Slot(View<U> name, const NameOf& nameOf) {
    return At(Find(name, nameOf));
  }
  // Counts the times the table grew, which moves every place.
  uint32_t Growth() const { return growth_; }
  // Called when an empty slot was given an entry; true when the table grew.
  bool Filled() {
    if (++count_ * 2 <= slots_.size()) return false;
    std::vector<Entry> old(slots_.size() * 2);
    old.swap(slots_);
    ++growth_;
    const size_t mask = slots_.size() - 1;
    for (const Entry& entry : old) {
      if (entry.entry == 0) continue;
      size_t i = entry.hash & mask;
      while (slots_[i].entry != 0) i = (i + 1) & mask;
      slots_[i] = entry;
    }
    return true;
  }
  // Calls `visit` with the place and the entry of every slot that has one.
  template <class Visit>
  void EachEntry(const Visit& visit) const {
    for (size_t i = 0; i < slots_.size(); ++i) {
      if (slots_[i].entry != 0) visit(i, slots_[i].entry);
    }
  }
  void Clear() {
    slots_ = {};
    count_ = 0;
    ++growth_;
  }
  // Room for that many entries without growing.
  void Reserve(size_t entries) {
    size_t size = 16;
    while (size < entries * 2) size *= 2;
    if (count_ == 0 && size > slots_.size()) {
      slots_.resize(size);
      ++growth_;
    }
  }

 private:
  struct Entry {
    uint32_t entry = 0;
    uint32_t hash = 0;
  };
  std::vector<Entry> slots_;
  size_t count_ = 0;
  uint32_t growth_ = 0;
};

// The temporary file's bytes go out through this buffer.
class Sink {
 public:
  Sink(HANDLE file, bool swapBytes)
      : file_(file), swap_(swapBytes), buffer_(std::make_unique_for_overwrite<char[]>(kSize)) {}

  template <class U>
  void Put(View<U> text) {
    const char* bytes = reinterpret_cast<const char*>(text.data());
    size_t left = text.size() * sizeof(U);
    while (left > 0 && !failed_) {
      if (used_ == kSize) Flush();
      const size_t n = std::min(left, kSize - used_);
      char* const to = buffer_.get() + used_;
      std::memcpy(to, bytes, n);
      if (sizeof(U) == 2 && swap_) {
        for (size_t i = 0; i + 1 < n; i += 2) std::swap(to[i], to[i + 1]);
      }
      used_ += n;
      bytes += n;
      left -= n;
    }
  }
  bool Flush() {
    size_t done = 0;
    while (done < used_ && !failed_) {
      DWORD written = 0;
      if (!WriteFile(file_, buffer_.get() + done, static_cast<DWORD>(used_ - done), &written, nullptr) ||
          written == 0) {
        failed_ = true;
      }
      done += written;
    }
    used_ = 0;
    return !failed_;
  }

 private:
  static constexpr size_t kSize = 1 << 20;  // even: a UTF-16 unit never spans two buffers
  HANDLE file_;
  bool swap_;
  std::unique_ptr<char[]> buffer_;
  size_t used_ = 0;
  bool failed_ = false;
};

}  // namespace

// The file's lines, kept as the text of each section. The one section in use is also held as
// its lines, so that memory follows the file's size and each section is taken apart only while
// it is asked about or written.
class IniFile::Document {
 public:
  virtual ~Document() = default;
  virtual bool SectionExists(std::string_view section) = 0;
  virtual void EraseSection(std::string_view section) = 0;
  // False when the key would not read back as itself. Names and value come trimmed.
  virtual bool Write(std::string_view section, std::string_view key, std::string_view value) = 0;
  // The value as the ANSI private-profile functions give it, good until the next call; none for
  // a missing key.
  virtual std::optional<std::string_view> Read(std::string_view section, std::string_view key) = 0;
  // Replaces the section with the entries, as EraseSection when SectionExists and Write of each
  // entry do; names and values come trimmed. False, with nothing changed, when the entries must
  // go the general way.
  virtual bool Replace(std::string_view section, std::span<const IniFile::Entry> entries) = 0;
  // What Read gives for each key, an empty text for a missing one; good until the next call.
  virtual void ReadKeys(std::string_view section, std::span<const std::string_view> keys,
                        std::span<std::string_view> values) = 0;
  virtual bool Changed() const = 0;
  virtual void Saved() = 0;
  // Writes the whole file; false when the system refused a write.
  virtual bool Save(HANDLE file) = 0;
};

namespace {

template <class U>
class Lines final : public IniFile::Document {
 public:
  // The text that comes before `start` is the byte-order mark; it is written back as it was.
  Lines(Text<U> content, size_t start, Encoding encoding)
      : content_(std::move(content)), start_(start), encoding_(encoding) {
    Parse();
  }

  bool SectionExists(std::string_view section) override {
    const uint32_t found = Head(CutAtNul(section));
    if (found == kNone) return false;
    // The key list that the private-profile functions give ends at its first empty name. Only
    // the lines up to the first key are looked at.
    bool listed = false;
    KeyRule rule;
    auto decides = [&](const Line& line) {
      if (!rule.Counts(line) || !line.hasValue || line.Name().starts_with(U{';'})) return false;
      listed = !line.Name().empty();
      return true;
    };
    if (found == current_) {
      std::any_of(lines_.begin(), lines_.end(), decides);
    } else {
      EachLine(sections_[found].Text(), decides);
    }
    return listed;
  }

  void EraseSection(std::string_view section) override {
    const uint32_t head = Head(CutAtNul(section));
    if (head == kNone) return;
    if (current_ != kNone && SameName(sections_[current_].Name(), sections_[head].Name())) Leave();
    for (uint32_t i = head;;) {
      Section& erased = sections_[i];
      changed_ = changed_ || i != 0 || erased.size != 0;
      erased.text = nullptr;
      erased.size = 0;
      erased.erased = i != 0;  // the part before the first header stays, emptied
      const uint32_t next = std::exchange(erased.next, 0);
      if (next == 0) break;
      i = next;
    }
    // The name's slot keeps its emptied first section until a section of that name is made again.
    sections_[head].last = head;
    askedSection_ = kNone;
  }

  bool Write(std::string_view sectionText, std::string_view keyText, std::string_view valueText) override {
    const View<U> key = Units(keyText, keyBuffer_);
    const View<U> value = Units(valueText, valueBuffer_);
    uint32_t target = Head(sectionText);
    // Where the table would hold the name, when no section of it is found.
    const size_t freePlace = askedPlace_;
    Line* existing = nullptr;
    if (target == kNone) {
      Leave();
    } else {
      // The same value again changes nothing: the section need not be taken apart for it.
      if (SearchesInPlace(target, key)) {
        const std::optional<Line> found = FindInPlace(target, key);
        if (found && found->hasValue && Equal(found->Value(), value)) return true;
      }
      Focus(target);
      existing = FindLine(key);
    }
    // The existing line keeps the name as the file spells it.
    const View<U> name = existing ? existing->Name() : key;
    // What follows "name=value": the old line's end (and blank lines), or the line end of the line
    // it comes after (the file's own kind) and the blank lines behind that line.
    size_t at = 0;
    size_t keep = 0;
    View<U> lineEnd(kLineEnd, 2), rest;
    if (existing) {
      lineEnd = existing->text.substr(existing->contentEnd);
    } else if (target != kNone) {
      auto last = std::find_if(lines_.rbegin(), lines_.rend(), [](const Line& l) { return l.kind != LineKind::Blank; });
      at = static_cast<size_t>(lines_.rend() - last);
      if (at > 0) {
        const Line& before = lines_[at - 1];
        const View<U> run = before.text.substr(before.contentEnd);
        keep = FirstLineEnd(run);
        if (keep > 0) lineEnd = run.substr(0, keep);
        rest = run.substr(keep);
      }
    }
    const size_t contentEnd = name.size() + 1 + value.size();
    const size_t lineSize = contentEnd + lineEnd.size() + rest.size();
    // A section made anew is written where its text stays, header and lines one after the other,
    // so that it is already whole when it is left.
    const View<U> section = target == kNone ? Units(sectionText, nameBuffer_) : View<U>();
    const size_t headerSize = target == kNone ? section.size() + 4 : 0;
    Arena<U>& arena = target == kNone || made_ ? blocks_ : scratch_;
    U* const header = arena.Take(headerSize + lineSize);
    U* const text = header + headerSize;
    U* to = Put(text, name);
    *to++ = U{'='};
    Put(Put(Put(to, value), lineEnd), rest);
    const Line line = MakeLine({text, lineSize}, contentEnd);
    const bool refused = line.kind != LineKind::Key || !Equal(line.Name(), name);
    if (refused || (existing && existing->hasValue && Equal(existing->Value(), line.Value()))) {
      arena.GiveBack(headerSize + lineSize);
      return !refused;
    }

    if (target == kNone) {
      *header = U{'['};
      Put(Put(header + 1, section), View<U>(kHeaderEnd, 3));
      const Line headerLine = MakeLine({header, headerSize}, section.size() + 2);
      target = AddSection(headerLine.Name(), freePlace);
      // The writer's next keys go to the same section.
      Remember(sectionText, sections_[target].place, target);
      current_ = target;
      made_ = true;
      lines_.push_back(headerLine);
      at = 1;
      keep = 2;  // the header's own line end
    }
    if (existing) {
      *existing = line;
    } else {
      if (at > 0) {
        Line& before = lines_[at - 1];
        before.text = before.text.substr(0, before.contentEnd + keep);
      }
      lines_.insert(lines_.begin() + static_cast<ptrdiff_t>(at), line);
      // Only blank lines follow the new one, so no indexed line moves.
      if (++keyCount_ > kDirectSearch && !name.empty()) {
        if (keyCount_ == kDirectSearch + 1) {
          IndexKeys();
        } else {
          uint32_t& slot = keys_.Slot(name, LineName());
          slot = static_cast<uint32_t>(at) + 1;
          keys_.Filled();
        }
      }
    }
    // Whether a key with an empty name counts depends on the keys before it.
    if (name.empty()) IndexKeys();
    dirty_ = true;
    changed_ = true;
    return true;
  }

  std::optional<std::string_view> Read(std::string_view section, std::string_view key) override {
    const uint32_t found = Head(section);
    if (found == kNone) return std::nullopt;
    const View<U> name = Units(key, keyBuffer_);
    // A reader asks for each small section's keys once, in about the order of its lines: they are
    // found in its text, and the section is not taken apart for them.
    std::optional<Line> inText;
    const Line* line = nullptr;
    if (SearchesInPlace(found, name)) {
      inText = FindInPlace(found, name);
      if (inText) line = &*inText;
    } else {
      Focus(found);
      line = FindLine(name);
    }
    if (!line || !line->hasValue) return std::nullopt;
    return Answer(line->Value(), answer_);
  }

  bool Replace(std::string_view sectionText, std::span<const IniFile::Entry> entries) override {
    // A section without a name is the part before the first header, which stays where it is.
    // No entries: erasing the section is all the general way does.
    if (entries.size() > kTogether || entries.empty() || sectionText.empty()) return false;
    const bool exists = Head(sectionText) != kNone;
    // A section of the name that lists no key takes the writes where it stands.
    if (exists && !SectionExists(sectionText)) return false;
    // The table's slot for the name is written when the section is made anew; found by its place
    // in the file, the old section tells that slot, which is asked for now.
    if (exists) names_.Prefetch(static_cast<uint32_t>(askedPlace_));
    // The section's text is laid down whole, as the writes would leave it: the header, then one
    // line for each entry.
    const View<U> section = Units(sectionText, nameBuffer_);
    size_t size = section.size() + 4;
    for (size_t i = 0; i < entries.size(); ++i) {
      units_[i] = Units(entries[i].key, keyUnits_[i]);
      values_[i] = Units(entries[i].value, valueUnits_[i]);
      size += units_[i].size() + values_[i].size() + 3;
    }
    U* const header = blocks_.Take(size);
    *header = U{'['};
    U* to = Put(Put(header + 1, section), View<U>(kHeaderEnd, 3));
    // Names and values come trimmed and without NUL. A header's name reads up to its last "]",
    // which is the one written after it; a key's name reads back as itself unless it holds "=" or
    // begins with "[".
    const View<U> headerName(header + 1, section.size());
    for (size_t i = 0; i < entries.size(); ++i) {
      U* const text = to;
      to = Put(text, units_[i]);
      *to++ = U{'='};
      to = Put(Put(to, values_[i]), View<U>(kLineEnd, 2));
      // A name without text, or one written twice, goes the general way: the key before it
      // decides whether it counts, or the second write changes the first line.
      const View<U> key = units_[i];
      bool general = key.empty();
      if (!general && (key.front() == U{'['} || Find(key, U{'='}) != View<U>::npos)) {
        const Line line = MakeLine({text, static_cast<size_t>(to - text)}, static_cast<size_t>(to - text) - 2);
        general = line.kind != LineKind::Key || !Equal(line.Name(), key);
      }
      for (size_t j = 0; j < i && !general; ++j) general = SameName(units_[j], key);
      if (general) {
        blocks_.GiveBack(size);
        return false;
      }
    }
    if (exists) EraseSection(sectionText);
    Leave();
    Head(sectionText);  // where the table holds the erased name, or where it would go
    const uint32_t made = AddSection(headerName, askedPlace_);
    sections_[made].text = header;
    sections_[made].size = static_cast<uint32_t>(size);
    Remember(sectionText, sections_[made].place, made);
    changed_ = true;
    return true;
  }

  void ReadKeys(std::string_view section, std::span<const std::string_view> keys,
                std::span<std::string_view> values) override {
    std::fill(values.begin(), values.end(), std::string_view());
    const uint32_t found = Head(section);
    if (found == kNone) return;
    if (answers_.size() < keys.size()) answers_.resize(keys.size());
    bool inText = keys.size() <= kTogether && found != current_ && sections_[found].size <= kInPlace;
    for (size_t i = 0; i < keys.size() && inText; ++i) {
      units_[i] = Units(Trim(CutAtNul(keys[i])), keyUnits_[i]);
      // A line's name ends at its first "=": a name that holds one is no line's name.
      inText = !units_[i].empty() && units_[i].front() != U{'['} && Find(units_[i], U{'='}) == View<U>::npos;
    }
    if (!inText) {
      for (size_t i = 0; i < keys.size(); ++i) {
        if (const auto value = Read(section, Trim(CutAtNul(keys[i])))) values[i] = answers_[i].assign(*value);
      }
      return;
    }
    // One pass over the section's lines. A name that is not empty is never a key that is passed
    // over, so the first line of each name is its key. Only a line that begins with a name asked
    // for is looked at: with "=" right after the name, its value is the rest of the line; any
    // other such line is taken apart as a whole.
    bool done[kTogether] = {};
    size_t left = keys.size();
    const View<U> text = sections_[found].Text();
    size_t pos = 0;
    while (pos < text.size() && left > 0) {
      const size_t start = pos;
      while (pos < text.size() && IsBlank(text[pos])) ++pos;
      const size_t nameAt = pos;
      size_t contentEnd;
      pos = LineAfter(text, pos, contentEnd);
      // A line without a name (a blank line's end is no letter) is passed over at once.
      const U first = nameAt < contentEnd ? FoldAscii(text[nameAt]) : U{};
      for (size_t i = 0; i < keys.size(); ++i) {
        const View<U> key = units_[i];
        if (done[i] || first != FoldAscii(key[0]) || contentEnd - nameAt < key.size() ||
            !SameName(View<U>(text.data() + nameAt, key.size()), key)) {
          continue;
        }
        const size_t after = nameAt + key.size();
        if (after < contentEnd && text[after] == U{'='}) {
          values[i] = Answer(CutAtNul(Trim(text.substr(after + 1, contentEnd - after - 1))), answers_[i]);
        } else {
          const Line line = MakeLine(text.substr(start, pos - start), contentEnd - start);
          if (line.kind != LineKind::Key || !SameName(line.Name(), key)) continue;
          if (line.hasValue) values[i] = Answer(line.Value(), answers_[i]);
        }
        done[i] = true;
        --left;
      }
    }
  }

  bool Changed() const override { return changed_; }
  void Saved() override { changed_ = false; }

  bool Save(HANDLE file) override {
    Leave();
    Sink sink(file, encoding_ == Encoding::Utf16Be);
    sink.Put(View<U>(content_).substr(0, start_));
    bool lineEnded = true;
    // Sections whose texts follow each other in memory go out as one: the ones kept from the file,
    // and the ones written anew one after the other.
    View<U> run;
    for (size_t i = 0; i < sections_.size(); ++i) {
      const Section& section = sections_[i];
      if (section.erased || section.size == 0) continue;
      // Only the file's old last line lacks a line end; something may follow it now.
      if (!lineEnded) {
        sink.Put(run);
        run = {};
        sink.Put(View<U>(kLineEnd, 2));
      }
      if (!run.empty() && run.data() + run.size() == section.text) {
        run = View<U>(run.data(), run.size() + section.size);
      } else {
        sink.Put(run);
        run = section.Text();
      }
      lineEnded = IsLineEnd(section.text[section.size - 1]);
    }
    sink.Put(run);
    return sink.Flush();
  }

 private:
  enum class LineKind : uint8_t { Blank, Header, Key, DroppedKey };
  static constexpr uint32_t kNone = UINT32_MAX;
  static constexpr U kLineEnd[2] = {U{'\r'}, U{'\n'}};
  static constexpr U kHeaderEnd[3] = {U{']'}, U{'\r'}, U{'\n'}};

  struct Section {
    const U* text = nullptr;  // its lines, the header first (the part before the first header has none)
    uint32_t size = 0;
    const U* name = nullptr;  // in its header
    uint32_t nameLen = 0;
    uint32_t next = 0;   // the next section of the same name; 0: none
    uint32_t last = 0;   // in the first section of a name: the last one of that name
    uint32_t place = 0;  // in the first section of a name: where the table holds it
    bool erased = false;
    bool first = false;  // the first section of its name, where reading looks

    View<U> Text() const { return {text, size}; }
    View<U> Name() const { return {name, nameLen}; }
  };

  struct Line {
    View<U> text;  // with the line end that followed it
    uint32_t contentEnd = 0;
    uint32_t nameOff = 0, nameLen = 0;
    uint32_t valueOff = 0, valueLen = 0;
    LineKind kind = LineKind::Blank;
    bool hasValue = false;
    bool startsWithEquals = false;

    View<U> Name() const { return {text.data() + nameOff, nameLen}; }
    View<U> Value() const { return {text.data() + valueOff, valueLen}; }
  };

  auto SectionName() const {
    return [this](uint32_t i) { return sections_[i].Name(); };
  }
  auto LineName() const {
    return [this](uint32_t i) { return lines_[i].Name(); };
  }

  // A key's value as the ANSI private-profile functions give it: in the file's text for 8-bit
  // files, else in `storage`.
  std::string_view Answer(View<U> value, std::string& storage) const {
    if constexpr (std::is_same_v<U, char>) {
      if (encoding_ == Encoding::Ansi) return CopyEntry(value);
      storage = AnsiAnswer(Utf8Value(value));
    } else {
      storage = AnsiAnswer(value);
    }
    return storage;
  }

  // The system decodes the whole file, and where a character is cut short by the file's end it
  // takes the rest of the file for it: a value is decoded with what follows it in the file.
  // Three line ends stand for what follows further from the end; a cut character ends at them.
  std::wstring Utf8Value(View<U> value) const {
    const U* const end = content_.data() + content_.size();
    const bool inFile = value.data() >= content_.data() && value.data() + value.size() <= end;
    const size_t left = inFile ? static_cast<size_t>(end - (value.data() + value.size())) : 3;
    const std::string_view after = left < 3 ? std::string_view(value.data() + value.size(), left) : "\n\n\n";
    std::wstring all = Widen(std::string(value).append(after), CP_UTF8);
    const std::wstring rest = Widen(after, CP_UTF8);
    if (all.ends_with(rest)) all.resize(all.size() - rest.size());
    return all;
  }

  // Names and values from the caller, in the file's encoding; as they stand for 8-bit files.
  View<U> Units(std::string_view ansi, Text<U>& buffer) const {
    if constexpr (std::is_same_v<U, char>) {
      if (encoding_ == Encoding::Ansi) return ansi;
      buffer = Narrow(Widen(ansi, CP_ACP), CP_UTF8);
    } else {
      buffer = Widen(ansi, CP_ACP);
    }
    return buffer;
  }

  // Classifies one line as the private-profile functions read it: a header is "[" up to the last
  // "]" of the line; any other line that is not blank is a key, its value after the first "=".
  static Line MakeLine(View<U> text, size_t contentEnd) {
    Line line;
    line.text = text;
    line.contentEnd = static_cast<uint32_t>(contentEnd);
    const View<U> content = Trim(text.substr(0, contentEnd));
    if (content.empty()) return line;
    // One pass finds the "=" and whether a NUL cuts a name or value short.
    size_t equals = View<U>::npos;
    bool nul = false;
    for (size_t i = 0; i < content.size(); ++i) {
      if (content[i] == '=' && equals == View<U>::npos) equals = i;
      nul = nul || content[i] == U{};
    }
    auto place = [&](View<U> part, uint32_t& off, uint32_t& len) {
      if (nul) part = CutAtNul(part);
      off = static_cast<uint32_t>(part.data() - text.data());
      len = static_cast<uint32_t>(part.size());
    };
    if (const auto name = HeaderName(content)) {
      line.kind = LineKind::Header;
      place(*name, line.nameOff, line.nameLen);
      return line;
    }
    line.kind = LineKind::Key;
    if (equals == View<U>::npos) {
      place(content, line.nameOff, line.nameLen);
      return line;
    }
    line.startsWithEquals = equals == 0;
    line.hasValue = true;
    place(Trim(content.substr(0, equals)), line.nameOff, line.nameLen);
    place(Trim(content.substr(equals + 1)), line.valueOff, line.valueLen);
    return line;
  }

  // Finds the sections. A header is a line whose first unit that is no blank is "[": only the
  // "["s of the file are looked at, and the rest of the line of each.
  [[gnu::target("sse2")]] void Parse() {
    const View<U> all(content_);
    sections_.emplace_back();
    size_t sectionStart = start_;
    for (size_t pos = FindEither(all, start_, U{'['}, U{'['}); pos < all.size();
         pos = FindEither(all, pos, U{'['}, U{'['})) {
      size_t lineStart = pos;
      while (lineStart > start_ && IsBlank(all[lineStart - 1])) --lineStart;
      const bool first = lineStart == start_ || IsLineEnd(all[lineStart - 1]);
      const size_t bracket = pos;
      // No other "[" of this line starts a header.
      pos = FindEither(all, pos, U{'\r'}, U{'\n'});
      if (!first) continue;
      const auto name = HeaderName(Trim(all.substr(bracket, pos - bracket)));
      if (!name) continue;
      Section& before = sections_.back();
      before.text = all.data() + sectionStart;
      before.size = static_cast<uint32_t>(lineStart - sectionStart);
      sectionStart = lineStart;
      Section& header = sections_.emplace_back();
      header.name = name->data();
      header.nameLen = static_cast<uint32_t>(name->size());
      // Hashed while the name is at hand; its place takes the hash until the table is made.
      header.place = NameHash(*name);
    }
    Section& lastOne = sections_.back();
    lastOne.text = all.data() + sectionStart;
    lastOne.size = static_cast<uint32_t>(all.size() - sectionStart);
    // The names once all are known: the table is made at its size at once. Its slots lie far
    // apart in memory, so each is asked for a few names before it is filled.
    sections_[0].place = NameHash(View<U>());
    names_.Reserve(sections_.size());
    constexpr uint32_t kAhead = 16;
    const auto count = static_cast<uint32_t>(sections_.size());
    for (uint32_t i = 0; i < count; ++i) {
      if (i + kAhead < count) names_.Prefetch(sections_[i + kAhead].place);
      const Section& section = sections_[i];
      Index(i, names_.Find(section.Name(), section.place, SectionName()));
    }
  }

  // `place` is where the table holds the name, or the empty slot where it would go.
  uint32_t AddSection(View<U> name, size_t place) {
    const auto index = static_cast<uint32_t>(sections_.size());
    Section& added = sections_.emplace_back();
    added.name = name.data();
    added.nameLen = static_cast<uint32_t>(name.size());
    Index(index, place);
    return index;
  }

  // Makes the section the first of its name, or the last of the sections of its name.
  void Index(uint32_t index, size_t place) {
    Section& section = sections_[index];
    section.last = index;
    section.first = true;
    section.place = static_cast<uint32_t>(place);
    uint32_t& slot = names_.At(place);
    if (slot == 0) {
      slot = index + 1;
      // Grown, the table holds each name somewhere else.
      if (names_.Filled()) {
        names_.EachEntry([&](size_t at, uint32_t entry) { sections_[entry - 1].place = static_cast<uint32_t>(at); });
      }
    } else if (Section& head = sections_[slot - 1]; head.erased) {
      head.first = false;
      slot = index + 1;
    } else {
      section.first = false;
      sections_[head.last].next = index;
      head.last = index;
    }
  }

  // The first section of that name as the caller gives it, unless the name's sections were
  // erased. Either way `askedPlace_` is then where the table holds the name or would hold it, for
  // a section of that name made next.
  // Readers and writers go through a file section after section: the one after the last one
  // found is tried before the table, and when it is that name's first section, erased, it tells
  // where the table holds the name. Callers ask for one name several times in a row (a reader
  // for each key; a writer to ask whether it is there, to erase it, to write each key), so the
  // last name asked keeps its section and its place. A section found by that name does not move
  // the walk through the file: a writer's section made anew lies at the end.
  uint32_t Head(std::string_view asked) {
    if (askedGrowth_ == names_.Growth() && Equal(asked, std::string_view(askedName_))) {
      return askedSection_ != kNone ? askedSection_ : Listed(askedPlace_);
    }
    const View<U> name = Units(asked, nameBuffer_);
    for (uint32_t i = near_; i < sections_.size() && i < near_ + 2; ++i) {
      const Section& candidate = sections_[i];
      if (!candidate.first || !SameName(candidate.Name(), name)) continue;
      Remember(asked, candidate.place, candidate.erased ? kNone : i);
      if (!candidate.erased) near_ = i;
      return askedSection_;
    }
    Remember(asked, names_.Find(name, SectionName()), kNone);
    askedSection_ = Listed(askedPlace_);
    if (askedSection_ != kNone) near_ = askedSection_;
    return askedSection_;
  }

  // Keeps the place of a name as the caller gives it, and its first section (kNone: not known to
  // be there), for its next look-up.
  void Remember(std::string_view asked, size_t place, uint32_t section) {
    askedName_.assign(asked);
    askedPlace_ = place;
    askedSection_ = section;
    askedGrowth_ = names_.Growth();
  }

  // The first section of the name that the table holds at `place`, unless erased.
  uint32_t Listed(size_t place) {
    const uint32_t slot = names_.At(place);
    return slot == 0 || sections_[slot - 1].erased ? kNone : slot - 1;
  }

  // Takes the section apart into its lines, unless it is the one in use already.
  void Focus(uint32_t index) {
    if (current_ == index) return;
    Leave();
    // A section of many lines gets its room at once, not twice over while it grows.
    const View<U> text = sections_[index].Text();
    if (text.size() > 4096) {
      size_t lines = 0;
      for (size_t i = 0; i < text.size(); ++i)
        lines += text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'));
      lines_.reserve(lines + 2);
    }
    EachLine(text, [&](const Line& line) {
      lines_.push_back(line);
      return false;
    });
    current_ = index;
    IndexKeys();
  }

  // Puts the section in use back together as one text, when it was written to.
  void Leave() {
    if (current_ == kNone) return;
    if (dirty_) {
      Section& section = sections_[current_];
      size_t size = 0;
      // A section made anew whose lines still follow each other in one block is whole as it is.
      bool whole = made_;
      for (size_t i = 0; i < lines_.size(); ++i) {
        size += lines_[i].text.size();
        if (i == 0) continue;
        const View<U> before = lines_[i - 1].text;
        if (!IsLineEnd(before.back())) size += 2, whole = false;
        whole = whole && lines_[i].text.data() == before.data() + before.size();
      }
      const U* text = lines_[0].text.data();
      if (!whole) {
        U* const joined = blocks_.Take(size);
        U* to = joined;
        for (size_t i = 0; i < lines_.size(); ++i) {
          if (i > 0 && !IsLineEnd(lines_[i - 1].text.back())) to = Put(to, View<U>(kLineEnd, 2));
          to = Put(to, lines_[i].text);
        }
        text = joined;
      }
      // The header stays the first line, so its name moves along with it.
      if (section.nameLen > 0) section.name = text + (section.name - lines_[0].text.data());
      section.text = text;
      section.size = static_cast<uint32_t>(size);
      dirty_ = false;
    }
    current_ = kNone;
    made_ = false;
    // A section of many lines gives its room back.
    if (lines_.capacity() > 4096) lines_ = {};
    lines_.clear();
    keys_.Clear();
    keyCount_ = 0;
    scratch_.Reset();
  }

  // Calls `visit` with each line of the text until it answers true.
  template <class Visit>
  static void EachLine(View<U> text, const Visit& visit) {
    size_t pos = 0;
    while (pos < text.size()) {
      const size_t start = pos;
      size_t contentEnd;
      pos = LineAfter(text, pos, contentEnd);
      if (visit(MakeLine(text.substr(start, pos - start), contentEnd - start))) return;
    }
  }

  // A key line with nothing before its "=" is passed over when the key before it in the section
  // has an empty name too, as the private-profile functions do.
  struct KeyRule {
    bool seen = false, previousEmpty = false;
    // Whether the line, in its section's order, is a key that counts.
    bool Counts(const Line& line) {
      if (line.kind != LineKind::Key && line.kind != LineKind::DroppedKey) return false;
      if (line.startsWithEquals && seen && previousEmpty) return false;
      seen = true;
      previousEmpty = line.Name().empty();
      return true;
    }
  };

  void IndexKeys() {
    keys_.Clear();
    keyCount_ = 0;
    KeyRule rule;
    for (Line& line : lines_) {
      if (line.kind != LineKind::Key && line.kind != LineKind::DroppedKey) continue;
      line.kind = rule.Counts(line) ? LineKind::Key : LineKind::DroppedKey;
      keyCount_ += line.kind == LineKind::Key;
    }
    if (keyCount_ <= kDirectSearch) return;
    for (uint32_t i = 0; i < lines_.size(); ++i) {
      if (lines_[i].kind != LineKind::Key) continue;
      uint32_t& slot = keys_.Slot(lines_[i].Name(), LineName());
      if (slot != 0) continue;  // the first key of a name is the one that counts
      slot = i + 1;
      keys_.Filled();
    }
  }

  // A small section that is not in use is searched in its text, line by line, without taking
  // it apart: writers write many sections again with the values they hold. A key without a name
  // goes the general way, since whether such a key counts depends on the keys before it.
  bool SearchesInPlace(uint32_t section, View<U> key) const {
    return section != current_ && !key.empty() && sections_[section].size <= kInPlace;
  }

  // The first key line of that name in a section not in use, as its lines would hold it. A name
  // is where its line's content starts, so a line whose content starts otherwise is passed over
  // without taking it apart. Writers write a section's keys in about the order of its lines, so
  // the search goes on from the line after the last one found, when no line before that starts
  // with the key's first letter.
  std::optional<Line> FindInPlace(uint32_t index, View<U> key) {
    const Section& section = sections_[index];
    const auto letter = [](U c) { return uint64_t{1} << (static_cast<uint32_t>(FoldAscii(c)) & 63); };
    Walk& walk = walk_;
    if (walk.section != index || walk.text != section.text || walk.size != section.size ||
        (walk.before & letter(key[0])) != 0) {
      walk = {index, section.text, section.size, 0, 0};
    }
    const View<U> text = section.Text();
    size_t pos = walk.at;
    while (pos < text.size()) {
      const size_t start = pos;
      while (pos < text.size() && IsBlank(text[pos])) ++pos;
      if (pos < text.size() && !IsLineEnd(text[pos])) walk.before |= letter(text[pos]);
      const bool may = text.size() - pos >= key.size() && SameName(text.substr(pos, key.size()), key);
      size_t contentEnd;
      pos = LineAfter(text, pos, contentEnd);
      walk.at = pos;
      if (!may) continue;
      const Line line = MakeLine(text.substr(start, pos - start), contentEnd - start);
      if (line.kind == LineKind::Key && SameName(line.Name(), key)) return line;
    }
    return std::nullopt;
  }

  Line* FindLine(View<U> key) {
    if (keyCount_ > kDirectSearch) {
      const uint32_t slot = keys_.Slot(key, LineName());
      return slot == 0 ? nullptr : &lines_[slot - 1];
    }
    for (Line& line : lines_) {
      if (line.kind == LineKind::Key && SameName(line.Name(), key)) return &line;
    }
    return nullptr;
  }

  Text<U> content_;  // the file as read, in its encoding
  size_t start_;
  Encoding encoding_;
  bool changed_ = false;
  Records<Section> sections_;  // in file order; section 0 is the part before the first header
  NameTable<U> names_;         // the first section of each name
  Arena<U> blocks_;            // the texts of sections written to

  // The section in use.
  uint32_t current_ = kNone;
  bool dirty_ = false;
  bool made_ = false;  // made by the writes since it came into use: its new lines go to `blocks_`
  std::vector<Line> lines_;
  NameTable<U> keys_;  // the first line of each key, for a section of many keys
  uint32_t keyCount_ = 0;
  Arena<U> scratch_;  // lines written since the section was taken apart

  // How far the last search in the text of a section not in use went, and the first letters of
  // the lines it passed.
  struct Walk {
    uint32_t section = kNone;
    const U* text = nullptr;
    uint32_t size = 0;
    size_t at = 0;
    uint64_t before = 0;
  };
  Walk walk_;

  uint32_t near_ = 0;  // the section last found
  std::string askedName_;
  size_t askedPlace_ = 0;
  uint32_t askedSection_ = kNone;
  uint32_t askedGrowth_ = UINT32_MAX;  // none looked up yet
  Text<U> nameBuffer_, keyBuffer_, valueBuffer_;
  std::string answer_;
  // The keys and values of the calls that take a section's keys at once.
  View<U> units_[kTogether], values_[kTogether];
  Text<U> keyUnits_[kTogether], valueUnits_[kTogether];
  std::vector<std::string> answers_;
};

// The encoding as the private-profile functions tell it. Windows itself reads a file that begins
// with a UTF-8 byte-order mark as 8-bit text, mark and all, so that its first line is no header;
// this follows Wine's functions, which drop the mark and read UTF-8: the first section is not
// lost and the text reads as its characters.
std::unique_ptr<IniFile::Document> MakeDocument(std::string bytes) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
  if (bytes.starts_with("\xEF\xBB\xBF")) return std::make_unique<Lines<char>>(std::move(bytes), 3, Encoding::Utf8);
  if (bytes.size() >= 2 && ((byte(0) == 0xFF && byte(1) == 0xFE) || (byte(0) == 0xFE && byte(1) == 0xFF))) {
    const bool big = byte(0) == 0xFE;
    // A last byte that is half a character reads as no character of the code page.
    std::wstring units((bytes.size() + 1) / 2, L'\xFFFD');
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
      units[i / 2] = static_cast<wchar_t>(big ? byte(i) << 8 | byte(i + 1) : byte(i + 1) << 8 | byte(i));
    }
    bytes = {};
    return std::make_unique<Lines<wchar_t>>(std::move(units), 1, big ? Encoding::Utf16Be : Encoding::Utf16Le);
  }
  return std::make_unique<Lines<char>>(std::move(bytes), 0, Encoding::Ansi);
}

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
  const bool hasFolder =
      fileName_.find_first_of("\\/") != std::string::npos || (fileName_.size() >= 2 && fileName_[1] == ':');
  if (hasFolder) {
    path_ = fileName_;
  } else {
    char windows[MAX_PATH];
    const UINT length = GetWindowsDirectoryA(windows, MAX_PATH);
    path_ = std::string(windows, length < MAX_PATH ? length : 0) + "\\" + fileName_;
  }
}

IniFile::~IniFile() = default;

void IniFile::RaiseWriteError() const { throw Exception("Unable to write to " + fileName_); }

void IniFile::Load() {
  if (state_ != FileState::NotRead) return;
  document_ = MakeDocument({});
  UniqueFile file(CreateFileA(path_.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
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
    if (!ReadFile(file.Get(), bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &got, nullptr)) {
      state_ = FileState::Unreadable;
      return;
    }
    if (got == 0) break;
    done += got;
  }
  bytes.resize(done);
  document_ = MakeDocument(std::move(bytes));
  state_ = FileState::Read;
}

bool IniFile::SectionExists(std::string_view section) {
  Load();
  return document_->SectionExists(section);
}

void IniFile::EraseSection(std::string_view section) {
  Load();
  document_->EraseSection(section);
}

void IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  // Blanks around the value would not read back; the system drops them as well.
  if (!Writable(section) || !Writable(key) || !Writable(value)) RaiseWriteError();
  Load();
  if (!document_->Write(section, key, value)) RaiseWriteError();
}

void IniFile::WriteInteger(std::string_view section, std::string_view key, int32_t value) {
  char digits[12];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  WriteString(section, key, std::string_view(digits, static_cast<size_t>(end - digits)));
}

std::string IniFile::ReadString(std::string_view section, std::string_view key, std::string_view defaultValue) {
  Load();
  if (const auto value = document_->Read(Trim(CutAtNul(section)), Trim(CutAtNul(key)))) return std::string(*value);
  const std::string_view def = StripDefault(defaultValue);
  // A file the system cannot open at all gives the default as it stands.
  if (state_ == FileState::NoFolder || state_ == FileState::Unreadable) {
    return std::string(def.substr(0, kValueBuffer - 1));
  }
  return std::string(CopyEntry(def));
}

int32_t IniFile::ReadInteger(std::string_view section, std::string_view key, int32_t defaultValue) {
  Load();
  const auto value = document_->Read(Trim(CutAtNul(section)), Trim(CutAtNul(key)));
  return value ? ParseInteger(*value).value_or(defaultValue) : defaultValue;
}

void IniFile::ReplaceSection(std::string_view section, std::span<const Entry> entries) {
  // The names and values as WriteString takes them; the section's name as SectionExists asks it,
  // too, else the general way.
  std::string_view name = section;
  bool together = entries.size() <= kTogether && Writable(name) && name == CutAtNul(section);
  Entry trimmed[kTogether];
  for (size_t i = 0; i < entries.size() && together; ++i) {
    trimmed[i] = entries[i];
    together = Writable(trimmed[i].key) && Writable(trimmed[i].value);
  }
  Load();
  if (together && document_->Replace(name, std::span<const Entry>(trimmed, entries.size()))) return;
  if (SectionExists(section)) EraseSection(section);
  for (const Entry& entry : entries) WriteString(section, entry.key, entry.value);
}

void IniFile::ReadKeys(std::string_view section, std::span<const std::string_view> keys,
                       std::span<std::string_view> values) {
  if (values.size() != keys.size()) throw std::invalid_argument("ReadKeys takes one value for each key");
  Load();
  document_->ReadKeys(Trim(CutAtNul(section)), keys, values);
}

int32_t IniFile::ToInteger(std::string_view text, int32_t defaultValue) {
  return ParseInteger(text).value_or(defaultValue);
}

void IniFile::UpdateFile() {
  Load();
  // A file that is there but could not be read would lose its content.
  if (state_ == FileState::Unreadable) RaiseWriteError();
  if (!document_->Changed() && state_ == FileState::Read) return;
  WriteFileBytes();
  state_ = FileState::Read;
  document_->Saved();
}

void IniFile::WriteFileBytes() {
  char full[MAX_PATH];
  char* namePart = nullptr;
  const DWORD length = GetFullPathNameA(path_.c_str(), MAX_PATH, full, &namePart);
  if (length == 0 || length >= MAX_PATH || !namePart) RaiseWriteError();
  const std::string folder(full, static_cast<size_t>(namePart - full));

  // The replace would go through a read-only file; the system refuses to write into one.
  WIN32_FILE_ATTRIBUTE_DATA old{};
  const bool exists = GetFileAttributesExA(full, GetFileExInfoStandard, &old) != FALSE;
  if (!exists && GetLastError() != ERROR_FILE_NOT_FOUND) RaiseWriteError();
  if (exists && (old.dwFileAttributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY))) RaiseWriteError();
  // A file that another program holds so that it cannot go is refused before anything is
  // written: a replace that fails on it may leave a file of its own behind.
  if (exists && !UniqueFile(CreateFileA(full, DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                        OPEN_EXISTING, 0, nullptr))
                     .Valid()) {
    RaiseWriteError();
  }

  char tempName[MAX_PATH];
  if (!GetTempFileNameA(folder.c_str(), "ini", 0, tempName)) RaiseWriteError();
  TempFile temp(tempName);
  {
    UniqueFile file(
        CreateFileA(temp.Name().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.Valid()) RaiseWriteError();
    if (!document_->Save(file.Get())) RaiseWriteError();
    // The new file stands in for the old one: it was made when the old one was.
    if (exists && !SetFileTime(file.Get(), &old.ftCreationTime, nullptr, nullptr)) RaiseWriteError();
    if (!FlushFileBuffers(file.Get()) || !file.Close()) RaiseWriteError();
  }
  if (!exists) {
    if (!MoveFileExA(temp.Name().c_str(), full, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      RaiseWriteError();
    }
    temp.Release();
    return;
  }
  // Its attributes stay; the archive flag tells backups that the content changed.
  constexpr DWORD kKept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
  if (!SetFileAttributesA(temp.Name().c_str(), (old.dwFileAttributes & kKept) | FILE_ATTRIBUTE_ARCHIVE)) {
    RaiseWriteError();
  }
  // ReplaceFile keeps what the system keeps of the old file besides: its security, for one.
  if (!ReplaceFileA(full, temp.Name().c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS | REPLACEFILE_IGNORE_ACL_ERRORS,
                    nullptr, nullptr)) {
    // Without a backup name, the old file may be gone while the new one kept its name.
    if (GetFileAttributesA(full) != INVALID_FILE_ATTRIBUTES ||
        !MoveFileExA(temp.Name().c_str(), full, MOVEFILE_WRITE_THROUGH)) {
      RaiseWriteError();
    }
  }
  temp.Release();
}

}  // namespace classlib
