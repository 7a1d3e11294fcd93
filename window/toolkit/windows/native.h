#pragma once

// The Win32 windows behind the toolkit's objects, for the toolkit itself and
// for its tests.

#include <windows.h>

#include <memory>
#include <vector>

#include "window/toolkit/form_layout.h"

class TForm;

struct NativeApplication {
  HINSTANCE instance = nullptr;
  // The application's own window, never seen itself: it owns every form, so
  // that the taskbar shows one button, its own, with the Title and the
  // program's icon; minimizing and restoring go through it.
  HWND window = nullptr;
  HICON icon = nullptr, small_icon = nullptr;  // the main form's icon, its own copies
  std::vector<HWND> hidden_forms;              // the forms hidden while it is minimized

  // What a form's window does with a message of the message loop before it
  // is dispatched: keyboard navigation among its controls, and Enter on a
  // button. True when the message was used up. Modal loops of the system's
  // dialogs do their own.
  bool PreTranslate(MSG& message) const;
};

struct NativeEdit {
  HWND window = nullptr;
  WNDPROC system_procedure = nullptr;  // the edit box's own, which KeepToOneLine wraps
};

// Makes the edit box hold no line break, whatever is pasted or set: of text
// put in, only what comes before its first CR or LF stays. The system's box
// cuts a paste at LF alone and takes a set text whole.
void KeepToOneLine(NativeEdit& edit);

struct NativeButton {
  HWND window = nullptr;
};

// A window of the form drawn at `dpi`, from its place in the stored layout.
struct PlacedControl {
  HWND window;
  LayoutRect bounds;
};

struct NativeForm {
  HWND window = nullptr;
  const FormLayout* layout = nullptr;
  int dpi = 96;                       // the resolution the form is laid out for
  std::vector<PlacedControl> placed;  // every child window, with its stored place
  std::vector<std::unique_ptr<NativeEdit>> edits;
  std::vector<std::unique_ptr<NativeButton>> buttons;
  HFONT font = nullptr;
  HICON icon = nullptr, small_icon = nullptr;
  HWND last_focus = nullptr;  // the control that had the focus when the window was left
  bool main = false;          // closing it ends the message loop
};
