// The type library that zentrel.dll carries, read back from the file by the operating system.
#include <gtest/gtest.h>

#include <windows.h>
#include <oleauto.h>

#include <string>

#include "classlib/Com.h"
#include "plugin/ZentrelLib_TLB.h"

using classlib::Bstr;
using classlib::ComPtr;

namespace {

// {00020430-0000-0000-C000-000000000046}
constexpr GUID LIBID_stdole2 = {0x00020430, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// The relative name resolves against the process's current directory, so the tests must run where
// the DLL lies. On success the call returns the length without the terminating null, which is the
// length the string is built with. LoadTypeLib, given a full path, loads the library without
// registering it.
std::wstring LibraryPath() {
  wchar_t path[MAX_PATH];
  const DWORD n = GetFullPathNameW(L"zentrel.dll", MAX_PATH, path, nullptr);
  return std::wstring(path, n);
}

TEST(TypeLibrary, ResourceOneOfTypeTypelibInTheLibraryFile) {
  // Loaded as a data file, the module runs no entry point and resolves no imports; that is enough
  // to look up a resource.
  HMODULE module = LoadLibraryExW(LibraryPath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(nullptr, module);
  // LoadTypeLib, given a plain file path, reads the first TYPELIB resource, so the next test
  // depends on this one being there.
  EXPECT_NE(nullptr, FindResourceW(module, MAKEINTRESOURCEW(1), L"TYPELIB"));
  FreeLibrary(module);
}

TEST(TypeLibrary, LibraryAttributesAndItsOneDualInterface) {
  ComPtr<ITypeLib> library;
  ASSERT_EQ(S_OK, LoadTypeLib(LibraryPath().c_str(), library.Out()));

  TLIBATTR* libAttr = nullptr;
  // The library owns the attribute block. Every field is compared before ReleaseTLibAttr, after
  // which the pointer must not be used.
  ASSERT_EQ(S_OK, library->GetLibAttr(&libAttr));
  EXPECT_TRUE(IsEqualGUID(zentrellib::LIBID_ZentrelLib, libAttr->guid));
  EXPECT_EQ(zentrellib::ZentrelLibLocale, libAttr->lcid);
  EXPECT_EQ(SYS_WIN32, libAttr->syskind);
  EXPECT_EQ(zentrellib::ZentrelLibMajorVersion, libAttr->wMajorVerNum);
  EXPECT_EQ(zentrellib::ZentrelLibMinorVersion, libAttr->wMinorVerNum);
  library->ReleaseTLibAttr(libAttr);

  Bstr name, help;
  // Index -1 asks about the library itself rather than one of its types. The help context and help
  // file are not wanted, hence the null pointers.
  ASSERT_EQ(S_OK, library->GetDocumentation(-1, name.Out(), help.Out(), nullptr, nullptr));
  EXPECT_EQ(L"ZentrelLib", name.Wide());
  EXPECT_EQ(L"Zentrel Type Library", help.Wide());
  EXPECT_EQ(1u, library->GetTypeInfoCount());

  ComPtr<ITypeInfo> info;
  ASSERT_EQ(S_OK, library->GetTypeInfoOfGuid(zentrellib::IID_IZentrelLib, info.Out()));
  Bstr typeName;
  ASSERT_EQ(S_OK, info->GetDocumentation(MEMBERID_NIL, typeName.Out(), nullptr, nullptr, nullptr));
  EXPECT_EQ(L"IZentrelLib", typeName.Wide());

  // The dispatch view of a dual interface lists what it inherits, all of it restricted; the
  // interface view adds nothing to IDispatch's seven positions.
  TYPEATTR* attr = nullptr;
  ASSERT_EQ(S_OK, info->GetTypeAttr(&attr));
  EXPECT_EQ(TKIND_DISPATCH, attr->typekind);
  EXPECT_TRUE(IsEqualGUID(zentrellib::IID_IZentrelLib, attr->guid));
  EXPECT_EQ(TYPEFLAG_FDUAL | TYPEFLAG_FDISPATCHABLE, attr->wTypeFlags);
  EXPECT_EQ(1, attr->wMajorVerNum);
  EXPECT_EQ(0, attr->wMinorVerNum);
  EXPECT_EQ(0, attr->cVars);
  // Three positions come from IUnknown and four from IDispatch. The size is in bytes: 28 with
  // 4-byte pointers.
  EXPECT_EQ(7 * sizeof(void*), attr->cbSizeVft);
  // Copied out because the loop below needs the count after the attributes are released.
  const int inherited = attr->cFuncs;
  info->ReleaseTypeAttr(attr);
  EXPECT_EQ(7, inherited);
  for (int i = 0; i < inherited; ++i) {
    FUNCDESC* function = nullptr;
    ASSERT_EQ(S_OK, info->GetFuncDesc(i, &function));
    EXPECT_TRUE(function->wFuncFlags & FUNCFLAG_FRESTRICTED) << i;
    info->ReleaseFuncDesc(function);
  }

  HREFTYPE interfaceRef = 0;
  // Index -1 on the dispatch view of a dual interface yields a handle to its interface view, which
  // GetRefTypeInfo then turns into a type description.
  ASSERT_EQ(S_OK, info->GetRefTypeOfImplType(-1, &interfaceRef));
  ComPtr<ITypeInfo> interfaceView;
  ASSERT_EQ(S_OK, info->GetRefTypeInfo(interfaceRef, interfaceView.Out()));
  TYPEATTR* interfaceAttr = nullptr;
  ASSERT_EQ(S_OK, interfaceView->GetTypeAttr(&interfaceAttr));
  EXPECT_EQ(TKIND_INTERFACE, interfaceAttr->typekind);
  EXPECT_EQ(TYPEFLAG_FDUAL | TYPEFLAG_FOLEAUTOMATION | TYPEFLAG_FDISPATCHABLE, interfaceAttr->wTypeFlags);
  // This view counts only functions the interface declares itself, so it says 0 where the dispatch
  // view said 7, while the table size is the same.
  EXPECT_EQ(0, interfaceAttr->cFuncs);
  EXPECT_EQ(0, interfaceAttr->cVars);
  EXPECT_EQ(7 * sizeof(void*), interfaceAttr->cbSizeVft);
  interfaceView->ReleaseTypeAttr(interfaceAttr);

  // Derived from IDispatch of the OLE Automation library 2.0, not a copy of its own.
  HREFTYPE baseRef = 0;
  // Index 0 is the inherited interface, unlike the -1 above.
  ASSERT_EQ(S_OK, info->GetRefTypeOfImplType(0, &baseRef));
  ComPtr<ITypeInfo> base;
  ASSERT_EQ(S_OK, info->GetRefTypeInfo(baseRef, base.Out()));
  TYPEATTR* baseAttr = nullptr;
  ASSERT_EQ(S_OK, base->GetTypeAttr(&baseAttr));
  EXPECT_TRUE(IsEqualGUID(IID_IDispatch, baseAttr->guid));
  base->ReleaseTypeAttr(baseAttr);
  ComPtr<ITypeLib> baseLibrary;
  UINT index = 0;
  // The IID alone would not tell a private copy of IDispatch from the shared one, so the library
  // that contains it is identified too. The index is received because the call returns it; its
  // value is not checked.
  ASSERT_EQ(S_OK, base->GetContainingTypeLib(baseLibrary.Out(), &index));
  TLIBATTR* baseLibAttr = nullptr;
  ASSERT_EQ(S_OK, baseLibrary->GetLibAttr(&baseLibAttr));
  EXPECT_TRUE(IsEqualGUID(LIBID_stdole2, baseLibAttr->guid));
  EXPECT_EQ(2, baseLibAttr->wMajorVerNum);
  EXPECT_EQ(0, baseLibAttr->wMinorVerNum);
  baseLibrary->ReleaseTLibAttr(baseLibAttr);
}

}  // namespace
