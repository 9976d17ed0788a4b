// A unique owner of a system handle, closed by the kind's own function.
#pragma once

#include <windows.h>

#include <utility>

namespace classlib {

template <class Traits>
class UniqueHandle {
 public:
  using Type = typename Traits::Type;

  UniqueHandle() = default;
  explicit UniqueHandle(Type handle) : handle_(handle) {}
  UniqueHandle(UniqueHandle&& other) noexcept : handle_(other.Release()) {}
  UniqueHandle& operator=(UniqueHandle&& other) noexcept {
    Reset(other.Release());
    return *this;
  }
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;
  ~UniqueHandle() { Close(); }

  Type Get() const { return handle_; }
  bool Valid() const { return handle_ != Traits::Invalid(); }
  explicit operator bool() const { return Valid(); }

  // Gives up ownership, for a handle that another owner takes over.
  Type Release() noexcept { return std::exchange(handle_, Traits::Invalid()); }
  void Reset(Type handle = Traits::Invalid()) noexcept {
    if (handle == handle_) return;
    Close();
    handle_ = handle;
  }
  // Closes the handle now; the answer is the close function's, true when nothing was held.
  bool Close() noexcept {
    if (!Valid()) return true;
    return Traits::Close(Release());
  }

 private:
  Type handle_ = Traits::Invalid();
};

struct MenuTraits {
  using Type = HMENU;
  static Type Invalid() { return nullptr; }
  static bool Close(Type h) { return DestroyMenu(h) != FALSE; }
};

struct IconTraits {
  using Type = HICON;
  static Type Invalid() { return nullptr; }
  static bool Close(Type h) { return DestroyIcon(h) != FALSE; }
};

struct FileTraits {
  using Type = HANDLE;
  static Type Invalid() { return INVALID_HANDLE_VALUE; }
  static bool Close(Type h) { return CloseHandle(h) != FALSE; }
};

struct WindowTraits {
  using Type = HWND;
  static Type Invalid() { return nullptr; }
  static bool Close(Type h) { return DestroyWindow(h) != FALSE; }
};

// Buffers that the system allocates for the caller (FormatMessage's).
struct LocalTraits {
  using Type = HLOCAL;
  static Type Invalid() { return nullptr; }
  static bool Close(Type h) { return LocalFree(h) == nullptr; }
};

using UniqueMenu = UniqueHandle<MenuTraits>;
using UniqueIcon = UniqueHandle<IconTraits>;
using UniqueFile = UniqueHandle<FileTraits>;
using UniqueWindow = UniqueHandle<WindowTraits>;
using UniqueLocal = UniqueHandle<LocalTraits>;

}  // namespace classlib
