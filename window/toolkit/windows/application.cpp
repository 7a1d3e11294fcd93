#include "window/toolkit/application.h"

#include "window/toolkit/windows/native.h"
#include "window/toolkit/windows/text_encoding.h"

// On Win32 the taskbar shows the window's own caption and icon, and the
// system finds a stand-in for a missing font: of the identity, only the text
// of a failure is used.
TApplication::TApplication(ProgramIdentity identity)
    : failure_text_(std::move(identity.failure_text)), native_(new NativeApplication) {
  Application = this;
  native_->instance = ::GetModuleHandleW(nullptr);
}

TApplication::~TApplication() {
  forms_.clear();
  Application = nullptr;
}

// The taskbar shows the main window's own caption; the title is the caption
// of the error boxes.
void TApplication::TitleChanged() {}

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
