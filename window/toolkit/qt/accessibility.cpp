#include "window/toolkit/qt/accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLineEdit>

#include "window/toolkit/qt/accessible_line_edit.h"
#include "window/toolkit/qt/native.h"

namespace {

// Asked once for each class an object derives from, most derived first,
// before Qt's own factory for that class.
QAccessibleInterface* MakeAccessible(const QString& /*class_name*/, QObject* object) {
  if (auto* edit = qobject_cast<QLineEdit*>(object)) return new AccessibleLineEdit(edit);
  // A plain widget would report itself as a filler, not as the window it is.
  if (auto* form = dynamic_cast<NativeForm*>(object)) {
    return new QAccessibleWidget(form, QAccessible::Window);
  }
  return nullptr;
}

}  // namespace

void InstallAccessibility() {
  QAccessible::installFactory(MakeAccessible);
}
