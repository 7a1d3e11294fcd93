#pragma once

#include <QApplication>
#include <QString>
#include <QTranslator>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

class TForm;

// The application object: its title, its main window, the message loop, and
// the top-level handling of any failure that leaves an event handler.
class TApplication {
 public:
  TApplication(int& argc, char** argv);
  TApplication(const TApplication&) = delete;
  TApplication& operator=(const TApplication&) = delete;
  ~TApplication();

  // The program's name for the desktop and the caption of its error boxes.
  void SetTitle(const QString& title);

  // Creates a form, which the application owns; the first one created is
  // the main window.
  template <class Form>
  void CreateForm(Form*& reference) {
    reference = new Form();
    Adopt(std::unique_ptr<TForm>(reference));
  }

  // Shows the main window and runs the message loop until it is closed.
  int Run();

  // Runs an event handler; a failure that leaves it is shown in the error box
  // and the program carries on.
  void Dispatch(const std::function<void()>& handler);
  // Shows the failure being handled; call only from within a catch block.
  void HandleException();

  // The error box: the message with its full stop, caption = Title, the error
  // icon and one OK button, modal for the whole application.
  void ShowError(const QString& message);

  // What a window manager's frame takes beside a caption: its buttons and
  // margins.
  static constexpr int kCaptionFrameRoom = 120;

 private:
  void Adopt(std::unique_ptr<TForm> form);

  // Destroyed in reverse order: the forms before the application.
  std::unique_ptr<QApplication> qt_;
  QTranslator qt_translations_;
  QString title_;
  std::vector<std::unique_ptr<TForm>> forms_;  // the first is the main window
};

extern TApplication* Application;
