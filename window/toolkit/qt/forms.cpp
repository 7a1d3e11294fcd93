/*
 * Builds a window from a FormLayout: first the window's own look, then one child widget per
 * control, in layout order, which is also the tab order. The window is the Qt parent of these
 * widgets and deletes them; the TEdit and TButton given to Own only point at them. A click runs
 * from Qt's signal through Application->Dispatch to the button's OnClick. Show finds the first
 * control again by the object name set here.
 */
#include "window/toolkit/forms.h"

#include <QIcon>
#include <QPalette>
#include <limits>

#include "window/toolkit/application.h"
#include "window/toolkit/qt/native.h"
#include "window/toolkit/std_ctrls.h"

namespace {

QString FromUtf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Minimize and maximize count only together with biSystemMenu: biMinimize alone gives a title bar
// with no buttons.
Qt::WindowFlags FrameFlags(unsigned border_icons) {
  Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
  if (border_icons & biSystemMenu) {
    flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (border_icons & biMinimize) flags |= Qt::WindowMinimizeButtonHint;
    if (border_icons & biMaximize) flags |= Qt::WindowMaximizeButtonHint;
  }
  return flags;
}

}  // namespace

TForm::TForm(const FormLayout& layout) : layout_(layout), native_(new NativeForm) {
  NativeForm& window = *native_;
  window.setObjectName(FromUtf8(layout.name));
  window.setWindowTitle(FromUtf8(layout.caption));
  window.setWindowIcon(QIcon(":/" + FromUtf8(layout.icon)));
  QFont font(FromUtf8(layout.font_name));
  font.setPointSize(layout.font_points);
  window.setFont(font);
  window.resize(layout.client_width, layout.client_height);
  window.move(layout.left, layout.top);
  // Freezes the size that resize() set above, so it has to come after it.
  if (layout.border_style == TFormBorderStyle::bsSingle) window.setFixedSize(window.size());
  window.setWindowFlags(FrameFlags(layout.border_icons));
  if (layout.color == TColor::clBtnFace) {
    QPalette colours = window.palette();
    colours.setColor(QPalette::Window, colours.color(QPalette::Button));
    window.setPalette(colours);
    window.setAutoFillBackground(true);
  }

  QWidget* previous = nullptr;
  for (const ControlLayout& control : layout.controls) {
    QWidget* widget = nullptr;
    if (control.kind == ControlKind::kEdit) {
      auto* edit = new NativeEdit(FromUtf8(control.text), &window);
      // Qt's own limit is 32767 characters.
      edit->setMaxLength(std::numeric_limits<int>::max());
      Own(std::make_unique<TEdit>(edit));
      widget = edit;
    } else {
      auto* button = new NativeButton(FromUtf8(control.text), &window);
      auto* button_object = Own(std::make_unique<TButton>(button));
      // A button outside a dialog is never the default one that Enter in the
      // edit box would press.
      button->setAutoDefault(false);
      // OnClick is read at each click, so it may be assigned after the form is built; while it is
      // empty, a click does nothing.
      QObject::connect(button, &QPushButton::clicked, button, [button_object] {
        if (button_object->OnClick) {
          Application->Dispatch([button_object] { button_object->OnClick(button_object); });
        }
      });
      widget = button;
    }
    widget->setObjectName(FromUtf8(control.name));
    widget->setAccessibleName(FromUtf8(control.accessible_name));
    widget->setGeometry(control.bounds.left, control.bounds.top, control.bounds.width,
                        control.bounds.height);
    // The first control has no predecessor; each later one is chained to the one before it.
    if (previous != nullptr) QWidget::setTabOrder(previous, widget);
    previous = widget;
  }
}

TForm::~TForm() = default;

void TForm::Show() {
  native_->show();
  if (layout_.controls.empty()) return;
  auto* first = native_->findChild<QWidget*>(FromUtf8(layout_.controls.front().name));
  first->setFocus(Qt::TabFocusReason);
  // Typing then replaces the text the edit box starts with.
  if (auto* edit = qobject_cast<QLineEdit*>(first)) edit->selectAll();
}
