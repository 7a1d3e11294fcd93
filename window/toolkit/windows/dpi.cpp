#include "window/toolkit/windows/dpi.h"

namespace {

// Looked up at run time: Windows 7 and 8 do not have them, and a program that
// imported them would not start there.
template <class Function>
Function* FromUser32(const char* name) {
  return reinterpret_cast<Function*>(
      reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"user32.dll"), name)));
}

}  // namespace

int DpiOfWindow(HWND window) {
  static auto* const dpi_for_window = FromUser32<UINT WINAPI(HWND)>("GetDpiForWindow");
  if (dpi_for_window != nullptr) {
    if (const UINT dpi = dpi_for_window(window)) return static_cast<int>(dpi);
  }
  const HDC screen = ::GetDC(nullptr);
  const int dpi = ::GetDeviceCaps(screen, LOGPIXELSY);
  ::ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi : kLayoutDpi;
}

RECT FrameAround(RECT client, DWORD style, DWORD ex_style, int dpi) {
  static auto* const adjust_for_dpi =
      FromUser32<BOOL WINAPI(RECT*, DWORD, BOOL, DWORD, UINT)>("AdjustWindowRectExForDpi");
  if (adjust_for_dpi == nullptr ||
      !adjust_for_dpi(&client, style, FALSE, ex_style, static_cast<UINT>(dpi))) {
    ::AdjustWindowRectEx(&client, style, FALSE, ex_style);
  }
  return client;
}
