// The window's driver on Qt, offscreen: key and mouse events from Qt Test,
// the application's clipboard, and modal windows answered from a timer that
// their own event loops run.
#include "tests/window/driver.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <utility>

#include "window/Unit1.h"
#include "window/toolkit/qt/locale_text.h"
#include "window/toolkit/qt/native.h"

namespace window_driver {
namespace {

// Maps the form and its two controls to their Qt widgets. Other components give nullptr, which the
// callers use unchecked, so they may be passed only these three.
QWidget* NativeOf(TObject* component) {
  if (component == Form1) return Form1->Native();
  if (component == Form1->Edit1) return Form1->Edit1->Native();
  if (component == Form1->Button1) return Form1->Button1->Native();
  return nullptr;
}

QLineEdit* Edit() {
  return Form1->Edit1->Native();
}

QString FromUtf16(const std::u16string& text) {
  return QString::fromStdU16String(text);
}

// The modal window shown now, made the active one (offscreen never activates
// one by itself), unless an answer has answered it already: a window made
// after that one is gone may take its place in memory, hence the guard.
QPointer<QWidget> answered;

// Gives nullptr until a visible modal window of type Window is up that the last answer has not
// taken. Finding one also marks it as answered, so the caller must finish with it in the same
// call: the next look would pass over it.
template <class Window>
Window* ModalToAnswer() {
  QWidget* modal = QApplication::activeModalWidget();
  if (modal == nullptr || modal == answered.data() || !modal->isVisible()) return nullptr;
  // A window of another type stays unmarked, so a later look can still take it.
  auto* window = qobject_cast<Window*>(modal);
  if (window == nullptr) return nullptr;
  modal->activateWindow();
  QApplication::setActiveWindow(modal);
  answered = modal;
  return window;
}

}  // namespace

bool ShowMainWindow() {
  Form1->Show();
  QWidget* window = Form1->Native();
  window->activateWindow();
  // Activation arrives as an event, so the wait runs the event loop, and gives false once Qt
  // Test's own timeout has passed.
  return QTest::qWaitForWindowActive(window);
}

LayoutRect WindowPlace() {
  const QWidget* window = Form1->Native();
  // pos() counts the frame, while width() and height() leave it out.
  return {window->pos().x(), window->pos().y(), window->width(), window->height()};
}

LayoutRect BoundsOf(TObject* control) {
  const QRect box = NativeOf(control)->geometry();
  return {box.x(), box.y(), box.width(), box.height()};
}

std::u16string TextOf(TObject* component) {
  const QWidget* widget = NativeOf(component);
  if (const auto* edit = qobject_cast<const QLineEdit*>(widget))
    return edit->text().toStdU16String();
  if (const auto* button = qobject_cast<const QPushButton*>(widget)) {
    return button->text().toStdU16String();
  }
  // Neither an edit box nor a button, so this is the form, whose text is its title.
  return widget->windowTitle().toStdU16String();
}

TObject* FocusedControl() {
  const QWidget* focus = QApplication::focusWidget();
  for (TObject* control :
       {static_cast<TObject*>(Form1->Edit1), static_cast<TObject*>(Form1->Button1)}) {
    if (focus == NativeOf(control)) return control;
  }
  return nullptr;
}

void Focus(TObject* control) {
  NativeOf(control)->setFocus(Qt::OtherFocusReason);
}

void PressKey(Key key) {
  // The key goes to whichever widget has the focus, so one must hold it before the call.
  QWidget* focus = QApplication::focusWidget();
  switch (key) {
    case Key::kTab:
      QTest::keyClick(focus, Qt::Key_Tab);
      break;
    case Key::kSpace:
      QTest::keyClick(focus, Qt::Key_Space);
      break;
    case Key::kReturn:
      QTest::keyClick(focus, Qt::Key_Return);
      break;
    case Key::kKeypadEnter:
      // The keypad's Enter has a key code of its own, different from Return.
      QTest::keyClick(focus, Qt::Key_Enter, Qt::KeypadModifier);
      break;
  }
}

void ClickWithMouse(TObject* button) {
  QTest::mouseClick(NativeOf(button), Qt::LeftButton);
}

Selection EditSelection() {
  const QLineEdit* edit = Edit();
  // Without a selection selectionStart() gives -1, so the cursor's position stands for both ends.
  if (!edit->hasSelectedText()) return {edit->cursorPosition(), edit->cursorPosition()};
  return {edit->selectionStart(), edit->selectionEnd()};
}

void SelectInEdit(int start, int end) {
  // setSelection takes a length, not an end: 1..3 becomes start 1 and length 2.
  Edit()->setSelection(start, end - start);
}

void SetEditText(const std::u16string& text) {
  Edit()->setText(FromUtf16(text));
}

void TypeIntoEdit(const std::u16string& text) {
  for (const QChar c : FromUtf16(text)) {
    // With key code 0 the event carries only its text. Each UTF-16 unit gets its own pair of
    // events, so a surrogate pair arrives in two halves.
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(Edit(), &press);
    QApplication::sendEvent(Edit(), &release);
  }
}

void PasteIntoEdit(const std::u16string& text) {
  QGuiApplication::clipboard()->setText(FromUtf16(text));
  QTest::keySequence(Edit(), QKeySequence::Paste);
}

std::string SystemText(const std::u16string& text) {
  return EncodeInLocale(FromUtf16(text));
}

bool SamePath(const std::string& shown, const std::string& path) {
  return shown == path;
}

bool WithModalAnswers(std::vector<ModalAnswer> answers, const std::function<void()>& action) {
  // The 30 seconds cover all the answers together, not each one.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  std::size_t next = 0;
  bool answering = false;  // an answer may run an event loop of its own
  QTimer poll;
  poll.setInterval(10);
  // The lambda holds this function's locals by reference. The timer is itself a local, declared
  // after them, so it is gone before they are.
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (answering || next == answers.size()) return;
    if (std::chrono::steady_clock::now() > deadline) {
      // Past the deadline each tick closes the active modal window, so that nested ones unwind and
      // action() can return. The count in next stays short, which makes the result false.
      if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
      return;
    }
    answering = true;
    // An answer that says false is asked again at the next tick; the one after it has to wait.
    if (answers[next].answer()) ++next;
    answering = false;
  });
  poll.start();
  action();
  poll.stop();
  // A window that outlives this call can then be answered again in the next one.
  answered.clear();
  return next == answers.size();
}

