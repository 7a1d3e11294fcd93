#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "window/toolkit/forms.h"

struct NativeApplication;

// The application object: its title, its main window, the message loop, and
// the top-level handling of any failure that leaves an event handler.
class TApplication {
 public:
  TApplication(int& argc, char** argv);
  TApplication(const TApplication&) = delete;
  TApplication& operator=(const TApplication&) = delete;
  ~TApplication();

  // The program's name on the desktop and the caption of its error boxes (UTF-8).
  void SetTitle(std::string_view title);

  // Creates a form, which the application owns; the first one created is
  // the main window.
  template <class Form>
  void CreateForm(Form*& reference) {
    auto form = std::make_unique<Form>();
    reference = form.get();
    Adopt(std::move(form));
  }

  // Shows the main window and runs the message loop until it is closed.
  int Run();

  // Runs an event handler; a failure that leaves it is shown in the error box
  // and the program carries on.
  void Dispatch(const std::function<void()>& handler);
  // Shows the failure being handled; call only from within a catch block.
  void HandleException();

  // The error box: the message (in the system's 8-bit encoding) with its
  // full stop, caption = Title, the error icon and one OK button, modal for
  // the whole application.
  void ShowError(const std::string& message);

  NativeApplication* Native() const { return native_.get(); }

 private:
  void Adopt(std::unique_ptr<TForm> form);
  // Shows the title where the toolkit keeps it.
  void TitleChanged();

  // Destroyed in reverse order: the forms before the toolkit.
  std::unique_ptr<NativeApplication> native_;
  std::string title_;
  std::vector<std::unique_ptr<TForm>> forms_;  // the first is the main window
};

extern TApplication* Application;
