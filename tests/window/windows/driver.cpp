// The window's driver on Win32, under wine: key messages through the
// application's own message handling, the system's clipboard, and the
// system's modal dialogs answered from a timer, which their own message
// loops dispatch too.
#include "tests/window/driver.h"

#include <windows.h>
// After windows.h:
#include <commdlg.h>
#include <dlgs.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "tests/window/windows/form_windows.h"
#include "window/Unit1.h"
#include "window/toolkit/application.h"
#include "window/toolkit/windows/native.h"
#include "window/toolkit/windows/text_encoding.h"

namespace window_driver {
namespace {

using form_windows::ClassOf;
using form_windows::Edit;
using form_windows::PumpMessages;

// Works by pointer identity, so Form1 must exist. Anything other than the form and its two
// controls gives nullptr.
HWND NativeOf(TObject* component) {
  if (component == Form1) return Form1->Native()->window;
  if (component == Form1->Edit1) return Form1->Edit1->Native()->window;
  if (component == Form1->Button1) return Form1->Button1->Native()->window;
  return nullptr;
}

// wchar_t is 16 bits wide on Win32, so copying unit by unit here and in Utf16 keeps surrogate
// pairs intact.
std::wstring Wide(const std::u16string& text) {
  return {text.begin(), text.end()};
}

std::u16string Utf16(const std::wstring& text) {
  return {text.begin(), text.end()};
}

// Posted rather than sent, so that both messages pass through PumpMessages and its PreTranslate,
// which a direct send would skip. The 1 is the repeat count; on the key-up, bits 30 and 31 say
// that the key was down and is now released.
void PostKey(HWND window, WPARAM key, LPARAM flags = 0) {
  ::PostMessageW(window, WM_KEYDOWN, key, 1 | flags);
  ::PostMessageW(window, WM_KEYUP, key, 1 | flags | (1u << 30) | (1u << 31));
  PumpMessages();
}

// The system gives message boxes and its common dialogs alike the class #32770, so IsErrorBox has
// to tell them apart. A dialog that is not yet visible does not count, and the timer tries again.
bool IsDialog(HWND window) {
  return ::IsWindowVisible(window) && ClassOf(window) == L"#32770";
}

// The error box is the dialog captioned with the application's title; any
// other is the open dialog.
bool IsErrorBox(HWND window) {
  return form_windows::TextOf(window) == L"Пропольщик :)";
}

struct Search {
  bool (*matches)(HWND);
  HWND found;
};

// Returning FALSE stops the enumeration at the first match, so `found` is not overwritten by a
// later window.
BOOL CALLBACK OfferWindow(HWND window, LPARAM search) {
  auto* wanted = reinterpret_cast<Search*>(search);
  if (!IsDialog(window) || !wanted->matches(window)) return TRUE;
  wanted->found = window;
  return FALSE;
}

// This thread's dialog that `matches` picks, or nullptr.
HWND DialogOfThisThread(bool (*matches)(HWND)) {
  // The enumeration ends before the call returns, so a pointer to this local can travel through
  // the LPARAM.
  Search search{matches, nullptr};
  ::EnumThreadWindows(::GetCurrentThreadId(), OfferWindow, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

BOOL CALLBACK CancelEveryDialog(HWND window, LPARAM) {
  // Posted, so the dialog closes from its own message loop and not in the middle of the
  // enumeration.
  if (IsDialog(window)) ::PostMessageW(window, WM_COMMAND, IDCANCEL, 0);
  return TRUE;
}

// The answers of the running WithModalAnswers, for the timer's procedure.
std::vector<ModalAnswer>* pending = nullptr;
// Index of the answer to try next. It moves only when an answer returns true, so the answers are
// given in order, and equality with the size means that all were given.
std::size_t next_answer = 0;
bool answering = false;  // an answer may run a message loop of its own
ULONGLONG deadline = 0;

// The timer belongs to no window, so whichever loop runs on this thread calls it, a modal dialog's
// included. Each tick tries one answer; false means that its dialog is not there yet, and the same
// answer is tried on a later tick.
void CALLBACK OnTimer(HWND, UINT, UINT_PTR, DWORD) {
  if (pending == nullptr || answering || next_answer == pending->size()) return;
  // Past the deadline no more answers are tried. Each tick cancels the dialogs instead, so that
  // action() can return and WithModalAnswers can report false rather than hang.
  if (::GetTickCount64() > deadline) {
    ::EnumThreadWindows(::GetCurrentThreadId(), CancelEveryDialog, 0);
    return;
  }
  answering = true;
  if ((*pending)[next_answer].answer()) ++next_answer;
  answering = false;
}

BOOL CALLBACK FindIcon(HWND child, LPARAM icon) {
  // The type is a number within the masked bits, not a flag: SS_ICON is 3, SS_CENTER 1 and
  // SS_RIGHT 2, so testing the bits without the comparison would also accept centred or
  // right-aligned text.
  if (ClassOf(child) == L"Static" &&
      (::GetWindowLongPtrW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
    *reinterpret_cast<HICON*>(icon) =
        reinterpret_cast<HICON>(::SendMessageW(child, STM_GETICON, 0, 0));
    return FALSE;
  }
  return TRUE;
}

BOOL CALLBACK CountButton(HWND child, LPARAM count) {
  if (_wcsicmp(ClassOf(child).c_str(), L"Button") == 0 && ::IsWindowVisible(child)) {
    ++*reinterpret_cast<int*>(count);
  }
  return TRUE;
}

std::wstring WindowsPath(const std::string& path) {
  std::wstring wide = WideFromAnsi(path);
  // The tests' paths may use forward slashes, while the dialog works with backslashes; SamePath
  // relies on this too.
  std::replace(wide.begin(), wide.end(), L'/', L'\\');
  return wide;
}

}  // namespace

bool ShowMainWindow() {
  Form1->Show();
  PumpMessages();
  return ::GetActiveWindow() == Form1->Native()->window;
}

LayoutRect WindowPlace() {
  RECT frame, room;
  ::GetWindowRect(Form1->Native()->window, &frame);
  ::GetClientRect(Form1->Native()->window, &room);
  // Position and size come from different rectangles: left and top are the outer frame's on the
  // screen, while the client rectangle starts at 0, 0, so its right and bottom are the width and
  // height.
  return {frame.left, frame.top, room.right, room.bottom};
}

LayoutRect BoundsOf(TObject* control) {
  // Mapping from nullptr means from screen coordinates; the 2 treats the rectangle as its two
  // corner points.
  RECT box;
  ::GetWindowRect(NativeOf(control), &box);
  ::MapWindowPoints(nullptr, Form1->Native()->window, reinterpret_cast<POINT*>(&box), 2);
  return {box.left, box.top, box.right - box.left, box.bottom - box.top};
}

std::u16string TextOf(TObject* component) {
  return Utf16(form_windows::TextOf(NativeOf(component)));
}

TObject* FocusedControl() {
  const HWND focus = ::GetFocus();
  for (TObject* control :
       {static_cast<TObject*>(Form1->Edit1), static_cast<TObject*>(Form1->Button1)}) {
    if (focus == NativeOf(control)) return control;
  }
  return nullptr;
}

void Focus(TObject* control) {
  ::SetFocus(NativeOf(control));
  PumpMessages();
}

void PressKey(Key key) {
  // The key goes to whatever has the focus at this moment, so a test focuses the control first.
  const HWND focus = ::GetFocus();
  switch (key) {
    case Key::kTab:
      PostKey(focus, VK_TAB);
      break;
    case Key::kSpace:
      PostKey(focus, VK_SPACE);
      break;
    case Key::kReturn:
      PostKey(focus, VK_RETURN);
      break;
    case Key::kKeypadEnter:
      PostKey(focus, VK_RETURN, 1 << 24);  // the extended key: the keypad's Enter
      break;
  }
}

void ClickWithMouse(TObject* button) {
  ::SendMessageW(NativeOf(button), BM_CLICK, 0, 0);
  PumpMessages();
}

Selection EditSelection() {
  // The positions are taken through pointers because the message's return value has just 16 bits
  // for each.
  DWORD start = 0, end = 0;
  ::SendMessageW(Edit(), EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                 reinterpret_cast<LPARAM>(&end));
  return {static_cast<int>(start), static_cast<int>(end)};
}

void SelectInEdit(int start, int end) {
  ::SendMessageW(Edit(), EM_SETSEL, static_cast<WPARAM>(start), static_cast<LPARAM>(end));
}

void SetEditText(const std::u16string& text) {
  ::SetWindowTextW(Edit(), Wide(text).c_str());
}

void TypeIntoEdit(const std::u16string& text) {
  // One message for each UTF-16 unit, so a character beyond the first 65,536 arrives as its two
  // surrogates.
  for (const char16_t c : text) ::PostMessageW(Edit(), WM_CHAR, c, 1);
  PumpMessages();
}

// On the clipboard, then Ctrl+V: the character the key makes, which the box
// answers with a paste.
void PasteIntoEdit(const std::u16string& text) {
  // The terminating null is counted, as CF_UNICODETEXT requires: "ab" takes (2 + 1) * 2 = 6 bytes.
  const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
  const HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, bytes);
  if (memory == nullptr) return;
  std::memcpy(::GlobalLock(memory), Wide(text).c_str(), bytes);
  ::GlobalUnlock(memory);
  if (!::OpenClipboard(Form1->Native()->window)) {
    ::GlobalFree(memory);
    return;
  }
  ::EmptyClipboard();
  // Once this succeeds the system owns the memory and it must not be freed here; until then each
  // failing path frees it.
  if (::SetClipboardData(CF_UNICODETEXT, memory) == nullptr) ::GlobalFree(memory);
  ::CloseClipboard();
  ::PostMessageW(Edit(), WM_CHAR, 0x16, 1);
  PumpMessages();
}

std::string SystemText(const std::u16string& text) {
  return AnsiFromWide(Wide(text), "The test's text");
}

bool SamePath(const std::string& shown, const std::string& path) {
  return _wcsicmp(WideFromAnsi(shown).c_str(), WindowsPath(path).c_str()) == 0;
}

// The timer must be running before action(), which blocks inside the dialogs' loops. `pending`
// points at this call's own parameter, so the timer is killed and the pointer cleared before the
// return.
bool WithModalAnswers(std::vector<ModalAnswer> answers, const std::function<void()>& action) {
  pending = &answers;
  next_answer = 0;
  deadline = ::GetTickCount64() + 30'000;
  // Without a window the system ignores the id passed and returns a new one, which KillTimer
  // needs.
  const UINT_PTR timer = ::SetTimer(nullptr, 0, 50, OnTimer);
  action();
  ::KillTimer(nullptr, timer);
  pending = nullptr;
  return next_answer == answers.size();
}

ModalAnswer ChooseInDialog(const std::string& path) {
  return {[path] {
    const HWND dialog = DialogOfThisThread([](HWND window) { return !IsErrorBox(window); });
    // False leaves this answer next in line until the dialog appears.
    if (dialog == nullptr) return false;
    ::SetDlgItemTextW(dialog, cmb13, WindowsPath(path).c_str());  // the file's name
    ::PostMessageW(dialog, WM_COMMAND, IDOK, 0);
    return true;
  }};
}

ModalAnswer CancelDialog(std::string* preselected) {
  return {[preselected] {
    const HWND dialog = DialogOfThisThread([](HWND window) { return !IsErrorBox(window); });
    if (dialog == nullptr) return false;
    if (preselected != nullptr) {
      wchar_t path[MAX_PATH] = {};
      ::SendMessageW(dialog, CDM_GETFILEPATH, MAX_PATH, reinterpret_cast<LPARAM>(path));
      *preselected = AnsiFromWide(path, "The offered path");
    }
    ::PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    return true;
  }};
}

ModalAnswer ReadAndCloseErrorBox(ErrorBoxSeen* seen) {
  return {[seen] {
    const HWND box = DialogOfThisThread(IsErrorBox);
    if (box == nullptr) return false;
    seen->shown = true;
    seen->caption = Utf16(form_windows::TextOf(box));
    seen->text = Utf16(form_windows::TextOf(::GetDlgItem(box, 0xFFFF)));  // the box's text control
    HICON icon = nullptr;
    ::EnumChildWindows(box, FindIcon, reinterpret_cast<LPARAM>(&icon));
    // The system's icons are shared, so loading the error icon again gives the same handle and
    // comparing handles is enough.
    seen->error_icon = icon != nullptr && icon == ::LoadIconW(nullptr, IDI_ERROR);
    int buttons = 0;
    ::EnumChildWindows(box, CountButton, reinterpret_cast<LPARAM>(&buttons));
    seen->only_ok = buttons == 1 && ::GetDlgItem(box, IDOK) != nullptr;
    // A modal box disables its owner while it is open, so this is read before OK is posted.
    seen->blocks_the_window = !::IsWindowEnabled(Form1->Native()->window);
    ::PostMessageW(box, WM_COMMAND, IDOK, 0);
    return true;
  }};
}

}  // namespace window_driver
