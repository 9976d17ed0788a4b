/*
 * Loads the library, finds its description function by name and calls it with a string already
 * held, with its own last answer and with null.
 */
#include <gtest/gtest.h>

#include <windows.h>
#include <oleauto.h>

namespace {

using Describe = void(__stdcall*)(BSTR*);

TEST(Description, LoadedLibraryNamesItselfEachTimeAndFreesTheOldString) {
  HMODULE module = LoadLibraryA("zentrel.dll");
  ASSERT_NE(nullptr, module) << GetLastError();
  auto describe = reinterpret_cast<Describe>(GetProcAddress(module, "VUriroPlugInDescription"));
  ASSERT_NE(nullptr, describe);
  // A stdcall name may carry its argument bytes, 4 for one 32-bit pointer; only the plain name may
  // be exported.
  EXPECT_EQ(nullptr, GetProcAddress(module, "VUriroPlugInDescription@4"));

  BSTR text = SysAllocString(L"something the caller held before");
  describe(&text);
  ASSERT_NE(nullptr, text);
  EXPECT_STREQ(L"Zentrel Support", text);
  EXPECT_EQ(15u, SysStringLen(text));
  describe(&text);
  EXPECT_STREQ(L"Zentrel Support", text);
  SysFreeString(text);

  BSTR fromNull = nullptr;
  describe(&fromNull);
  EXPECT_STREQ(L"Zentrel Support", fromNull);
  SysFreeString(fromNull);
  FreeLibrary(module);
}

}  // namespace
