// The main window, offscreen: its stored layout, its controls, and the click
// handler with the open-file dialog and the error box driven from the test.
#include <QApplication>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "filter/in_out_error.h"
#include "test_files.h"
#include "window/Unit1.h"
#include "window/locale_text.h"
#include "window/toolkit/application.h"

namespace {

using linesieve::testing::FileExists;
using linesieve::testing::ReadFile;
using linesieve::testing::TempDir;
using linesieve::testing::WriteFile;

const QString kTitle = QStringLiteral("Пропольщик :)");

// Runs `action` on the next modal window to appear (offscreen never activates
// one by itself, so it is activated first). The caller then does what opens it.
void WhenModalAppears(std::function<void(QWidget*)> action, QWidget* not_this = nullptr) {
  auto* poll = new QTimer;
  poll->setInterval(10);
  QObject::connect(poll, &QTimer::timeout, [poll, action, not_this] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || modal == not_this || !modal->isVisible()) return;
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
  auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
  QVERIFY(name != nullptr);
  name->setFocus();
  name->selectAll();
  name->insert(path);
  QTest::keyClick(name, Qt::Key_Return);
}

// What the error box showed, after closing it with OK.
struct ErrorBoxSeen {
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
  box->button(QMessageBox::Ok)->click();
}

void TypeText(QWidget* widget, const QString& text) {
  for (const QChar c : text) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(widget, &press);
    QApplication::sendEvent(widget, &release);
  }
}

class WindowTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QVERIFY(Form1 != nullptr);
    Form1->show();
    Form1->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(Form1));
  }

  void layoutIsTheStoredOne() {
    QCOMPARE(Form1->windowTitle(), QStringLiteral("Выполох ;)"));
    QCOMPARE(Form1->pos(), QPoint(192, 115));
    QCOMPARE(Form1->size(), QSize(218, 67));
    QCOMPARE(Form1->minimumSize(), QSize(218, 67));
    QCOMPARE(Form1->maximumSize(), QSize(218, 67));
    const Qt::WindowFlags flags = Form1->windowFlags();
    QVERIFY(flags.testFlag(Qt::WindowSystemMenuHint));
    QVERIFY(flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    QCOMPARE(Form1->palette().color(QPalette::Window), Form1->palette().color(QPalette::Button));
    QVERIFY(Form1->autoFillBackground());
    QCOMPARE(Form1->font().family(), QStringLiteral("MS Sans Serif"));
    QCOMPARE(Form1->font().pointSize(), 8);
    QCOMPARE(Form1->windowIconText(), kTitle);
    QVERIFY(!Form1->windowIcon().isNull());
    QCOMPARE(Form1->windowIcon().pixmap(32, 32).size(), QSize(32, 32));

    QCOMPARE(Form1->Edit1->geometry(), QRect(8, 8, 201, 21));
    QCOMPARE(Form1->Button1->geometry(), QRect(8, 32, 201, 25));
    QCOMPARE(Form1->Button1->text(), QStringLiteral("Старт (сразу после выбора файла!)"));
    QCOMPARE(Form1->Edit1->nextInFocusChain(), static_cast<QWidget*>(Form1->Button1));
    QVERIFY(Form1->OpenDialog1 != nullptr);
    QVERIFY(Form1->Button1->OnClick);
  }

  // Runs first among the focus tests: the window has just opened.
  void editHoldsTheFocusWithItsTextSelected() {
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(Form1->Edit1));
    QCOMPARE(Form1->Edit1->text(), QStringLiteral("Фрагмент, строки с которым удалять"));
    QCOMPARE(Form1->Edit1->selectedText(), Form1->Edit1->text());
  }

  void editSelectsAllWhenTabbedInto() {
    Form1->Edit1->deselect();
    Form1->Button1->setFocus(Qt::TabFocusReason);
    QTest::keyClick(Form1->Button1, Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(Form1->Edit1));
    QCOMPARE(Form1->Edit1->selectedText(), Form1->Edit1->text());
  }

  void editHasNoLengthLimitOfItsOwn() {
    const QString before = Form1->Edit1->text();
    Form1->Edit1->setText(QString(100'000, 'x'));
    QCOMPARE(Form1->Edit1->text().size(), 100'000);
    Form1->Edit1->setText(before);
  }

  void captionsFitTheirControls() {
    QStyleOptionButton option;
    option.initFrom(Form1->Button1);
    const QRect label =
        Form1->style()->subElementRect(QStyle::SE_PushButtonContents, &option, Form1->Button1);
    const QFontMetrics button_metrics(Form1->Button1->font());
    QVERIFY2(button_metrics.horizontalAdvance(Form1->Button1->text()) <= label.width(),
             qPrintable(QFontInfo(Form1->Button1->font()).family()));
    QLineEdit* edit = Form1->Edit1;
    const QFontMetrics edit_metrics(edit->font());
    const int room = edit->contentsRect().width() - edit->textMargins().left() -
                     edit->textMargins().right() - 4;  // the line edit's own inner margin
    QVERIFY2(edit_metrics.horizontalAdvance(edit->text()) <= room,
             qPrintable(QFontInfo(edit->font()).family()));
  }

  void buttonClicksOnSpaceAndEnter() {
    const TNotifyEvent bound = Form1->Button1->OnClick;
    int clicks = 0;
    Form1->Button1->OnClick = [&](TObject* sender) {
      QCOMPARE(sender, static_cast<TObject*>(Form1->Button1));
      ++clicks;
    };
    Form1->Button1->setFocus();
    QTest::keyClick(Form1->Button1, Qt::Key_Space);
    QTest::keyClick(Form1->Button1, Qt::Key_Return);
    QTest::keyClick(Form1->Button1, Qt::Key_Enter);
    QTest::mouseClick(Form1->Button1, Qt::LeftButton);
    Form1->Button1->OnClick = bound;
    QCOMPARE(clicks, 4);
  }

  void errorBoxAddsTheFullStopAndCarriesOn() {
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
      ErrorBoxSeen seen;
      WhenModalAppears([&](QWidget* modal) { ReadAndCloseErrorBox(modal, &seen); });
      Application->Dispatch(failure);
      QVERIFY(seen.shown);
      QCOMPARE(seen.text, shown);
      QCOMPARE(seen.caption, kTitle);
      QCOMPARE(seen.icon, QMessageBox::Critical);
      QCOMPARE(seen.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
      QCOMPARE(seen.modality, Qt::ApplicationModal);
      QVERIFY(!(seen.flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
      QVERIFY2(seen.width >= seen.caption_width + TApplication::kCaptionFrameRoom,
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
    const std::unique_ptr<QMenu> menu(Form1->Edit1->createStandardContextMenu());
    QStringList items;
    for (const QAction* action : menu->actions()) items << action->text().section('\t', 0, 0);
    QVERIFY2(items.contains(QStringLiteral("Выделить всё")), qPrintable(items.join(", ")));
    QCOMPARE(
        QString::fromUtf8(linesieve::EInOutError(linesieve::InOutErrorRow::kFileNotFound).what()),
        QStringLiteral("File not found"));
  }

  void cancelTouchesNothing() {
    TempDir dir;
    WriteFile(dir / "in.txt", "a\r\n");
    Form1->OpenDialog1->FileName = QString::fromStdString(dir / "in.txt");
    bool seen = false;
    WhenModalAppears([&](QWidget* modal) {
      seen = true;
      QTest::keyClick(modal, Qt::Key_Escape);
    });
    Form1->Button1->click();
    QVERIFY(seen);
    QVERIFY(!FileExists(dir / "in.txtedit.txt"));
    QVERIFY(!FileExists(dir / "in.txt$del.txt"));
    QCOMPARE(Form1->OpenDialog1->FileName, QString::fromStdString(dir / "in.txt"));
  }

  void chosenFileIsSplitAndTheNextClickOpensAtIt() {
    TempDir dir;
    WriteFile(dir / "list.txt", "  keep\nФрагмент, строки с которым удалять!\n");
    Form1->Edit1->setText(QStringLiteral("Фрагмент, строки с которым удалять"));
    const QString path = QString::fromStdString(dir / "list.txt");
    WhenModalAppears([&](QWidget* modal) { ChooseInDialog(modal, path); });
    Form1->Button1->click();
    QCOMPARE(ReadFile(dir / "list.txtedit.txt"), std::string("keep\r\n"));
    QCOMPARE(ReadFile(dir / "list.txt$del.txt"),
             std::string("Фрагмент, строки с которым удалять!\r\n"));

    QStringList preselected;
    WhenModalAppears([&](QWidget* modal) {
      preselected = qobject_cast<QFileDialog*>(modal)->selectedFiles();
      QTest::keyClick(modal, Qt::Key_Escape);
    });
    Form1->Button1->click();
    QCOMPARE(preselected, QStringList{path});
  }

  void missingFileShowsTheErrorBoxAndTheWindowWorksAgain() {
    TempDir dir;
    const QString missing = QString::fromStdString(dir / "missing.txt");
    ErrorBoxSeen seen;
    WhenModalAppears([&](QWidget* dialog) {
      WhenModalAppears([&](QWidget* box) { ReadAndCloseErrorBox(box, &seen); }, dialog);
      ChooseInDialog(dialog, missing);
    });
    Form1->Button1->click();
    QVERIFY(seen.shown);
    QCOMPARE(seen.caption, kTitle);
    QCOMPARE(seen.text, QStringLiteral("File not found."));
    QVERIFY(!FileExists(dir / "missing.txtedit.txt"));

    WriteFile(dir / "again.txt", "x\n");
    WhenModalAppears(
        [&](QWidget* modal) { ChooseInDialog(modal, QString::fromStdString(dir / "again.txt")); });
    Form1->Button1->click();
    QCOMPARE(ReadFile(dir / "again.txtedit.txt"), std::string("x\r\n"));
  }

  void cyrillicFragmentTypedIntoTheEditBox() {
    TempDir dir;
    WriteFile(dir / "words.txt", "ёлка\nель\nЁлка\nсосна\n");
    Form1->Edit1->setFocus();
    Form1->Edit1->selectAll();
    TypeText(Form1->Edit1, QStringLiteral("ёл"));
    QCOMPARE(Form1->Edit1->text(), QStringLiteral("ёл"));
    WhenModalAppears(
        [&](QWidget* modal) { ChooseInDialog(modal, QString::fromStdString(dir / "words.txt")); });
    Form1->Button1->click();
    QCOMPARE(ReadFile(dir / "words.txt$del.txt"), std::string("ёлка\r\n"));
    QCOMPARE(ReadFile(dir / "words.txtedit.txt"), std::string("ель\r\nЁлка\r\nсосна\r\n"));
  }

  void unencodableFragmentRunsNothing() {
    TempDir dir;
    WriteFile(dir / "in.txt", "a\n");
    Form1->Edit1->setText(QString(QChar(0xD800)) + "a");  // no encoding holds a lone surrogate
    ErrorBoxSeen seen;
    WhenModalAppears([&](QWidget* dialog) {
      WhenModalAppears([&](QWidget* box) { ReadAndCloseErrorBox(box, &seen); }, dialog);
      ChooseInDialog(dialog, QString::fromStdString(dir / "in.txt"));
    });
    Form1->Button1->click();
    QVERIFY(seen.shown);
    QVERIFY2(seen.text.startsWith("The fragment holds a character that the character encoding"),
             qPrintable(seen.text));
    QVERIFY(!FileExists(dir / "in.txtedit.txt"));
  }

  void fragmentIsEncodedInTheLocalesEncoding() {
    QCOMPARE(EncodeText(QStringLiteral("Фа"), "CP1251"), std::string("\xD4\xE0"));
    QCOMPARE(EncodeText(QStringLiteral("Фа"), "KOI8-R"), std::string("\xE6\xC1"));
    QCOMPARE(EncodeText(QStringLiteral("Фа"), "UTF-8"), std::string("Фа"));
    QCOMPARE(EncodeText(QStringLiteral("Фа"), "ANSI_X3.4-1968"), std::string("Фа"));
    QCOMPARE(EncodeText(QStringLiteral("été"), "ISO-8859-1"), std::string("\xE9t\xE9"));
    QCOMPARE(EncodeText(QString(), "CP1251"), std::string());
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, EncodeText(QStringLiteral("a€"), "KOI8-R"));
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, EncodeText(QStringLiteral("Ж"), "ISO-8859-1"));
  }

  void overlongPathIsRefusedNotCut() {
    TempDir dir;
    // Each name is short: Qt's dialog itself refuses a name over the file system's limit.
    QString path = QString::fromStdString(dir.path());
    while (path.size() <= 300) path += "/folder";
    path += "/list.txt";
    ErrorBoxSeen seen;
    WhenModalAppears([&](QWidget* dialog) {
      WhenModalAppears([&](QWidget* box) { ReadAndCloseErrorBox(box, &seen); }, dialog);
      ChooseInDialog(dialog, path);
    });
    const QString before = Form1->OpenDialog1->FileName;
    Form1->Button1->click();
    QVERIFY(seen.shown);
    QCOMPARE(seen.text, QStringLiteral("The chosen path is longer than 259 characters."));
    QCOMPARE(Form1->OpenDialog1->FileName, before);
  }
};

}  // namespace

int main(int argc, char** argv) {
  TApplication application(argc, argv);
  Application->SetTitle(kTitle);
  Application->CreateForm(Form1);
  WindowTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "window_test.moc"
