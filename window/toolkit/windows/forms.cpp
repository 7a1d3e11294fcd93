#include "window/toolkit/forms.h"

#include <stdexcept>
#include <string>
#include <string_view>

#include "window/toolkit/application.h"
#include "window/toolkit/std_ctrls.h"
#include "window/toolkit/windows/native.h"
#include "window/toolkit/windows/text_encoding.h"

namespace {

constexpr int kFirstControlId = 100;  // clear of IDOK and IDCANCEL, which Enter and Esc send

DWORD FrameStyle(const FormLayout& layout) {
  DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_CLIPCHILDREN;
  if (layout.border_style == TFormBorderStyle::bsSizeable) style |= WS_THICKFRAME;
  if (layout.border_icons & biSystemMenu) {
    style |= WS_SYSMENU;
    if (layout.border_icons & biMinimize) style |= WS_MINIMIZEBOX;
    if (layout.border_icons & biMaximize) style |= WS_MAXIMIZEBOX;
  }
  return style;
}

HWND FirstControl(HWND window) {
  return ::GetNextDlgTabItem(window, nullptr, FALSE);
}

// Gives the focus to a control as the keyboard would: an edit box selects
// its whole text.
void FocusControl(HWND control) {
  ::SetFocus(control);
  if (::SendMessageW(control, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) {
    ::SendMessageW(control, EM_SETSEL, 0, -1);
  }
}

void RestoreFocus(const NativeForm& native) {
  ::SetFocus(native.last_focus != nullptr ? native.last_focus : FirstControl(native.window));
}

LRESULT Handle(TForm& form, HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  NativeForm& native = *form.Native();
  switch (message) {
    case WM_COMMAND:
      if (HIWORD(wparam) == BN_CLICKED && lparam != 0) {
        auto* button = reinterpret_cast<TButton*>(
            ::GetWindowLongPtrW(reinterpret_cast<HWND>(lparam), GWLP_USERDATA));
        if (button != nullptr && button->OnClick) {
          Application->Dispatch([button] { button->OnClick(button); });
        }
      }
      return 0;
    case WM_ACTIVATE:
      // As a dialog does: the focus leaves with the window and comes back to
      // the same control.
      if (LOWORD(wparam) == WA_INACTIVE) {
        const HWND focus = ::GetFocus();
        if (focus != nullptr && ::IsChild(window, focus)) native.last_focus = focus;
      } else if (!HIWORD(wparam)) {
        RestoreFocus(native);
      }
      return 0;
    case WM_SETFOCUS:
      RestoreFocus(native);
      return 0;
    case WM_DESTROY:
      native.window = nullptr;
      if (native.main) ::PostQuitMessage(0);
      return 0;
    default:
      return ::DefWindowProcW(window, message, wparam, lparam);
  }
}

LRESULT CALLBACK FormProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
    ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* form = reinterpret_cast<TForm*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  if (form == nullptr || (form->Native()->window == nullptr && message != WM_DESTROY)) {
    return ::DefWindowProcW(window, message, wparam, lparam);
  }
  // No exception may cross the system's code that called this procedure.
  try {
    return Handle(*form, window, message, wparam, lparam);
  } catch (...) {
    Application->HandleException();
    return 0;
  }
}

// The system's error number is taken before anything else can change it.
[[noreturn]] void Fail(const char* what, std::string_view name = {}) {
  const DWORD error = ::GetLastError();
  std::string message = what;
  if (!name.empty()) message += " " + std::string(name);
  throw std::runtime_error(message + " failed with error " + std::to_string(error));
}

}  // namespace

