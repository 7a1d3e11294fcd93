#pragma once

// The Qt widgets behind the toolkit's objects, for the toolkit itself and
// for its tests.

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTranslator>
#include <QWidget>
#include <memory>

class TForm;

struct NativeApplication {
  std::unique_ptr<QApplication> qt;
  QTranslator translations;  // the toolkit's own texts in the user's language

  // What a window manager's frame takes beside a caption: its buttons and
  // margins. The error box is made wide enough for its whole caption.
  static constexpr int kCaptionFrameRoom = 120;
};

struct NativeForm : QWidget {
  using QWidget::QWidget;
};

struct NativeEdit : QLineEdit {
  using QLineEdit::QLineEdit;
};

struct NativeButton : QPushButton {
  Q_OBJECT

 public:
  using QPushButton::QPushButton;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};
