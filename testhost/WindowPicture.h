// A picture of a window as a person sees it, saved as PNG.
#pragma once

#include <windows.h>

#include <string>

namespace testhost {

// Copies the window's area from the screen once it has painted (under Wine, PrintWindow draws
// no child controls) and saves it as a PNG file. Raises std::runtime_error on failure.
void SaveWindowPicture(HWND window, const std::wstring& pngFile);

}  // namespace testhost
