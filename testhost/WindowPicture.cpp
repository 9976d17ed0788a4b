/*
 * Repaints a window, serves the calling thread's messages for a quarter of a second, copies the
 * window's rectangle from the screen into a bitmap and has GDI+ write that as PNG. The pixels come
 * from the screen, so a window lying on top shows in the picture. GDI+ runs just for the save, and
 * its status becomes an exception after the bitmap is freed.
 */
#include "testhost/WindowPicture.h"

#include <objidl.h>
#include <gdiplus.h>

#include <stdexcept>

namespace testhost {
namespace {

// The GDI+ encoder for a MIME type.
CLSID EncoderFor(const wchar_t* mime) {
  UINT count = 0, size = 0;
  Gdiplus::GetImageEncodersSize(&count, &size);
  // The size is in bytes and covers the strings that the entries point to as well, so it is more
  // than count structures.
  std::string buffer(size, '\0');
  auto* encoders = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
  Gdiplus::GetImageEncoders(count, size, encoders);
  for (UINT i = 0; i < count; ++i) {
    if (wcscmp(encoders[i].MimeType, mime) == 0) return encoders[i].Clsid;
  }
  throw std::runtime_error("no PNG encoder");
}

struct GdiplusSession {
  ULONG_PTR token = 0;
  GdiplusSession() {
    Gdiplus::GdiplusStartupInput input;
    if (Gdiplus::GdiplusStartup(&token, &input, nullptr) != Gdiplus::Ok) throw std::runtime_error("GDI+ did not start");
  }
  ~GdiplusSession() { Gdiplus::GdiplusShutdown(token); }
};

}  // namespace

void SaveWindowPicture(HWND window, const std::wstring& pngFile) {
  RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  // Under Wine what a window painted reaches the screen a little later, when its thread has
  // been idle in its message loop for a while: the screen is read only after that.
  const DWORD start = GetTickCount();
  // The unsigned difference stays right when the tick count wraps to 0.
  while (GetTickCount() - start < 250) {
    for (MSG msg; PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE);) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
  RECT r{};
  if (!GetWindowRect(window, &r)) throw std::runtime_error("no window rectangle");
  const int width = r.right - r.left, height = r.bottom - r.top;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
  HGDIOBJ old = SelectObject(memory, bitmap);
  const BOOL copied = BitBlt(memory, 0, 0, width, height, screen, r.left, r.top, SRCCOPY);
  // The bitmap must be out of the device context before GDI+ reads it.
  SelectObject(memory, old);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  Gdiplus::Status status = Gdiplus::GenericError;
  if (copied) {
    // Declared before the image, so the image goes first and GDI+ shuts down after it.
    GdiplusSession gdiplus;
    const CLSID png = EncoderFor(L"image/png");
    Gdiplus::Bitmap image(bitmap, nullptr);
    status = image.Save(pngFile.c_str(), &png, nullptr);
  }
  DeleteObject(bitmap);
  if (status != Gdiplus::Ok) throw std::runtime_error("the picture could not be saved");
}

}  // namespace testhost
