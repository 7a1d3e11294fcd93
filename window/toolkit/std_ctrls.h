#pragma once

#include <memory>
#include <string>

#include "window/toolkit/object.h"

struct NativeEdit;
struct NativeButton;

// A single-line edit box without a length limit of its own. It selects its
// whole text when it gets the focus from the keyboard.
class TEdit : public TObject {
 public:
  explicit TEdit(NativeEdit* native) : native_(native) {}

  // The text in the system's 8-bit character encoding. A character that the
  // encoding cannot hold fails, rather than becoming a substitute that would
  // match other bytes.
  std::string Text() const;

  NativeEdit* Native() const { return native_; }

 private:
  NativeEdit* native_;  // owned by the form's window
};

// A push button: a mouse click, or Space or Enter while it has the focus,
// runs OnClick through the application's event dispatch.
class TButton : public TObject {
 public:
  explicit TButton(NativeButton* native) : native_(native) {}

  TNotifyEvent OnClick;

  NativeButton* Native() const { return native_; }

 private:
  NativeButton* native_;  // owned by the form's window
};
