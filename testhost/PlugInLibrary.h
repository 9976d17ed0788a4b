// A plug-in library loaded as VUriro loads it, reached only through its three exports.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include <string>

namespace testhost {

class PlugInLibrary {
 public:
  explicit PlugInLibrary(const char* path = "zentrel.dll") : module_(LoadLibraryA(path)) {
    if (!module_) return;
    init_ = reinterpret_cast<InitEntry>(GetProcAddress(module_, "VUriroPlugInInit"));
    finalize_ = reinterpret_cast<FinalizeEntry>(GetProcAddress(module_, "VUriroPlugInFinalize"));
    describe_ = reinterpret_cast<DescriptionEntry>(GetProcAddress(module_, "VUriroPlugInDescription"));
  }
  ~PlugInLibrary() { Unload(); }
  PlugInLibrary(const PlugInLibrary&) = delete;
  PlugInLibrary& operator=(const PlugInLibrary&) = delete;

  bool Loaded() const { return module_ && init_ && finalize_ && describe_; }
  // -1 (true) when the plug-in started, 0 when it did not.
  LONG Init(IUnknown* host) { return init_(host); }
  void Finalize() { finalize_(); }
  std::wstring Description() {
    BSTR text = nullptr;
    describe_(&text);
    std::wstring result = text ? std::wstring(text, SysStringLen(text)) : std::wstring();
    SysFreeString(text);
    return result;
  }
  // Only once the host holds nothing of the plug-in: its code goes with the module.
  void Unload() {
    if (module_) FreeLibrary(module_);
    module_ = nullptr;
  }

 private:
  using InitEntry = LONG(__stdcall*)(IUnknown*);
  using FinalizeEntry = void(__stdcall*)();
  using DescriptionEntry = void(__stdcall*)(BSTR*);
  HMODULE module_;
  InitEntry init_ = nullptr;
  FinalizeEntry finalize_ = nullptr;
  DescriptionEntry describe_ = nullptr;
};

}  // namespace testhost
