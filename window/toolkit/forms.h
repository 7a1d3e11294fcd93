#pragma once

#include <QObject>
#include <QWidget>
#include <functional>

using TObject = QObject;
using TNotifyEvent = std::function<void(TObject* Sender)>;

// A top-level window built from its stored layout. After the layout's widgets
// are made, Loaded() applies the layout's form settings and binds each
// control's event to the handler the layout names.
//
// Form settings, stored as properties of the layout's top widget: "Left" and
// "Top" (the window's place on the screen), "BorderStyle" ("bsSingle": fixed
// size), "BorderIcons" (a comma list of "biSystemMenu", "biMinimize",
// "biMaximize") and "Color" ("clBtnFace"). A control names its handler in its
// "OnClick" property.
class TForm : public QWidget {
  Q_OBJECT

 public:
  explicit TForm(QWidget* parent = nullptr);

 protected:
  void Loaded();
  // The handler of the given name, or an empty one. Each form lists its own.
  virtual TNotifyEvent MethodAddress(const QString& name) = 0;
};
