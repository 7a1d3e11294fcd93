// What only Win32 shows of the main window, read back from the real
// controls: its frame style, colour, font and icon, the controls' classes,
// the edit box's limit, room for the captions in the font the system
// found, and the edit box's name as a screen reader reads it through MSAA.
#include <gtest/gtest.h>
#include <windows.h>
// After windows.h:
#include <oleacc.h>

#include <string>

#include "tests/window/driver.h"
#include "tests/window/main_window_test.h"
#include "tests/window/windows/form_windows.h"
#include "window/toolkit/windows/native.h"

namespace {

using form_windows::Button;
using form_windows::ClassOf;
using form_windows::Edit;
using form_windows::TextOf;
using form_windows::Window;

using Win32MainWindow = MainWindowTest;

TEST_F(Win32MainWindow, FrameColourFontAndIconAreTheStoredOnes) {
  // A single fixed border with a system menu and minimize, no maximize.
  const LONG_PTR style = ::GetWindowLongPtrW(Window(), GWL_STYLE);
  EXPECT_TRUE(style & WS_SYSMENU);
  EXPECT_TRUE(style & WS_MINIMIZEBOX);
  EXPECT_FALSE(style & WS_MAXIMIZEBOX);
  EXPECT_FALSE(style & WS_THICKFRAME);
  EXPECT_EQ(::GetClassLongPtrW(Window(), GCLP_HBRBACKGROUND), COLOR_BTNFACE + 1);

  LOGFONTW font{};
  const auto handle = reinterpret_cast<HFONT>(::SendMessageW(Edit(), WM_GETFONT, 0, 0));
  ASSERT_NE(::GetObjectW(handle, sizeof font, &font), 0);
  EXPECT_STREQ(font.lfFaceName, L"MS Sans Serif");
  EXPECT_EQ(font.lfHeight, -11);  // 8 points at 96 dots per inch
  EXPECT_EQ(font.lfCharSet, DEFAULT_CHARSET);

  for (const WPARAM kind : {ICON_BIG, ICON_SMALL}) {
    const auto icon = reinterpret_cast<HICON>(::SendMessageW(Window(), WM_GETICON, kind, 0));
    ICONINFO info{};
    ASSERT_TRUE(::GetIconInfo(icon, &info)) << "icon " << kind;
    BITMAP picture{};
    ::GetObjectW(info.hbmMask, sizeof picture, &picture);
    EXPECT_EQ(picture.bmWidth, ::GetSystemMetrics(kind == ICON_BIG ? SM_CXICON : SM_CXSMICON));
    ::DeleteObject(info.hbmMask);
    if (info.hbmColor != nullptr) ::DeleteObject(info.hbmColor);
  }
}

TEST_F(Win32MainWindow, ControlsAreTheSystemsOwn) {
  EXPECT_EQ(_wcsicmp(ClassOf(Edit()).c_str(), L"Edit"), 0) << ClassOf(Edit());
  EXPECT_EQ(_wcsicmp(ClassOf(Button()).c_str(), L"Button"), 0) << ClassOf(Button());
}

// A text set in code passes any limit; a paste or typing stops at it. The
// edit box takes as much as the system allows.
TEST_F(Win32MainWindow, EditBoxHasTheSystemsLimit) {
  EXPECT_EQ(::SendMessageW(Edit(), EM_GETLIMITTEXT, 0, 0), 0x7FFFFFFE);
}

TEST_F(Win32MainWindow, CaptionsFitTheirControls) {
  const HDC context = ::GetDC(Window());
  const auto font = reinterpret_cast<HFONT>(::SendMessageW(Button(), WM_GETFONT, 0, 0));
  const HGDIOBJ before = ::SelectObject(context, font);
  for (const HWND control : {Edit(), Button()}) {
    const std::wstring text = TextOf(control);
    SIZE extent{};
    ::GetTextExtentPoint32W(context, text.c_str(), static_cast<int>(text.size()), &extent);
    RECT inside;
    ::GetClientRect(control, &inside);
    EXPECT_LE(extent.cx, inside.right - 6) << ClassOf(control);
  }
  ::SelectObject(context, before);
  ::ReleaseDC(Window(), context);
}

// What a screen reader reads of the edit box through MSAA: the system's
// proxy names it by the static text just before it, a hidden label that
// holds the prompt, and leaves the visible layout as it was.
TEST_F(Win32MainWindow, EditBoxIsNamedByItsPrompt) {
  const HWND label = ::GetWindow(Edit(), GW_HWNDPREV);
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(_wcsicmp(ClassOf(label).c_str(), L"Static"), 0) << ClassOf(label);
  EXPECT_EQ(TextOf(label), L"Фрагмент, строки с которым удалять");
  EXPECT_FALSE(::IsWindowVisible(label));
  EXPECT_FALSE(::GetWindowLongW(label, GWL_STYLE) & WS_TABSTOP);

  ASSERT_TRUE(SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
  IAccessible* accessible = nullptr;
  ASSERT_EQ(
      ::AccessibleObjectFromWindow(Edit(), static_cast<DWORD>(OBJID_CLIENT), __uuidof(IAccessible),
                                   reinterpret_cast<void**>(&accessible)),
      S_OK);
  VARIANT self{};
  self.vt = VT_I4;
  self.lVal = CHILDID_SELF;
  BSTR name = nullptr;
  EXPECT_EQ(accessible->get_accName(self, &name), S_OK);
  EXPECT_EQ(std::wstring(name != nullptr ? name : L""), L"Фрагмент, строки с которым удалять");
  ::SysFreeString(name);
  VARIANT role{};
  EXPECT_EQ(accessible->get_accRole(self, &role), S_OK);
  EXPECT_EQ(role.vt, VT_I4);
  EXPECT_EQ(role.lVal, ROLE_SYSTEM_TEXT);
  accessible->Release();
  ::CoUninitialize();
}

}  // namespace
