// Declarations of the library's own type library, resources/ZentrelLib.idl.
#pragma once

#include <windows.h>
#include <oaidl.h>

namespace zentrellib {

inline constexpr GUID LIBID_ZentrelLib = {0x52469A3A, 0x53A5, 0x4250, {0xA4, 0xED, 0x2B, 0x57, 0x1E, 0xF0, 0xEB, 0x5C}};
inline constexpr WORD ZentrelLibMajorVersion = 1;
inline constexpr WORD ZentrelLibMinorVersion = 0;
inline constexpr LCID ZentrelLibLocale = 0x0409;

inline constexpr GUID IID_IZentrelLib = {0xD473B5AD, 0x55CF, 0x4C25, {0xB4, 0xBB, 0x4F, 0xDB, 0x89, 0xD3, 0x90, 0x2F}};

// Dual, with nothing of its own beyond IDispatch.
struct IZentrelLib : IDispatch {};

}  // namespace zentrellib
