#pragma once

#include <QLineEdit>
#include <QPushButton>

#include "window/toolkit/forms.h"

// A single-line edit box without a length limit of its own. Its text is
// selected whole when it gets the focus from the keyboard.
class TEdit : public QLineEdit {
  Q_OBJECT

 public:
  explicit TEdit(QWidget* parent = nullptr);
};

// A push button: a mouse click, or Space or Enter while it has the focus,
// runs OnClick through the application's event dispatch.
class TButton : public QPushButton {
  Q_OBJECT

 public:
  explicit TButton(QWidget* parent = nullptr);

  TNotifyEvent OnClick;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};
