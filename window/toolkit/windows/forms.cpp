#include "window/toolkit/forms.h"

#include <stdexcept>
#include <string>
#include <string_view>

#include "window/toolkit/application.h"
#include "window/toolkit/std_ctrls.h"
#include "window/toolkit/windows/dpi.h"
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

// The system's error number is taken before anything else can change it.
[[noreturn]] void Fail(const char* what, std::string_view name = {}) {
  const DWORD error = ::GetLastError();
  std::string message = what;
  if (!name.empty()) message += " " + std::string(name);
  throw std::runtime_error(message + " failed with error " + std::to_string(error));
}

// The layout's font at `dpi`: 8 points are 11 pixels at 96 dots per inch.
HFONT LayoutFont(const FormLayout& layout, int dpi) {
  const std::wstring name = WideFromUtf8(layout.font_name);
  const HFONT font =
      ::CreateFontW(-::MulDiv(layout.font_points, dpi, 72), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                    DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                    DEFAULT_PITCH | FF_DONTCARE, name.c_str());
  if (font == nullptr) Fail("Creating the font", layout.font_name);
  return font;
}

// Lays the form out at `dpi` from its stored layout: the client area, every
// control's place and the font, scaled by dpi / 96. The window keeps its
// place, or takes the top left corner the system proposes for a new DPI.
void LayOut(NativeForm& native, int dpi, const RECT* proposed) {
  const FormLayout& layout = *native.layout;
  const HFONT font = LayoutFont(layout, dpi);
  ::SendMessageW(native.window, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  for (const PlacedControl& control : native.placed) {
    const RECT box = Scaled(control.bounds, dpi);
    ::SetWindowPos(control.window, nullptr, box.left, box.top, box.right - box.left,
                   box.bottom - box.top, SWP_NOZORDER | SWP_NOACTIVATE);
    ::SendMessageW(control.window, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  }
  if (native.font != nullptr) ::DeleteObject(native.font);
  native.font = font;
  native.dpi = dpi;
  const auto style = static_cast<DWORD>(::GetWindowLongPtrW(native.window, GWL_STYLE));
  const auto ex_style = static_cast<DWORD>(::GetWindowLongPtrW(native.window, GWL_EXSTYLE));
  const int width = Scaled(layout.client_width, dpi);
  const int height = Scaled(layout.client_height, dpi);
  const RECT frame = FrameAround(RECT{0, 0, width, height}, style, ex_style, dpi);
  RECT place;
  ::GetWindowRect(native.window, &place);
  if (proposed != nullptr) place = *proposed;
  ::SetWindowPos(native.window, nullptr, place.left, place.top, frame.right - frame.left,
                 frame.bottom - frame.top, SWP_NOZORDER | SWP_NOACTIVATE);
  // The frame drawn may differ from the one computed for the resolution (wine
  // draws it at the system's): the client area is what must be right.
  RECT client, now;
  ::GetClientRect(native.window, &client);
  ::GetWindowRect(native.window, &now);
  if (client.right != width || client.bottom != height) {
    ::SetWindowPos(native.window, nullptr, 0, 0, now.right - now.left + width - client.right,
                   now.bottom - now.top + height - client.bottom,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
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
    case WM_DPICHANGED:
      // Moved to a monitor of another resolution, or its scaling changed.
      LayOut(native, HIWORD(wparam), reinterpret_cast<const RECT*>(lparam));
      return 0;
    case WM_SYSCOMMAND:
      // The taskbar's button is the application window's: it is minimized,
      // and hides the forms with it.
      if ((wparam & 0xFFF0) == SC_MINIMIZE && Application->Native()->window != nullptr) {
        ::SendMessageW(Application->Native()->window, WM_SYSCOMMAND, SC_MINIMIZE, 0);
        return 0;
      }
      return ::DefWindowProcW(window, message, wparam, lparam);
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

}  // namespace

TForm::TForm(const FormLayout& layout) : layout_(layout), native_(new NativeForm) {
  NativeApplication& application = *Application->Native();
  const HINSTANCE instance = application.instance;
  native_->layout = &layout;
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
  window_class.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
  window_class.hbrBackground = reinterpret_cast<HBRUSH>(
      static_cast<INT_PTR>((layout.color == TColor::clBtnFace ? COLOR_BTNFACE : COLOR_WINDOW) + 1));
  window_class.lpszClassName = class_name.c_str();
  WNDCLASSEXW known{};
  if (!::GetClassInfoExW(instance, class_name.c_str(), &known) &&
      ::RegisterClassExW(&window_class) == 0) {
    Fail("Registering the window class");
  }

  // The application window shows the main form's icon on the taskbar.
  if (application.window != nullptr && application.icon == nullptr) {
    application.icon = static_cast<HICON>(::CopyImage(native_->icon, IMAGE_ICON, 0, 0, 0));
    application.small_icon =
        static_cast<HICON>(::CopyImage(native_->small_icon, IMAGE_ICON, 0, 0, 0));
    ::SendMessageW(application.window, WM_SETICON, ICON_BIG,
                   reinterpret_cast<LPARAM>(application.icon));
    ::SendMessageW(application.window, WM_SETICON, ICON_SMALL,
                   reinterpret_cast<LPARAM>(application.small_icon));
  }

  // Made at the stored size and place, owned by the application window, and
  // laid out for its monitor's resolution once it exists.
  const DWORD style = FrameStyle(layout);
  RECT frame{0, 0, layout.client_width, layout.client_height};
  ::AdjustWindowRectEx(&frame, style, FALSE, 0);
  const std::wstring caption = WideFromUtf8(layout.caption);
  // The procedure finds the form from the first message on; it handles
  // messages once the window exists.
  const HWND window =
      ::CreateWindowExW(0, class_name.c_str(), caption.c_str(), style, layout.left, layout.top,
                        frame.right - frame.left, frame.bottom - frame.top, application.window,
                        nullptr, instance, this);
  if (window == nullptr) Fail("Creating the window", layout.name);
  native_->window = window;
  // The icons are the window's, not its class's: they go with this form,
  // and the class stays for the next one.
  ::SendMessageW(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(native_->icon));
  ::SendMessageW(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(native_->small_icon));

  // Made in tab order, which is the order the keyboard visits them in.
  int id = kFirstControlId;
  for (const ControlLayout& control : layout.controls) {
    const bool edit = control.kind == ControlKind::kEdit;
    if (!control.accessible_name.empty()) {
      // MSAA and UI Automation name a control by the static text just before
      // it in creation order; a hidden one names it without showing.
      const std::wstring name = WideFromUtf8(control.accessible_name);
      const HWND label =
          ::CreateWindowExW(0, L"STATIC", name.c_str(), WS_CHILD | SS_LEFT, control.bounds.left,
                            control.bounds.top, control.bounds.width, control.bounds.height, window,
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(-1)), instance, nullptr);
      if (label == nullptr) Fail("Creating the label of the control", control.name);
      native_->placed.push_back({label, control.bounds});
    }
    const std::wstring text = WideFromUtf8(control.text);
    const HWND handle = ::CreateWindowExW(
        edit ? WS_EX_CLIENTEDGE : 0, edit ? L"EDIT" : L"BUTTON", text.c_str(),
        WS_CHILD | WS_VISIBLE | WS_TABSTOP | (edit ? ES_AUTOHSCROLL : BS_PUSHBUTTON),
        control.bounds.left, control.bounds.top, control.bounds.width, control.bounds.height,
        window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id++)), instance, nullptr);
    if (handle == nullptr) Fail("Creating the control", control.name);
    native_->placed.push_back({handle, control.bounds});
    if (edit) {
      ::SendMessageW(handle, EM_SETLIMITTEXT, 0, 0);  // as long as the system allows
      native_->edits.push_back(std::make_unique<NativeEdit>(NativeEdit{handle}));
      KeepToOneLine(*native_->edits.back());
      Own(std::make_unique<TEdit>(native_->edits.back().get()));
    } else {
      native_->buttons.push_back(std::make_unique<NativeButton>(NativeButton{handle}));
      TButton* button = Own(std::make_unique<TButton>(native_->buttons.back().get()));
      ::SetWindowLongPtrW(handle, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(button));
    }
  }
  LayOut(*native_, DpiOfWindow(window), nullptr);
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
  // The taskbar's button is the application window's, shown with the first form.
  const HWND application = Application->Native()->window;
  if (application != nullptr && !::IsWindowVisible(application)) {
    ::ShowWindow(application, SW_SHOWNOACTIVATE);
  }
  ::ShowWindow(native_->window, SW_SHOWNORMAL);
  ::UpdateWindow(native_->window);
  if (const HWND first = FirstControl(native_->window)) {
    FocusControl(first);
    native_->last_focus = first;
  }
}