ModalAnswer ChooseInDialog(const std::string& path) {
  // The path is captured by value, as the answer runs after this function has returned.
  return {[path] {
    auto* dialog = ModalToAnswer<QFileDialog>();
    if (dialog == nullptr) return false;
    // The name belongs to a child of Qt's own file dialog; a native dialog of the platform has no
    // such widget.
    auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
    if (name == nullptr) {
      dialog->reject();
      return true;  // the path was not chosen: the test's checks fail
    }
    name->setFocus();
    // insert() replaces the selection, so a name the dialog offered does not stay in front of the
    // path.
    name->selectAll();
    name->insert(QFile::decodeName(QByteArray::fromStdString(path)));
    QTest::keyClick(name, Qt::Key_Return);
    return true;
  }};
}

ModalAnswer CancelDialog(std::string* preselected) {
  // Only the pointer is captured: its target must live until the answers have run.
  return {[preselected] {
    auto* dialog = ModalToAnswer<QFileDialog>();
    if (dialog == nullptr) return false;
    // If the dialog offers nothing, the caller's string stays as it was.
    if (preselected != nullptr && !dialog->selectedFiles().isEmpty()) {
      *preselected = QFile::encodeName(dialog->selectedFiles().first()).toStdString();
    }
    QTest::keyClick(dialog, Qt::Key_Escape);
    return true;
  }};
}

ModalAnswer ReadAndCloseErrorBox(ErrorBoxSeen* seen) {
  return {[seen] {
    auto* box = ModalToAnswer<QMessageBox>();
    if (box == nullptr) return false;
    seen->shown = true;
    seen->caption = box->windowTitle().toStdU16String();
    seen->text = box->text().toStdU16String();
    seen->error_icon = box->icon() == QMessageBox::Critical;
    // standardButtons() does not report a custom button; the count catches one.
    seen->only_ok = box->standardButtons() == QMessageBox::StandardButtons(QMessageBox::Ok) &&
                    box->buttons().size() == 1;
    seen->blocks_the_window = box->windowModality() == Qt::ApplicationModal;
    box->button(QMessageBox::Ok)->click();
    return true;
  }};
}

}  // namespace window_driver
