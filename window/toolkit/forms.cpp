#include "window/toolkit/forms.h"

#include <QPalette>
#include <QVariant>
#include <stdexcept>

#include "window/toolkit/std_ctrls.h"

TForm::TForm(QWidget* parent) : QWidget(parent) {}

void TForm::Loaded() {
  const QVariant left = property("Left"), top = property("Top");
  if (left.isValid() && top.isValid()) move(left.toInt(), top.toInt());

  if (property("BorderStyle").toString() == "bsSingle") setFixedSize(size());

  const QStringList icons = property("BorderIcons").toString().split(',', Qt::SkipEmptyParts);
  if (!icons.isEmpty()) {
    Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (icons.contains("biSystemMenu")) {
      flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
      if (icons.contains("biMinimize")) flags |= Qt::WindowMinimizeButtonHint;
      if (icons.contains("biMaximize")) flags |= Qt::WindowMaximizeButtonHint;
    }
    setWindowFlags(flags);
  }

  if (property("Color").toString() == "clBtnFace") {
    QPalette colours = palette();
    colours.setColor(QPalette::Window, colours.color(QPalette::Button));
    setPalette(colours);
    setAutoFillBackground(true);
  }

  for (TButton* button : findChildren<TButton*>()) {
    const QString handler = button->property("OnClick").toString();
    if (handler.isEmpty()) continue;
    button->OnClick = MethodAddress(handler);
    // A name the form does not know would leave the button dead.
    if (!button->OnClick) {
      throw std::logic_error("The form has no handler " + handler.toStdString() + " for " +
                             button->objectName().toStdString());
    }
  }
}
