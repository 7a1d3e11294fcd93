#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "window/toolkit/forms.h"

struct NativeApplication;

// A font family and the families to draw in instead where it is not
// installed, the first one that is.
struct FontSubstitution {
  std::string_view family;
  std::span<const std::string_view> substitutes;
};

// What the toolkit is told of the program it runs: it knows none of its own.
// Texts are UTF-8.
struct ProgramIdentity {
  std::string_view name;          // the program's name, as the desktop knows it
  std::string_view desktop_file;  // the name of its desktop entry, without ".desktop"
  std::span<const FontSubstitution> font_substitutions;  // for the fonts of its layouts
  // The error box's text for a failure that left an event handler, in the
  // system's 8-bit encoding: the program says what its failures mean.
  std::function<std::string(const std::exception_ptr&)> failure_text;
};

// The application object: its title, its main window, the message loop, and
// the top-level handling of any failure that leaves an event handler.
class TApplication {
 public:
  // The toolkit reads no command line: the program's arguments are not the
  // toolkit's options.
  explicit TApplication(ProgramIdentity identity);
  TApplication(const TApplication&) = delete;
  TApplication& operator=(const TApplication&) = delete;
  ~TApplication();

  // The program's name on the desktop and the caption of its error boxes (UTF-8).
  void SetTitle(std::string_view title);

  // Creates a form, which the application owns; the first one created is
  // the main window. `reference` is set once the form is made and bound.
  template <class Form>
  void CreateForm(Form*& reference) {
    auto form = std::make_unique<Form>();
    Form* const made = form.get();
    Adopt(std::move(form));
    reference = made;
  }

  // Destroys a form the application owns, at once, and clears `reference`.
  // When it was the main window, the next form is.
  template <class Form>
  void DestroyForm(Form*& reference) {
    Remove(reference);
    reference = nullptr;
  }

  // Shows the main window and runs the message loop until it is closed.
  int Run();

  // Runs an event handler; a failure that leaves it is shown in the error box
  // and the program carries on.
  void Dispatch(const std::function<void()>& handler);
  // Shows the failure being handled; call only from within a catch block.
  void HandleException();

  // The error box: the message (in the system's 8-bit encoding), caption =
  // Title, the error icon and one OK button, modal for the whole application.
  void ShowError(const std::string& message);

  NativeApplication* Native() const { return native_.get(); }

 private:
  void Adopt(std::unique_ptr<TForm> form);
  void Remove(const TForm* form);
  // Shows the title where the toolkit keeps it.
  void TitleChanged();

  std::function<std::string(const std::exception_ptr&)> failure_text_;
  // Destroyed in reverse order: the forms before the toolkit.
  std::unique_ptr<NativeApplication> native_;
  std::string title_;
  std::vector<std::unique_ptr<TForm>> forms_;  // the first is the main window
};

extern TApplication* Application;
