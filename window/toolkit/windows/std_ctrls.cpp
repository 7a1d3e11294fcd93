/*
 * Keeps an edit box to one line and reads its text. KeepToOneLine puts OneLineEditProc before the
 * box's own procedure, which still does the editing; a paste is sent back through it as a
 * replacement, so one cut serves both.
 */
#include "window/toolkit/std_ctrls.h"

#include <cwchar>
#include <string>

#include "window/toolkit/windows/native.h"
#include "window/toolkit/windows/text_encoding.h"

namespace {

LRESULT CALLBACK OneLineEditProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  const auto* edit =
      reinterpret_cast<const NativeEdit*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  switch (message) {
    case WM_SETTEXT:
    case EM_REPLACESEL:
      if (lparam != 0) {
        const auto* text = reinterpret_cast<const wchar_t*>(lparam);
        const std::size_t kept = std::wcscspn(text, L"\r\n");
        // Text without a break goes on unchanged below; "ab\r\ncd" gives kept = 2 and passes on as
        // "ab".
        if (text[kept] != L'\0') {
          const std::wstring line(text, kept);
          return ::CallWindowProcW(edit->system_procedure, window, message, wparam,
                                   reinterpret_cast<LPARAM>(line.c_str()));
        }
      }
      break;
    case WM_PASTE:
      // The clipboard's text put in as a replacement of the selection, which
      // can be undone and is cut above.
      if (::IsClipboardFormatAvailable(CF_UNICODETEXT) && ::OpenClipboard(window)) {
        std::wstring text;
        // The clipboard owns this memory, so the text is copied before closing.
        if (const HANDLE data = ::GetClipboardData(CF_UNICODETEXT)) {
          if (const auto* locked = static_cast<const wchar_t*>(::GlobalLock(data))) {
            text = locked;
            ::GlobalUnlock(data);
          }
        }
        ::CloseClipboard();
        ::SendMessageW(window, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text.c_str()));
        return 0;
      }
      break;
    default:
      break;
  }
  return ::CallWindowProcW(edit->system_procedure, window, message, wparam, lparam);
}

}  // namespace

void KeepToOneLine(NativeEdit& edit) {
  ::SetWindowLongPtrW(edit.window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&edit));
  // The new procedure reads the NativeEdit through the window, so its address is stored first and
  // must stay valid while messages arrive.
  edit.system_procedure = reinterpret_cast<WNDPROC>(
      ::SetWindowLongPtrW(edit.window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(OneLineEditProc)));
}

std::string TEdit::Text() const {
  // One more for the terminating NUL; the reported length can be too large, so the count copied
  // sets the final size.
  std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(native_->window)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(
      ::GetWindowTextW(native_->window, text.data(), static_cast<int>(text.size()))));
  return AnsiFromWide(text, "The fragment");
}
