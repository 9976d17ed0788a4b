// Loads zentrel.dll as the host does and prints what it says of itself.
#include <windows.h>
#include <oleauto.h>

#include <cstdio>

int main(int argc, char** argv) {
  const char* path = argc > 1 ? argv[1] : "zentrel.dll";
  HMODULE module = LoadLibraryA(path);
  // A null handle ends the program before GetProcAddress, which would take null as the program's
  // own module.
  if (!module) {
    std::printf("cannot load %s: error %lu\n", path, GetLastError());
    return 1;
  }
  using Describe = void(__stdcall*)(BSTR*);
  // GetProcAddress matches names exactly, so the library must export this one without the
  // __stdcall decoration (_VUriroPlugInDescription@4).
  auto describe = reinterpret_cast<Describe>(GetProcAddress(module, "VUriroPlugInDescription"));
  if (!describe) {
    std::printf("%s exports no VUriroPlugInDescription\n", path);
    return 1;
  }
  // Starts as null because the callee uses SysReAllocString, which frees the string the variable
  // already holds.
  BSTR text = nullptr;
  describe(&text);
  std::printf("%s loaded: %ls\n", path, text);
  SysFreeString(text);
  FreeLibrary(module);
  return 0;
}
