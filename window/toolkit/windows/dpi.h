#pragma once

#include <windows.h>

#include "window/toolkit/form_layout.h"

// The stored layouts are pixels at 96 dots per inch; a window is drawn at its
// monitor's resolution (the program is aware of each monitor's own).

constexpr int kLayoutDpi = 96;

// The resolution `window` is drawn at: its monitor's on Windows 10 1607 and
// later, the screen's before.
int DpiOfWindow(HWND window);

// The frame around a client area of `client` at `dpi`, as AdjustWindowRectEx
// gives it, for that resolution where the system can.
RECT FrameAround(RECT client, DWORD style, DWORD ex_style, int dpi);

// A length of the layout at `dpi`.
inline int Scaled(int length, int dpi) {
  return ::MulDiv(length, dpi, kLayoutDpi);
}

// A place of the layout at `dpi`: its edges are scaled, so that controls
// that meet at 96 dots per inch still meet.
inline RECT Scaled(const LayoutRect& bounds, int dpi) {
  return RECT{Scaled(bounds.left, dpi), Scaled(bounds.top, dpi),
              Scaled(bounds.left + bounds.width, dpi), Scaled(bounds.top + bounds.height, dpi)};
}
