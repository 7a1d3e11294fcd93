// The Win32 window as today's Windows desktops show it, read back from the
// real windows: its layout scaled to the screen's resolution (these tests run
// at 96 dots per inch with the rest and again at 144 and 192, wine's
// LogPixels, which LINESIEVE_TEST_DPI then names) and rescaled when the
// resolution changes; the
// application window that holds the taskbar's button with the Title and the
// icon; Ctrl+A in the edit box, which the common controls 6 give.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "Unit1_layout.h"
#include "tests/window/main_window_test.h"
#include "tests/window/windows/form_windows.h"
#include "window/toolkit/windows/native.h"

namespace {

const std::wstring kTitle = L"Пропольщик :)";

using form_windows::Button;
using form_windows::Edit;
using form_windows::PumpMessages;
using form_windows::TextOf;
using form_windows::Window;

int ExpectedDpi() {
  const char* dpi = std::getenv("LINESIEVE_TEST_DPI");
  return dpi != nullptr ? std::atoi(dpi) : 96;
}

int WindowDpi() {
  using DpiForWindow = UINT WINAPI(HWND);
  auto* const dpi_for_window = reinterpret_cast<DpiForWindow*>(reinterpret_cast<void*>(
      ::GetProcAddress(::GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
  return dpi_for_window != nullptr ? static_cast<int>(dpi_for_window(Window())) : 0;
}

RECT PlaceInWindow(HWND control) {
  RECT box;
  ::GetWindowRect(control, &box);
  ::MapWindowPoints(nullptr, Window(), reinterpret_cast<POINT*>(&box), 2);
  return box;
}

// The window laid out at `dpi`: every length the stored one times dpi / 96,
// within a pixel; the font's height; each caption, measured in its font,
// inside its control.
void ExpectLaidOutAt(int dpi) {
  const auto scaled = [dpi](int length) { return length * dpi / 96.0; };
  RECT client;
  ::GetClientRect(Window(), &client);
  EXPECT_NEAR(client.right, scaled(kForm1Layout.client_width), 1.0) << dpi;
  EXPECT_NEAR(client.bottom, scaled(kForm1Layout.client_height), 1.0) << dpi;
  if (dpi == 144) {
    EXPECT_NEAR(client.right, 327, 1);
    EXPECT_NEAR(client.bottom, 100, 1);
  }
  const HWND controls[] = {Edit(), Button()};
  for (std::size_t i = 0; i < std::size(controls); ++i) {
    const LayoutRect& stored = kForm1Layout.controls[i].bounds;
    const RECT box = PlaceInWindow(controls[i]);
    EXPECT_NEAR(box.left, scaled(stored.left), 1.0) << i << " at " << dpi;
    EXPECT_NEAR(box.top, scaled(stored.top), 1.0) << i << " at " << dpi;
    EXPECT_NEAR(box.right - box.left, scaled(stored.width), 1.0) << i << " at " << dpi;
    EXPECT_NEAR(box.bottom - box.top, scaled(stored.height), 1.0) << i << " at " << dpi;

    const auto font = reinterpret_cast<HFONT>(::SendMessageW(controls[i], WM_GETFONT, 0, 0));
    LOGFONTW described{};
    ASSERT_NE(::GetObjectW(font, sizeof described, &described), 0);
    EXPECT_EQ(described.lfHeight, -::MulDiv(kForm1Layout.font_points, dpi, 72)) << dpi;
    const HDC context = ::GetDC(controls[i]);
    const HGDIOBJ before = ::SelectObject(context, font);
    const std::wstring text = TextOf(controls[i]);
    SIZE extent{};
    ::GetTextExtentPoint32W(context, text.c_str(), static_cast<int>(text.size()), &extent);
    ::SelectObject(context, before);
    ::ReleaseDC(controls[i], context);
    RECT inside;
    ::GetClientRect(controls[i], &inside);
    // The room a frame or an edit's margins leave, scaled too.
    EXPECT_LE(extent.cx, inside.right - ::MulDiv(6, dpi, 96)) << i << " at " << dpi;
    EXPECT_LE(extent.cy, inside.bottom) << i << " at " << dpi;
  }
}

using Win32ScaledWindow = MainWindowTest;
using Win32TaskbarWindow = MainWindowTest;
using Win32EditBox = MainWindowTest;

TEST_F(Win32ScaledWindow, IsLaidOutForTheScreensResolution) {
  ASSERT_EQ(WindowDpi(), ExpectedDpi()) << "the window is not aware of the resolution";
  ExpectLaidOutAt(ExpectedDpi());
  RECT frame;
  ::GetWindowRect(Window(), &frame);
  EXPECT_EQ(frame.left, kForm1Layout.left);
  EXPECT_EQ(frame.top, kForm1Layout.top);
}

// As when the window is moved to a monitor of another resolution, and back.
TEST_F(Win32ScaledWindow, DpiChangeLaysItOutAgain) {
  const int start = ExpectedDpi();
  for (const int dpi : {start == 192 ? 96 : 192, start}) {
    RECT proposed{50, 60, 50 + ::MulDiv(240, dpi, 96), 60 + ::MulDiv(100, dpi, 96)};
    ::SendMessageW(Window(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi),
                   reinterpret_cast<LPARAM>(&proposed));
    PumpMessages();
    ExpectLaidOutAt(dpi);
    RECT frame;
    ::GetWindowRect(Window(), &frame);
    EXPECT_EQ(frame.left, 50);
    EXPECT_EQ(frame.top, 60);
  }
}

HWND ApplicationWindow() {
  return ::GetWindow(Window(), GW_OWNER);
}

TEST_F(Win32TaskbarWindow, CarriesTheTitleAndIconAndOwnsTheForm) {
  const HWND application = ApplicationWindow();
  ASSERT_NE(application, nullptr) << "the form has no owner";
  EXPECT_EQ(application, Application->Native()->window);
  EXPECT_EQ(TextOf(application), kTitle);
  EXPECT_EQ(TextOf(Window()), L"Выполох ;)");
  // The taskbar shows a button for a visible window that has no owner and is
  // no tool window, and none for an owned one without WS_EX_APPWINDOW.
  EXPECT_TRUE(::IsWindowVisible(application));
  EXPECT_EQ(::GetWindow(application, GW_OWNER), nullptr);
  EXPECT_FALSE(::GetWindowLongPtrW(application, GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
  EXPECT_FALSE(::GetWindowLongPtrW(Window(), GWL_EXSTYLE) & WS_EX_APPWINDOW);
  RECT box;
  ::GetWindowRect(application, &box);
  EXPECT_EQ(box.right - box.left, 0) << "the application window is seen";
  for (const WPARAM size : {ICON_BIG, ICON_SMALL}) {
    const auto icon = reinterpret_cast<HICON>(::SendMessageW(application, WM_GETICON, size, 0));
    ICONINFO info{};
    ASSERT_TRUE(icon != nullptr && ::GetIconInfo(icon, &info)) << "no icon of size " << size;
    BITMAP picture{};
    ::GetObjectW(info.hbmMask, sizeof picture, &picture);
    EXPECT_EQ(picture.bmWidth, ::GetSystemMetrics(size == ICON_BIG ? SM_CXICON : SM_CXSMICON));
    ::DeleteObject(info.hbmMask);
    if (info.hbmColor != nullptr) ::DeleteObject(info.hbmColor);
  }
}

TEST_F(Win32TaskbarWindow, MinimizingTheFormMinimizesTheApplication) {
  const HWND application = ApplicationWindow();
  ::SendMessageW(Window(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
  PumpMessages();
  EXPECT_TRUE(::IsIconic(application));
  EXPECT_FALSE(::IsWindowVisible(Window()));
  // The taskbar's button restores it, and the form with it.
  ::SendMessageW(application, WM_SYSCOMMAND, SC_RESTORE, 0);
  PumpMessages();
  EXPECT_FALSE(::IsIconic(application));
  EXPECT_TRUE(::IsWindowVisible(Window()));
  EXPECT_FALSE(::IsIconic(Window()));
  EXPECT_EQ(::GetActiveWindow(), Window());
}

// The box the toolkit shows for a failure, read from a timer inside its loop.
struct BoxSeen {
  std::wstring caption;
  HWND owner = nullptr;
};
BoxSeen box_seen;
BOOL CALLBACK ReadAndCloseBox(HWND window, LPARAM) {
  wchar_t name[16] = {};
  ::GetClassNameW(window, name, 16);
  if (!::IsWindowVisible(window) || std::wstring(name) != L"#32770") return TRUE;
  box_seen = {TextOf(window), ::GetWindow(window, GW_OWNER)};
  ::PostMessageW(window, WM_COMMAND, IDOK, 0);
  return FALSE;
}
void CALLBACK OnTimer(HWND, UINT, UINT_PTR, DWORD) {
  ::EnumThreadWindows(::GetCurrentThreadId(), ReadAndCloseBox, 0);
}

TEST_F(Win32TaskbarWindow, ErrorBoxKeepsItsCaptionAndOwner) {
  box_seen = {};
  const UINT_PTR timer = ::SetTimer(nullptr, 0, 50, OnTimer);
  Application->ShowError("File not found.");
  ::KillTimer(nullptr, timer);
  EXPECT_EQ(box_seen.caption, kTitle);
  EXPECT_EQ(box_seen.owner, Window());
}

TEST_F(Win32EditBox, CtrlASelectsAll) {
  ::SetFocus(Edit());
  ::SendMessageW(Edit(), EM_SETSEL, 3, 3);
  BYTE keys[256];
  ::GetKeyboardState(keys);
  BYTE held[256];
  std::copy(std::begin(keys), std::end(keys), held);
  held[VK_CONTROL] = held[VK_LCONTROL] = 0x80;
  ::SetKeyboardState(held);
  ::PostMessageW(Edit(), WM_KEYDOWN, 'A', 1);
  ::PostMessageW(Edit(), WM_CHAR, 1, 1);  // what Ctrl+A translates to
  ::PostMessageW(Edit(), WM_KEYUP, 'A', 1 | (1u << 30) | (1u << 31));
  PumpMessages();
  ::SetKeyboardState(keys);
  DWORD start = 1, end = 0;
  ::SendMessageW(Edit(), EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                 reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(start, 0u);
  EXPECT_EQ(end, TextOf(Edit()).size());
  EXPECT_EQ(TextOf(Edit()), L"Фрагмент, строки с которым удалять") << "the keys changed the text";
}

}  // namespace
