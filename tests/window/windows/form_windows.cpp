/*
 * Gives the native windows behind Form1 and its controls, which must already exist, reads a
 * window's text and class, and empties the thread's message queue.
 */
#include "tests/window/windows/form_windows.h"

#include "window/Unit1.h"
#include "window/toolkit/application.h"
#include "window/toolkit/windows/native.h"

namespace form_windows {

HWND Window() {
  return Form1->Native()->window;
}
HWND Edit() {
  return Form1->Edit1->Native()->window;
}
HWND Button() {
  return Form1->Button1->Native()->window;
}

std::wstring TextOf(HWND window) {
  // The extra place holds the null that GetWindowTextW writes; the resize then keeps just the
  // characters copied.
  std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(
      ::GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

std::wstring ClassOf(HWND window) {
  wchar_t name[64] = {};
  ::GetClassNameW(window, name, 64);
  return name;
}

void PumpMessages() {
  MSG message;
  while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    // A message that PreTranslate has taken is finished and must not be dispatched again.
    if (Application->Native()->PreTranslate(message)) continue;
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
}

}  // namespace form_windows
