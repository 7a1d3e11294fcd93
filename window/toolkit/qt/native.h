#pragma once

// The Qt widgets behind the toolkit's objects, for the toolkit itself and
// for its tests.

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTranslator>
#include <QWidget>
#include <memory>
#include <string>

class TForm;

struct NativeApplication {
  // The arguments Qt is given, which it keeps for as long as it runs.
  std::string program_name;
  int argument_count = 1;
  char* arguments[2] = {nullptr, nullptr};
  std::unique_ptr<QApplication> qt;
  QTranslator translations;  // the toolkit's own texts in the user's language

  // What a window manager's frame takes beside a caption: its buttons and
  // margins. The error box is made wide enough for its whole caption.
  static constexpr int kCaptionFrameRoom = 120;
};

struct NativeForm : QWidget {
  using QWidget::QWidget;
};

// Holds no line break, whatever is typed, pasted, dropped or set: of text put
// in, only what comes before its first line break stays, as in a single-line
// box of the system's own.
struct NativeEdit : QLineEdit {
  NativeEdit(const QString& text, QWidget* parent);
};

struct NativeButton : QPushButton {
  Q_OBJECT

 public:
  using QPushButton::QPushButton;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};
