/*
 * An edit box without Qt's default length limit, and a button whose clicks run OnClick through the
 * application's dispatch.
 */
#include "window/toolkit/std_ctrls.h"

#include <QKeyEvent>
#include <limits>

#include "window/toolkit/application.h"

TEdit::TEdit(QWidget* parent) : QLineEdit(parent) {
  setMaxLength(std::numeric_limits<int>::max());
}

TButton::TButton(QWidget* parent) : QPushButton(parent) {
  setAutoDefault(false);
  connect(this, &QPushButton::clicked, this, [this] {
    if (OnClick) Application->Dispatch([this] { OnClick(this); });
  });
}

void TButton::keyPressEvent(QKeyEvent* event) {
  // A button outside a dialog answers Space only; Enter clicks it too.
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !event->isAutoRepeat()) {
    // Emits clicked, so Enter reaches OnClick through the constructor's lambda, as a mouse click
    // does.
    click();
    return;
  }
  QPushButton::keyPressEvent(event);
}
