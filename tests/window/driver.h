#pragma once

// What the window's tests do to the main window, Form1, and read back from
// it, each through its toolkit's own means: one implementation per toolkit
// (qt/driver.cpp, windows/driver.cpp), as a user's keys, clicks and
// clipboard reach it. The scenarios are written once against this, the
// toolkit's TApplication and TForm1. Texts a user sees are UTF-16, as both
// toolkits hold them; paths and fragments are in the system's 8-bit encoding.

#include <functional>
#include <string>
#include <vector>

#include "window/toolkit/form_layout.h"
#include "window/toolkit/object.h"

namespace window_driver {

// Shows Form1 and waits until it is the active window; false if it never is.
bool ShowMainWindow();

// The place of the window's frame on the screen, with the size of the room
// inside the frame.
LayoutRect WindowPlace();
// A control's place in the window's room.
LayoutRect BoundsOf(TObject* control);
// The caption of Form1, or the text of one of its controls.
std::u16string TextOf(TObject* component);

// Form1's control that holds the keyboard focus, or nullptr.
TObject* FocusedControl();
void Focus(TObject* control);
enum class Key { kTab, kSpace, kReturn, kKeypadEnter };
// A key pressed and released on the control that holds the focus.
void PressKey(Key key);
void ClickWithMouse(TObject* button);

// Form1's edit box: its selection in UTF-16 units (start == end: the
// cursor), a text set as a program sets it, typed as key events, or pasted
// from the clipboard with the paste key.
struct Selection {
  int start, end;
  bool operator==(const Selection&) const = default;
};
Selection EditSelection();
void SelectInEdit(int start, int end);
void SetEditText(const std::u16string& text);
void TypeIntoEdit(const std::u16string& text);
void PasteIntoEdit(const std::u16string& text);

// The text in the system's 8-bit encoding, as the files of the tests hold it.
std::string SystemText(const std::u16string& text);
// Whether a path the open dialog showed names `path`.
bool SamePath(const std::string& shown, const std::string& path);

// One answer to a modal window: `answer` looks for its window among those
// shown and, once it finds it, answers it and says true.
struct ModalAnswer {
  std::function<bool()> answer;
};

// Runs `action`, which opens modal windows, while the answers answer them in
// order; true when every answer ran. A window no answer finds in time is
// cancelled, so that a test fails rather than hangs.
bool WithModalAnswers(std::vector<ModalAnswer> answers, const std::function<void()>& action);

// The open dialog: a path typed as the file's name and confirmed, or the
// dialog cancelled (`preselected`, if given, gets the path it offered).
ModalAnswer ChooseInDialog(const std::string& path);
ModalAnswer CancelDialog(std::string* preselected = nullptr);

// What the error box showed, read before it was closed with OK.
struct ErrorBoxSeen {
  bool shown = false;
  std::u16string caption, text;
  bool error_icon = false;
  bool only_ok = false;            // one button, OK
  bool blocks_the_window = false;  // modal for the application
};
ModalAnswer ReadAndCloseErrorBox(ErrorBoxSeen* seen);

}  // namespace window_driver