TForm::TForm(const FormLayout& layout) : layout_(layout), native_(new NativeForm) {
  const HINSTANCE instance = Application->Native()->instance;
  const std::wstring class_name = WideFromUtf8(layout.class_name);
  const std::wstring icon_name = WideFromUtf8(layout.icon_resource);
  native_->icon = static_cast<HICON>(::LoadImageW(instance, icon_name.c_str(), IMAGE_ICON,
                                                  ::GetSystemMetrics(SM_CXICON),
                                                  ::GetSystemMetrics(SM_CYICON), 0));
  native_->small_icon = static_cast<HICON>(::LoadImageW(instance, icon_name.c_str(), IMAGE_ICON,
                                                        ::GetSystemMetrics(SM_CXSMICON),
                                                        ::GetSystemMetrics(SM_CYSMICON), 0));
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = FormProc;
  window_class.hInstance = instance;
  window_class.hIcon = native_->icon;
  window_class.hIconSm = native_->small_icon;
  window_class.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
  window_class.hbrBackground = reinterpret_cast<HBRUSH>(
      static_cast<INT_PTR>((layout.color == TColor::clBtnFace ? COLOR_BTNFACE : COLOR_WINDOW) + 1));
  window_class.lpszClassName = class_name.c_str();
  WNDCLASSEXW known{};
  if (!::GetClassInfoExW(instance, class_name.c_str(), &known) &&
      ::RegisterClassExW(&window_class) == 0) {
    Fail("Registering the window class");
  }

  // The layout's font at the screen's resolution: 8 points are 11 pixels at 96 dots per inch.
  const HDC screen = ::GetDC(nullptr);
  const int pixels_per_inch = ::GetDeviceCaps(screen, LOGPIXELSY);
  ::ReleaseDC(nullptr, screen);
  const std::wstring font_name = WideFromUtf8(layout.font_name);
  native_->font =
      ::CreateFontW(-::MulDiv(layout.font_points, pixels_per_inch, 72), 0, 0, 0, FW_NORMAL, FALSE,
                    FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                    DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, font_name.c_str());

  const DWORD style = FrameStyle(layout);
  RECT frame{0, 0, layout.client_width, layout.client_height};
  ::AdjustWindowRectEx(&frame, style, FALSE, 0);
  const std::wstring caption = WideFromUtf8(layout.caption);
  // The procedure finds the form from the first message on; it handles
  // messages once the window exists.
  const HWND window = ::CreateWindowExW(0, class_name.c_str(), caption.c_str(), style, layout.left,
                                        layout.top, frame.right - frame.left,
                                        frame.bottom - frame.top, nullptr, nullptr, instance, this);
  if (window == nullptr) Fail("Creating the window", layout.name);
  native_->window = window;
  ::SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(native_->font), FALSE);

  // Made in tab order, which is the order the keyboard visits them in.
  int id = kFirstControlId;
  for (const ControlLayout& control : layout.controls) {
    const bool edit = control.kind == ControlKind::kEdit;
    if (!control.accessible_name.empty()) {
      // MSAA and UI Automation name a control by the static text just before
      // it in creation order; a hidden one names it without showing.
      const std::wstring name = WideFromUtf8(control.accessible_name);
      if (::CreateWindowExW(0, L"STATIC", name.c_str(), WS_CHILD | SS_LEFT, control.bounds.left,
                            control.bounds.top, control.bounds.width, control.bounds.height, window,
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(-1)), instance,
                            nullptr) == nullptr) {
        Fail("Creating the label of the control", control.name);
      }
    }
    const std::wstring text = WideFromUtf8(control.text);
    const HWND handle = ::CreateWindowExW(
        edit ? WS_EX_CLIENTEDGE : 0, edit ? L"EDIT" : L"BUTTON", text.c_str(),
        WS_CHILD | WS_VISIBLE | WS_TABSTOP | (edit ? ES_AUTOHSCROLL : BS_PUSHBUTTON),
        control.bounds.left, control.bounds.top, control.bounds.width, control.bounds.height,
        window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id++)), instance, nullptr);
    if (handle == nullptr) Fail("Creating the control", control.name);
    ::SendMessageW(handle, WM_SETFONT, reinterpret_cast<WPARAM>(native_->font), FALSE);
    if (edit) {
      ::SendMessageW(handle, EM_SETLIMITTEXT, 0, 0);  // as long as the system allows
      native_->edits.push_back(std::make_unique<NativeEdit>(NativeEdit{handle}));
      Own(std::make_unique<TEdit>(native_->edits.back().get()));
    } else {
      native_->buttons.push_back(std::make_unique<NativeButton>(NativeButton{handle}));
      TButton* button = Own(std::make_unique<TButton>(native_->buttons.back().get()));
      ::SetWindowLongPtrW(handle, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(button));
    }
  }
}

TForm::~TForm() {
  if (native_->window != nullptr) {
    native_->main = false;  // the loop has ended already
    ::DestroyWindow(native_->window);
  }
  if (native_->font != nullptr) ::DeleteObject(native_->font);
  if (native_->icon != nullptr) ::DestroyIcon(native_->icon);
  if (native_->small_icon != nullptr) ::DestroyIcon(native_->small_icon);
}

void TForm::Show() {
  ::ShowWindow(native_->window, SW_SHOWNORMAL);
  ::UpdateWindow(native_->window);
  if (const HWND first = FirstControl(native_->window)) {
    FocusControl(first);
    native_->last_focus = first;
  }
}
