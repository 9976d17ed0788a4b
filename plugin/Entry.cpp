// The library's exported entry points.
#include <windows.h>
#include <oleauto.h>

extern "C" void __stdcall VUriroPlugInDescription(BSTR* text) {
  SysReAllocString(text, L"Zentrel Support");
}
