// RAII holders for COM references, BSTRs and VARIANTs, and text conversion on CP_ACP.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include <string>
#include <utility>

namespace classlib {

// A counted interface reference.
template <class T>
class ComPtr {
 public:
  ComPtr() = default;
  // Lets a plain nullptr convert to an empty holder, which the explicit constructor below would
  // not allow.
  ComPtr(std::nullptr_t) {}
  // Takes a new reference on p.
  explicit ComPtr(T* p) : p_(p) {
    if (p_) p_->AddRef();
  }
  ComPtr(const ComPtr& other) : ComPtr(other.p_) {}
  // Takes over the reference with no change to the count and leaves other empty.
  ComPtr(ComPtr&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
  ~ComPtr() { Reset(); }
  ComPtr& operator=(const ComPtr& other) {
    // The new reference is counted before the old one is released, which happens when copy goes
    // out of scope. Assigning a holder to itself therefore cannot free the object.
    ComPtr copy(other);
    Swap(copy);
    return *this;
  }
  ComPtr& operator=(ComPtr&& other) noexcept {
    // A self-move keeps the pointer: moved takes it and Swap hands it back.
    ComPtr moved(std::move(other));
    Swap(moved);
    return *this;
  }
  ComPtr& operator=(std::nullptr_t) {
    Reset();
    return *this;
  }

  // Adopts a reference that the caller already owns.
  static ComPtr Attach(T* p) {
    ComPtr r;
    r.p_ = p;
    return r;
  }
  // The caller now owns the reference and has to release it.
  T* Detach() { return std::exchange(p_, nullptr); }
  void Reset() {
    // p_ is cleared before Release, so code that comes back to this holder during the call finds
    // it empty and cannot release twice.
    if (T* p = std::exchange(p_, nullptr)) p->Release();
  }
  void Swap(ComPtr& other) noexcept { std::swap(p_, other.p_); }

  // The address for an out argument; releases what was held first.
  T** Out() {
    Reset();
    return &p_;
  }
  T* Get() const { return p_; }
  T* operator->() const { return p_; }

  // Asks the object for another of its interfaces into out, which lets go of what it held
  // first. A null reference answers E_POINTER.
  template <class U>
  HRESULT As(const IID& iid, ComPtr<U>* out) const {
    U** slot = out->Out();
    if (!p_) return E_POINTER;
    return p_->QueryInterface(iid, reinterpret_cast<void**>(slot));
  }
  // A new reference for an out argument; a null reference gives null.
  HRESULT CopyTo(T** out) const {
    if (p_) p_->AddRef();
    *out = p_;
    return S_OK;
  }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  T* p_ = nullptr;
};

// An owned BSTR.
class Bstr {
 public:
  Bstr() = default;
  explicit Bstr(const wchar_t* text) : s_(text ? SysAllocString(text) : nullptr) {}
  explicit Bstr(const std::wstring& text) : s_(SysAllocStringLen(text.data(), static_cast<UINT>(text.size()))) {}
  Bstr(const Bstr& other) : s_(other.s_ ? SysAllocStringLen(other.s_, SysStringLen(other.s_)) : nullptr) {}
  Bstr(Bstr&& other) noexcept : s_(std::exchange(other.s_, nullptr)) {}
  ~Bstr() { SysFreeString(s_); }
  Bstr& operator=(Bstr other) noexcept {
    std::swap(s_, other.s_);
    return *this;
  }
  static Bstr Attach(BSTR s) {
    Bstr r;
    r.s_ = s;
    return r;
  }
  BSTR Detach() { return std::exchange(s_, nullptr); }
  BSTR* Out() {
    SysFreeString(std::exchange(s_, nullptr));
    return &s_;
  }
  BSTR Get() const { return s_; }
  UINT Length() const { return SysStringLen(s_); }
  std::wstring Wide() const { return std::wstring(s_ ? s_ : L"", Length()); }

 private:
  BSTR s_ = nullptr;
};

// An owned VARIANT.
class Variant {
 public:
  // The other constructors delegate here because VariantCopy and VariantClear read the type
  // already in their target.
  Variant() { VariantInit(&v_); }
  explicit Variant(LONG value) : Variant() {
    v_.vt = VT_I4;
    v_.lVal = value;
  }
  explicit Variant(const std::wstring& text) : Variant() {
    v_.vt = VT_BSTR;
    v_.bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  }
  // Copies a BSTR and adds a reference to an interface, so each Variant can clear its own value.
  Variant(const Variant& other) : Variant() { VariantCopy(&v_, const_cast<VARIANT*>(&other.v_)); }
  ~Variant() { VariantClear(&v_); }
  Variant& operator=(const Variant& other) {
    if (this != &other) VariantCopy(&v_, const_cast<VARIANT*>(&other.v_));
    return *this;
  }
  VARIANT* Out() {
    // Frees the old value and leaves VT_EMPTY for the callee to overwrite.
    VariantClear(&v_);
    return &v_;
  }
  const VARIANT& Get() const { return v_; }
  VARIANT& Get() { return v_; }

 private:
  VARIANT v_;
};

// Text conversion between the window's 8-bit ANSI text and the host's wide strings.
std::wstring ToWide(const std::string& text);
// The text converted straight into a BSTR, with no wide copy in between.
Bstr ToBstr(const std::string& text);
std::string ToAnsi(const wchar_t* text, size_t length);
std::string ToAnsi(const std::wstring& text);
inline std::string ToAnsi(BSTR text) { return ToAnsi(text, SysStringLen(text)); }
inline std::string ToAnsi(const Bstr& text) { return ToAnsi(text.Get()); }

}  // namespace classlib
