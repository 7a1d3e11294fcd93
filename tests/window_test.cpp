// The main window, offscreen: its stored layout, its controls, and the click
// handler with the open-file dialog and the error box driven from the test.
#include <QApplication>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "Unit1_layout.h"
#include "filter/file/in_out_error.h"
#include "test_files.h"
#include "window/Unit1.h"
#include "window/program.h"
#include "window/toolkit/application.h"
#include "window/toolkit/qt/locale_text.h"
#include "window/toolkit/qt/native.h"

namespace {

using linesieve::test_support::FileExists;
using linesieve::test_support::ReadFile;
using linesieve::test_support::TempDir;
using linesieve::test_support::WriteFile;

const QString kTitle = QStringLiteral("Пропольщик :)");

// The Qt widgets behind the main window and its controls.
QWidget* Window() {
  return Form1->Native();
}
QLineEdit* Edit() {
  return Form1->Edit1->Native();
}
QPushButton* Button() {
  return Form1->Button1->Native();
}

// Runs `action` on the next modal window to appear (offscreen never activates
// one by itself, so it is activated first). The caller then does what opens it.
// `not_this` is watched by a guarded pointer: a window made after it ends may
// take its place in memory.
void WhenModalAppears(std::function<void(QWidget*)> action, QWidget* not_this = nullptr) {
  // The timer has no parent; it frees itself once it has caught a window.
  auto* poll = new QTimer;
  poll->setInterval(10);
  // `action` is copied because the timer fires after this function has returned. What the action
  // itself captures by reference must live until the modal closes; the tests ensure this by
  // opening the modal before their locals go out of scope.
  QObject::connect(poll, &QTimer::timeout, [poll, action, skip = QPointer<QWidget>(not_this)] {
    QWidget* modal = QApplication::activeModalWidget();
    // When the widget behind `skip` is destroyed its pointer turns null, and from then on any
    // visible modal is accepted.
    if (modal == nullptr || modal == skip.data() || !modal->isVisible()) return;
    // Stopped before the action, which may run event loops of its own in which the timer would
    // fire again. It is deleted later because this code runs inside the timer's own signal.
    poll->stop();
    poll->deleteLater();
    modal->activateWindow();
    QApplication::setActiveWindow(modal);
    action(modal);
  });
  poll->start();
}

// Types `path` into the file dialog and confirms it with Enter.
void ChooseInDialog(QWidget* modal, const QString& path) {
  auto* dialog = qobject_cast<QFileDialog*>(modal);
  QVERIFY(dialog != nullptr);
  // This is the object name inside Qt's own file dialog; a platform's native dialog would have no
  // such child to type into.
  auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
  QVERIFY(name != nullptr);
  name->setFocus();
  name->selectAll();
  // Replaces the selected text, so a name already in the box does not stay in front of the path.
  name->insert(path);
  QTest::keyClick(name, Qt::Key_Return);
}

// What the error box showed, after closing it with OK.
struct ErrorBoxSeen {
  // ReadAndCloseErrorBox fills the members by position, so a member added or moved here must be
  // added or moved in its list too.
  bool shown = false;
  QString caption, text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QMessageBox::StandardButtons buttons;
  Qt::WindowModality modality = Qt::NonModal;
  Qt::WindowFlags flags;
  int width = 0;
  int caption_width = 0;  // of the caption in the box's font
};

void ReadAndCloseErrorBox(QWidget* modal, ErrorBoxSeen* seen) {
  auto* box = qobject_cast<QMessageBox*>(modal);
  QVERIFY(box != nullptr);
  *seen = {true,
           box->windowTitle(),
           box->text(),
           box->icon(),
           box->standardButtons(),
           box->windowModality(),
           box->windowFlags(),
           box->width(),
           box->fontMetrics().horizontalAdvance(box->windowTitle())};
  // The click closes the box, so everything is read from it beforehand.
  box->button(QMessageBox::Ok)->click();
}

void TypeText(QWidget* widget, const QString& text) {
  for (const QChar c : text) {
    // The key code is 0 and the character travels as the event's text, which is what a line edit
    // inserts; this way Cyrillic needs no keyboard layout.
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(widget, &press);
    QApplication::sendEvent(widget, &release);
  }
}

// Qt Test runs the private slots in the order they are declared, initTestCase first, and all of
// them share the one Form1. Focus, the edit box's text and the dialog's FileName therefore carry
// over from test to test, so a new test must restore what it changes or go where later ones do not
// depend on it. Tests that click the button arm WhenModalAppears first, because click() does not
// return until the dialog is closed.
class WindowTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QVERIFY(Form1 != nullptr);
    Form1->Show();
    Window()->activateWindow();
    // The focus tests below depend on the window being active, and activation comes
    // asynchronously.
    QVERIFY(QTest::qWaitForWindowActive(Window()));
  }

  void layoutIsTheStoredOne() {
    QCOMPARE(Window()->windowTitle(), QStringLiteral("Выполох ;)"));
    QCOMPARE(Window()->pos(), QPoint(192, 115));
    QCOMPARE(Window()->size(), QSize(218, 67));
    // Equal minimum and maximum sizes are what make the window impossible to resize.
    QCOMPARE(Window()->minimumSize(), QSize(218, 67));
    QCOMPARE(Window()->maximumSize(), QSize(218, 67));
    const Qt::WindowFlags flags = Window()->windowFlags();
    QVERIFY(flags.testFlag(Qt::WindowSystemMenuHint));
    QVERIFY(flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    QCOMPARE(Window()->palette().color(QPalette::Window),
             Window()->palette().color(QPalette::Button));
    QVERIFY(Window()->autoFillBackground());
    QCOMPARE(Window()->font().family(), QStringLiteral("MS Sans Serif"));
    QCOMPARE(Window()->font().pointSize(), 8);
    QCOMPARE(Window()->windowIconText(), kTitle);
    QVERIFY(!Window()->windowIcon().isNull());
    QCOMPARE(Window()->windowIcon().pixmap(32, 32).size(), QSize(32, 32));

    QCOMPARE(Edit()->geometry(), QRect(8, 8, 201, 21));
    QCOMPARE(Button()->geometry(), QRect(8, 32, 201, 25));
    QCOMPARE(Button()->text(), QStringLiteral("Старт (сразу после выбора файла!)"));
    QCOMPARE(Edit()->nextInFocusChain(), static_cast<QWidget*>(Button()));
    QVERIFY(Form1->OpenDialog1 != nullptr);
    QVERIFY(Form1->Button1->OnClick);
  }

  // Every control of the stored layout, as the window made it.
  void controlsAreTheLayoutsControls() {
    QCOMPARE(Window()->size(), QSize(kForm1Layout.client_width, kForm1Layout.client_height));
    QCOMPARE(Window()->windowTitle(), QString::fromUtf8(kForm1Layout.caption));
    // Each control must directly follow the one before it in the Tab order, so the layout's order
    // is also the focus order; the first has nothing to be compared with.
    QWidget* previous = nullptr;
    for (const ControlLayout& control : kForm1Layout.controls) {
      auto* widget = Window()->findChild<QWidget*>(QString::fromUtf8(control.name));
      QVERIFY2(widget != nullptr, control.name.data());
      const LayoutRect& box = control.bounds;
      QCOMPARE(widget->geometry(), QRect(box.left, box.top, box.width, box.height));
      const QString text = control.kind == ControlKind::kEdit
                               ? qobject_cast<QLineEdit*>(widget)->text()
                               : qobject_cast<QPushButton*>(widget)->text();
      QCOMPARE(text, QString::fromUtf8(control.text));
      if (previous != nullptr) QCOMPARE(previous->nextInFocusChain(), widget);
      previous = widget;
    }
  }

  // Runs first among the focus tests: the window has just opened.
  void editHoldsTheFocusWithItsTextSelected() {
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(Edit()));
    QCOMPARE(Edit()->text(), QStringLiteral("Фрагмент, строки с которым удалять"));
    QCOMPARE(Edit()->selectedText(), Edit()->text());
  }

  void editSelectsAllWhenTabbedInto() {
    // Cleared first, so that the selection found at the end can only come from the focus arriving
    // by Shift+Tab.
    Edit()->deselect();
    Button()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(Button(), Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(Edit()));
    QCOMPARE(Edit()->selectedText(), Edit()->text());
  }

  void editHasNoLengthLimitOfItsOwn() {
    const QString before = Edit()->text();
    // QLineEdit stops at 32,767 characters by default and would cut this text, so the full 100,000
    // show that the limit was raised.
    Edit()->setText(QString(100'000, 'x'));
    QCOMPARE(Edit()->text().size(), 100'000);
    // Later tests compare or use the original caption text, so it is put back.
    Edit()->setText(before);
  }

  void captionsFitTheirControls() {
    QStyleOptionButton option;
    option.initFrom(Button());
    // The contents rectangle leaves out the button's frame, so the caption is measured against the
    // room it really has.
    const QRect label =
        Window()->style()->subElementRect(QStyle::SE_PushButtonContents, &option, Button());
    const QFontMetrics button_metrics(Button()->font());
    QVERIFY2(button_metrics.horizontalAdvance(Button()->text()) <= label.width(),
             qPrintable(QFontInfo(Button()->font()).family()));
    QLineEdit* edit = Edit();
    const QFontMetrics edit_metrics(edit->font());
    const int room = edit->contentsRect().width() - edit->textMargins().left() -
                     edit->textMargins().right() - 4;  // the line edit's own inner margin
    QVERIFY2(edit_metrics.horizontalAdvance(edit->text()) <= room,
             qPrintable(QFontInfo(edit->font()).family()));
  }

  void buttonClicksOnSpaceAndEnter() {
    // The real handler would open the file dialog, so a counter stands in its place during this
    // test.
    const TNotifyEvent bound = Form1->Button1->OnClick;
    int clicks = 0;
    Form1->Button1->OnClick = [&](TObject* sender) {
      // On a mismatch QCOMPARE returns from the lambda before the count goes up, so a wrong sender
      // also leaves `clicks` short.
      QCOMPARE(sender, static_cast<TObject*>(Form1->Button1));
      ++clicks;
    };
    Button()->setFocus();
    QTest::keyClick(Button(), Qt::Key_Space);
    QTest::keyClick(Button(), Qt::Key_Return);
    QTest::keyClick(Button(), Qt::Key_Enter);
    QTest::mouseClick(Button(), Qt::LeftButton);
    // Restored before the comparison, because a failing QCOMPARE leaves the test at once and the
    // tests after it would be left with the counter.
    Form1->Button1->OnClick = bound;
    // One each for Space, Return, the keypad's Enter and the mouse.
    QCOMPARE(clicks, 4);
  }

  void errorBoxAddsTheFullStopAndCarriesOn() {
    // Each row pairs a failure with the text the box must show. "Ошибка" gains a full stop, while
    // "Done." and "Wait!" already end in a mark and stay as they are; an I/O code without a text
    // of its own, such as 32, is shown by its number.
    const std::pair<std::function<void()>, QString> table[] = {
        {[] { throw linesieve::EInOutError(linesieve::InOutErrorRow::kFileNotFound); },
         "File not found."},
        {[] { throw linesieve::EInOutError(linesieve::kSharingViolation); }, "I/O error 32."},
        {[] { throw std::runtime_error("Done."); }, "Done."},
        {[] { throw std::runtime_error("Wait!"); }, "Wait!"},
        {[] { throw std::runtime_error("Ошибка"); }, "Ошибка."},
        {[] { throw std::bad_alloc(); }, "Out of memory."},
    };
    for (const auto& [failure, shown] : table) {
      // New for each row, so `shown` cannot be left over from the row before.
      ErrorBoxSeen seen;
      WhenModalAppears([&](QWidget* modal) { ReadAndCloseErrorBox(modal, &seen); });
      // Dispatch has to catch what the function throws, show the box and return; an exception that
      // escaped would end the table early.
      Application->Dispatch(failure);
      QVERIFY(seen.shown);
      QCOMPARE(seen.text, shown);
      QCOMPARE(seen.caption, kTitle);
      QCOMPARE(seen.icon, QMessageBox::Critical);
      QCOMPARE(seen.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
      QCOMPARE(seen.modality, Qt::ApplicationModal);
      QVERIFY(!(seen.flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
      QVERIFY2(seen.width >= seen.caption_width + NativeApplication::kCaptionFrameRoom,
               "room for the whole caption in a window manager's frame");
    }
  }

  // Qt's own texts follow the locale (run once more under a Russian locale);
  // the program's own stay as they are.
  void toolkitSpeaksTheLocalesLanguage() {
    if (QLocale::system().language() != QLocale::Russian) QSKIP("runs under a Russian locale");
    QFileDialog dialog;
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Открыть"));
    // The caller owns the menu this returns.
    const std::unique_ptr<QMenu> menu(Edit()->createStandardContextMenu());
    QStringList items;
    // An action's text may carry its shortcut after a tab, as in "Copy\tCtrl+C"; only the part
    // before the tab is compared.
    for (const QAction* action : menu->actions()) items << action->text().section('\t', 0, 0);
    QVERIFY2(items.contains(QStringLiteral("Выделить всё")), qPrintable(items.join(", ")));
    QCOMPARE(
        QString::fromUtf8(linesieve::EInOutError(linesieve::InOutErrorRow::kFileNotFound).what()),
        QStringLiteral("File not found"));
  }

  void cancelTouchesNothing() {
    TempDir dir;
    WriteFile(dir / "in.txt", "a\r\n");
    // Set in advance, so the last comparison can show that cancelling leaves the earlier choice in
    // place.
    Form1->OpenDialog1->FileName = dir / "in.txt";
    bool seen = false;
    WhenModalAppears([&](QWidget* modal) {
      seen = true;
      QTest::keyClick(modal, Qt::Key_Escape);
    });
    Button()->click();
    // Without this the missing output files would prove nothing, as they would also be missing if
    // no dialog had opened.
    QVERIFY(seen);
    // The output names are the whole input name with an ending added, so in.txt gives
    // in.txtedit.txt for the kept lines and in.txt$del.txt for the removed ones.
    QVERIFY(!FileExists(dir / "in.txtedit.txt"));
    QVERIFY(!FileExists(dir / "in.txt$del.txt"));
    QCOMPARE(Form1->OpenDialog1->FileName, dir / "in.txt");
  }

  void chosenFileIsSplitAndTheNextClickOpensAtIt() {
    TempDir dir;
    // The first line lacks the fragment and goes to the edit file without its leading spaces; the
    // second holds it and goes to the $del file. Both inputs end in a bare line feed and both
    // outputs in a carriage return and line feed.
    WriteFile(dir / "list.txt", "  keep\nФрагмент, строки с которым удалять!\n");
    Edit()->setText(QStringLiteral("Фрагмент, строки с которым удалять"));
    const QString path = QString::fromStdString(dir / "list.txt");
    WhenModalAppears([&](QWidget* modal) { ChooseInDialog(modal, path); });
    Button()->click();
    QCOMPARE(ReadFile(dir / "list.txtedit.txt"), std::string("keep\r\n"));
    QCOMPARE(ReadFile(dir / "list.txt$del.txt"),
             std::string("Фрагмент, строки с которым удалять!\r\n"));

    // The second click only reads which file the dialog offers, then leaves with Escape.
    QStringList preselected;
    WhenModalAppears([&](QWidget* modal) {
      preselected = qobject_cast<QFileDialog*>(modal)->selectedFiles();
      QTest::keyClick(modal, Qt::Key_Escape);
    });
    Button()->click();
    QCOMPARE(preselected, QStringList{path});
  }

  void missingFileShowsTheErrorBoxAndTheWindowWorksAgain() {
    TempDir dir;
    const QString missing = QString::fromStdString(dir / "missing.txt");
    ErrorBoxSeen seen;
    WhenModalAppears([&](QWidget* dialog) {
      // The wait for the box is armed while the file dialog is still the active modal, so the
      // dialog is passed as `not_this`; otherwise the inner poll could take it for the error box.
      // The same nesting serves the other tests where an error follows the choice of a file.
      WhenModalAppears([&](QWidget* box) { ReadAndCloseErrorBox(box, &seen); }, dialog);
      ChooseInDialog(dialog, missing);
    });
    Button()->click();
    QVERIFY(seen.shown);
    QCOMPARE(seen.caption, kTitle);
    QCOMPARE(seen.text, QStringLiteral("File not found."));
    QVERIFY(!FileExists(dir / "missing.txtedit.txt"));

    // An ordinary run after the failure: "x" lacks the fragment, so it must arrive in the edit
    // file.
    WriteFile(dir / "again.txt", "x\n");
    WhenModalAppears(
        [&](QWidget* modal) { ChooseInDialog(modal, QString::fromStdString(dir / "again.txt")); });
    Button()->click();
    QCOMPARE(ReadFile(dir / "again.txtedit.txt"), std::string("x\r\n"));
  }

  void cyrillicFragmentTypedIntoTheEditBox() {
    TempDir dir;
    // With the fragment "ёл" only "ёлка" is removed: "ель" does not contain it, and "Ёлка" differs
    // in case. The kept lines stay in their order.
    WriteFile(dir / "words.txt", "ёлка\nель\nЁлка\nсосна\n");
    Edit()->setFocus();
    // The typed text replaces the selection; otherwise it would be added to the old fragment.
    Edit()->selectAll();
    TypeText(Edit(), QStringLiteral("ёл"));
    QCOMPARE(Edit()->text(), QStringLiteral("ёл"));
    WhenModalAppears(
        [&](QWidget* modal) { ChooseInDialog(modal, QString::fromStdString(dir / "words.txt")); });
    Button()->click();
    QCOMPARE(ReadFile(dir / "words.txt$del.txt"), std::string("ёлка\r\n"));
    QCOMPARE(ReadFile(dir / "words.txtedit.txt"), std::string("ель\r\nЁлка\r\nсосна\r\n"));
  }

  void unencodableFragmentRunsNothing() {
    TempDir dir;
    WriteFile(dir / "in.txt", "a\n");
    Edit()->setText(QString(QChar(0xD800)) + "a");  // no encoding holds a lone surrogate
    ErrorBoxSeen seen;
    WhenModalAppears([&](QWidget* dialog) {
      // The dialog still opens and is answered; the refusal comes after the choice, yet before any
      // edit file is created.
      WhenModalAppears([&](QWidget* box) { ReadAndCloseErrorBox(box, &seen); }, dialog);
      ChooseInDialog(dialog, QString::fromStdString(dir / "in.txt"));
    });
    Button()->click();
    QVERIFY(seen.shown);
    QVERIFY2(seen.text.startsWith("The fragment holds a character that the character encoding"),
             qPrintable(seen.text));
    QVERIFY(!FileExists(dir / "in.txtedit.txt"));
  }

  void fragmentIsEncodedInTheLocalesEncoding() {
    // The same two letters give different bytes in each encoding: D4 E0 in CP1251, but E6 C1 in
    // KOI8-R.
    QCOMPARE(EncodeText(QStringLiteral("Фа"), "CP1251"), std::string("\xD4\xE0"));
    QCOMPARE(EncodeText(QStringLiteral("Фа"), "KOI8-R"), std::string("\xE6\xC1"));
    QCOMPARE(EncodeText(QStringLiteral("Фа"), "UTF-8"), std::string("Фа"));
    // This is the name the plain C locale reports for ASCII. ASCII has no Cyrillic, and here the
    // text comes out as UTF-8 instead of being refused.
    QCOMPARE(EncodeText(QStringLiteral("Фа"), "ANSI_X3.4-1968"), std::string("Фа"));
    QCOMPARE(EncodeText(QStringLiteral("été"), "ISO-8859-1"), std::string("\xE9t\xE9"));
    QCOMPARE(EncodeText(QString(), "CP1251"), std::string());
    // KOI8-R has no euro sign and ISO-8859-1 no Cyrillic. Both must throw, since a replacement
    // character would silently change the fragment being searched for.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, EncodeText(QStringLiteral("a€"), "KOI8-R"));
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, EncodeText(QStringLiteral("Ж"), "ISO-8859-1"));
  }

  void overlongPathIsRefusedNotCut() {
    TempDir dir;
    // Each name is short: Qt's dialog itself refuses a name over the file system's limit.
    QString path = QString::fromStdString(dir.path());
    while (path.size() <= 300) path += "/folder";
    // The path is now over 300 characters, well past the 259 allowed. None of the folders exists,
    // so the message expected below also shows that the length is checked before the file is
    // opened.
    path += "/list.txt";
    ErrorBoxSeen seen;
    WhenModalAppears([&](QWidget* dialog) {
      WhenModalAppears([&](QWidget* box) { ReadAndCloseErrorBox(box, &seen); }, dialog);
      ChooseInDialog(dialog, path);
    });
    // Read before the click, to show that a refused path does not replace the stored one.
    const std::string before = Form1->OpenDialog1->FileName;
    Button()->click();
    QVERIFY(seen.shown);
    QCOMPARE(seen.text, QStringLiteral("The chosen path is longer than 259 characters."));
    QCOMPARE(Form1->OpenDialog1->FileName, before);
  }
};

}  // namespace

int main(int argc, char** argv) {
  // Held for the whole of main and declared before `test`, so it is destroyed after it.
  const std::unique_ptr<TApplication> application = MakeApplication();
  // The form must be made before qExec, as the tests reach the window through Form1; initTestCase
  // checks that it is there.
  Application->CreateForm(Form1);
  WindowTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "window_test.moc"
