#include "window/toolkit/std_ctrls.h"

#include <QKeyEvent>

#include "window/toolkit/qt/locale_text.h"
#include "window/toolkit/qt/native.h"

std::string TEdit::Text() const {
  return EncodeInLocale(native_->text());
}

void NativeButton::keyPressEvent(QKeyEvent* event) {
  // A button outside a dialog answers Space only; Enter clicks it too.
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !event->isAutoRepeat()) {
    click();
    return;
  }
  QPushButton::keyPressEvent(event);
}
