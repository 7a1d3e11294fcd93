#include "window/toolkit/application.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "window/toolkit/windows/native.h"
#include "window/toolkit/windows/text_encoding.h"

namespace {

constexpr wchar_t kApplicationClass[] = L"TApplication";

struct OwnedForms {
  HWND owner;
  std::vector<HWND> found;
};

BOOL CALLBACK CollectOwned(HWND window, LPARAM forms) {
  auto& owned = *reinterpret_cast<OwnedForms*>(forms);
  if (::GetWindow(window, GW_OWNER) == owned.owner) owned.found.push_back(window);
  return TRUE;
}

// The forms the application window owns: every form, and nothing else.
std::vector<HWND> FormsOf(HWND application) {
  OwnedForms owned{application, {}};
  ::EnumThreadWindows(::GetCurrentThreadId(), CollectOwned, reinterpret_cast<LPARAM>(&owned));
  return owned.found;
}

// Activating the application window, from the taskbar or Alt+Tab, activates
// the form last used instead, or the box that keeps it disabled.
void ActivateLastForm(HWND application) {
  HWND target = ::GetLastActivePopup(application);
  if (target == application || !::IsWindowVisible(target)) return;
  if (!::IsWindowEnabled(target)) {
    const HWND enabled = ::GetWindow(target, GW_ENABLEDPOPUP);
    if (enabled == nullptr) return;
    target = enabled;
  }
  ::SetActiveWindow(target);
}

LRESULT CALLBACK ApplicationProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  NativeApplication* const native = Application != nullptr ? Application->Native() : nullptr;
  if (native == nullptr || native->window != window) {
    return ::DefWindowProcW(window, message, wparam, lparam);
  }
  switch (message) {
    case WM_SYSCOMMAND:
      switch (wparam & 0xFFF0) {
        case SC_MINIMIZE:
          // The forms go with it, and come back with it.
          if (::IsIconic(window)) return 0;
          for (const HWND form : FormsOf(window)) {
            if (!::IsWindowVisible(form)) continue;
            native->hidden_forms.push_back(form);
            ::ShowWindow(form, SW_HIDE);
          }
          ::ShowWindow(window, SW_MINIMIZE);
          return 0;
        case SC_RESTORE: {
          ::ShowWindow(window, SW_RESTORE);
          const std::vector<HWND> hidden = std::move(native->hidden_forms);
          native->hidden_forms.clear();
          for (const HWND form : hidden) {
            if (::IsWindow(form)) ::ShowWindow(form, SW_SHOW);
          }
          ActivateLastForm(window);
          return 0;
        }
        case SC_CLOSE:
          for (const HWND form : FormsOf(window)) ::PostMessageW(form, WM_CLOSE, 0, 0);
          return 0;
        default:
          return ::DefWindowProcW(window, message, wparam, lparam);
      }
    case WM_ACTIVATE:
      if (LOWORD(wparam) != WA_INACTIVE && !HIWORD(wparam)) ActivateLastForm(window);
      return 0;
    case WM_CLOSE:
      for (const HWND form : FormsOf(window)) ::PostMessageW(form, WM_CLOSE, 0, 0);
      return 0;
    default:
      return ::DefWindowProcW(window, message, wparam, lparam);
  }
}

}  // namespace

// The system finds a stand-in for a missing font: of the identity, only the
// text of a failure is used.
TApplication::TApplication(ProgramIdentity identity)
    : failure_text_(std::move(identity.failure_text)), native_(new NativeApplication) {
  native_->instance = ::GetModuleHandleW(nullptr);
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = ApplicationProc;
  window_class.hInstance = native_->instance;
  window_class.lpszClassName = kApplicationClass;
  WNDCLASSEXW known{};
  if (!::GetClassInfoExW(native_->instance, kApplicationClass, &known) &&
      ::RegisterClassExW(&window_class) == 0) {
    throw std::runtime_error("Registering the application window class failed with error " +
                             std::to_string(::GetLastError()));
  }
  // Of no size, in the middle of the screen, where its minimizing is drawn
  // from: it shows only on the taskbar.
  const HWND window =
      ::CreateWindowExW(0, kApplicationClass, L"",
                        WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX,
                        ::GetSystemMetrics(SM_CXSCREEN) / 2, ::GetSystemMetrics(SM_CYSCREEN) / 2, 0,
                        0, nullptr, nullptr, native_->instance, nullptr);
  if (window == nullptr) {
    throw std::runtime_error("Creating the application window failed with error " +
                             std::to_string(::GetLastError()));
  }
  native_->window = window;
  Application = this;
}

TApplication::~TApplication() {
  forms_.clear();
  ::DestroyWindow(native_->window);
  if (native_->icon != nullptr) ::DestroyIcon(native_->icon);
  if (native_->small_icon != nullptr) ::DestroyIcon(native_->small_icon);
  Application = nullptr;
}

// The taskbar's button and Alt+Tab show the application window's caption:
// the title, which also captions the error boxes.
void TApplication::TitleChanged() {
  ::SetWindowTextW(native_->window, WideFromUtf8(title_).c_str());
}

bool NativeApplication::PreTranslate(MSG& message) const {
  if (Application == nullptr) return false;
  const HWND root = ::GetAncestor(message.hwnd, GA_ROOT);
  if (root == nullptr) return false;
  // Enter presses the button that has the focus, as Space does; a held key
  // presses it once.
  if (message.message == WM_KEYDOWN && message.wParam == VK_RETURN &&
      (message.lParam & (1 << 30)) == 0 &&
      (::SendMessageW(message.hwnd, WM_GETDLGCODE, 0, 0) & DLGC_UNDEFPUSHBUTTON) &&
      ::IsChild(root, message.hwnd)) {
    ::SendMessageW(root, WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(message.hwnd), BN_CLICKED),
                   reinterpret_cast<LPARAM>(message.hwnd));
    return true;
  }
  // Tab and Shift+Tab between the controls; an edit box selects all it holds.
  return ::IsDialogMessageW(root, &message) != FALSE;
}

int TApplication::Run() {
  if (forms_.empty()) return 0;
  forms_.front()->Native()->main = true;
  forms_.front()->Show();
  MSG message;
  int got;
  while ((got = ::GetMessageW(&message, nullptr, 0, 0)) > 0) {
    if (native_->PreTranslate(message)) continue;
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
  return got == 0 ? static_cast<int>(message.wParam) : 1;
}

void TApplication::ShowError(const std::string& message) {
  const std::wstring text = WideFromAnsi(message);
  const std::wstring caption = WideFromUtf8(title_);
  // Owned by the main window, which it disables until it is closed; with no
  // window yet, by the whole task.
  const HWND owner = forms_.empty() ? nullptr : forms_.front()->Native()->window;
  ::MessageBoxW(owner, text.c_str(), caption.c_str(),
                MB_OK | MB_ICONERROR | (owner != nullptr ? MB_APPLMODAL : MB_TASKMODAL));
}
