#include "window/toolkit/std_ctrls.h"

#include <QKeyEvent>
#include <QValidator>

#include "window/toolkit/qt/locale_text.h"
#include "window/toolkit/qt/native.h"

namespace {

qsizetype FirstLineBreak(const QString& text) {
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] == u'\r' || text[i] == u'\n') return i;
  }
  return -1;
}

// Qt asks after every change, with the cursor at the end of what was put in:
// what follows the cursor is the old text, which holds no line break, so the
// first one is in the new part, and the new part is cut there. Should a break
// ever follow the cursor, the text is cut at that one too.
class LineBreakCut : public QValidator {
 public:
  using QValidator::QValidator;

  State validate(QString& text, int& cursor) const override {
    for (qsizetype cut; (cut = FirstLineBreak(text)) >= 0;) {
      const qsizetype rest = cursor > cut ? cursor : text.size();
      text = text.left(cut) + text.mid(rest);
      cursor = static_cast<int>(cut);
    }
    return Acceptable;
  }
};

}  // namespace

NativeEdit::NativeEdit(const QString& text, QWidget* parent) : QLineEdit(text, parent) {
  setValidator(new LineBreakCut(this));
}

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
