#pragma once

// The Win32 windows behind the toolkit's objects, for the toolkit itself and
// for its tests.

#include <windows.h>

#include <memory>
#include <vector>

class TForm;

struct NativeApplication {
  HINSTANCE instance = nullptr;

  // What a form's window does with a message of the message loop before it
  // is dispatched: keyboard navigation among its controls, and Enter on a
  // button. True when the message was used up. Modal loops of the system's
  // dialogs do their own.
  bool PreTranslate(MSG& message) const;
};

struct NativeEdit {
  HWND window = nullptr;
};

struct NativeButton {
  HWND window = nullptr;
};

struct NativeForm {
  HWND window = nullptr;
  std::vector<std::unique_ptr<NativeEdit>> edits;
  std::vector<std::unique_ptr<NativeButton>> buttons;
  HFONT font = nullptr;
  HICON icon = nullptr, small_icon = nullptr;
  HWND last_focus = nullptr;  // the control that had the focus when the window was left
  bool main = false;          // closing it ends the message loop
};
