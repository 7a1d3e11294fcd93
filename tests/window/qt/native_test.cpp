// What only Qt shows of the main window: its frame flags, palette, font and
// icon, room for the captions in the font Qt found, the error box's frame,
// Qt's own texts in the locale's language, the locale's encoding of the
// fragment, a drop on the edit box, and the last stop for a failure in the
// delivery of an event.
#include "window/toolkit/qt/native.h"

#include <QApplication>
#include <QDropEvent>
#include <QFileDialog>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QStyle>
#include <QStyleOptionButton>
#include <memory>
#include <stdexcept>
#include <string>

#include "filter/file/in_out_error.h"
#include "tests/test_files.h"
#include "tests/window/driver.h"
#include "tests/window/main_window_test.h"
#include "window/toolkit/qt/locale_text.h"

namespace {

using linesieve::test_support::TempDir;
using window_driver::ErrorBoxSeen;
using window_driver::ModalAnswer;
using window_driver::WithModalAnswers;

QWidget* Window() {
  return Form1->Native();
}
QLineEdit* Edit() {
  return Form1->Edit1->Native();
}
QPushButton* Button() {
  return Form1->Button1->Native();
}

using QtMainWindow = MainWindowTest;

TEST_F(QtMainWindow, FrameFontPaletteAndIconAreTheStoredOnes) {
  EXPECT_EQ(Window()->minimumSize(), QSize(218, 67));
  EXPECT_EQ(Window()->maximumSize(), QSize(218, 67));
  const Qt::WindowFlags flags = Window()->windowFlags();
  EXPECT_TRUE(flags.testFlag(Qt::WindowSystemMenuHint));
  EXPECT_TRUE(flags.testFlag(Qt::WindowMinimizeButtonHint));
  EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
  EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
  EXPECT_EQ(Window()->palette().color(QPalette::Window),
            Window()->palette().color(QPalette::Button));
  EXPECT_TRUE(Window()->autoFillBackground());
  EXPECT_EQ(Window()->font().family(), QStringLiteral("MS Sans Serif"));
  EXPECT_EQ(Window()->font().pointSize(), 8);
  EXPECT_EQ(Window()->windowIconText(), QStringLiteral("Пропольщик :)"));
  EXPECT_EQ(Window()->windowIcon().pixmap(32, 32).size(), QSize(32, 32));
}

TEST_F(QtMainWindow, CaptionsFitTheirControls) {
  QStyleOptionButton option;
  option.initFrom(Button());
  const QRect label =
      Window()->style()->subElementRect(QStyle::SE_PushButtonContents, &option, Button());
  EXPECT_LE(QFontMetrics(Button()->font()).horizontalAdvance(Button()->text()), label.width())
      << QFontInfo(Button()->font()).family().toStdString();
  const int room = Edit()->contentsRect().width() - Edit()->textMargins().left() -
                   Edit()->textMargins().right() - 4;  // the line edit's own inner margin
  EXPECT_LE(QFontMetrics(Edit()->font()).horizontalAdvance(Edit()->text()), room)
      << QFontInfo(Edit()->font()).family().toStdString();
}

// Under a window manager: no minimize or maximize button, and room for the
// whole caption in the frame.
TEST_F(QtMainWindow, ErrorBoxFrameHoldsItsCaption) {
  bool shown = false;
  Qt::WindowFlags flags;
  int width = 0, caption_width = 0;
  const ModalAnswer read_frame = {[&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr || !box->isVisible()) return false;
    shown = true;
    flags = box->windowFlags();
    width = box->width();
    caption_width = box->fontMetrics().horizontalAdvance(box->windowTitle());
    box->button(QMessageBox::Ok)->click();
    return true;
  }};
  EXPECT_TRUE(WithModalAnswers(
      {read_frame}, [] { Application->Dispatch([] { throw std::runtime_error("x"); }); }));
  EXPECT_TRUE(shown);
  EXPECT_FALSE(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
  EXPECT_GE(width, caption_width + NativeApplication::kCaptionFrameRoom);
}

// Qt's own texts follow the locale (the suite runs once more under a Russian
// locale); the program's own stay as they are.
TEST_F(QtMainWindow, ToolkitSpeaksTheLocalesLanguage) {
  if (QLocale::system().language() != QLocale::Russian)
    GTEST_SKIP() << "runs under a Russian locale";
  QFileDialog dialog;
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Открыть"));
  const std::unique_ptr<QMenu> menu(Edit()->createStandardContextMenu());
  QStringList items;
  for (const QAction* action : menu->actions()) items << action->text().section('\t', 0, 0);
  EXPECT_TRUE(items.contains(QStringLiteral("Выделить всё"))) << items.join(", ").toStdString();
  EXPECT_STREQ(linesieve::EInOutError(linesieve::InOutErrorRow::kFileNotFound).what(),
               "File not found");
}

TEST(QtLocaleText, FragmentIsEncodedInTheNamedEncoding) {
  EXPECT_EQ(EncodeText(QStringLiteral("Фа"), "CP1251"), "\xD4\xE0");
  EXPECT_EQ(EncodeText(QStringLiteral("Фа"), "KOI8-R"), "\xE6\xC1");
  EXPECT_EQ(EncodeText(QStringLiteral("Фа"), "UTF-8"), "Фа");
  EXPECT_EQ(EncodeText(QStringLiteral("Фа"), "ANSI_X3.4-1968"), "Фа");  // the C locale's
  EXPECT_EQ(EncodeText(QStringLiteral("été"), "ISO-8859-1"), "\xE9t\xE9");
  EXPECT_EQ(EncodeText(QString(), "CP1251"), "");
  EXPECT_THROW(EncodeText(QStringLiteral("a€"), "KOI8-R"), std::runtime_error);
  EXPECT_THROW(EncodeText(QStringLiteral("Ж"), "ISO-8859-1"), std::runtime_error);
}

// Text dropped on the edit box is cut at its first line break, as a paste is.
TEST_F(QtMainWindow, DropKeepsTheTextBeforeItsFirstLineBreak) {
  Edit()->setText(QStringLiteral("abcd"));
  QMimeData data;
  data.setText(QStringLiteral("X\r\nY"));
  const QPointF start(Edit()->contentsRect().left() + 1, Edit()->height() / 2.0);
  QDragEnterEvent enter(start.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(Edit(), &enter);
  QDropEvent drop(start, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(Edit(), &drop);
  EXPECT_EQ(Edit()->text(), QStringLiteral("Xabcd"));
}

// Qt's dialog hands back a path of any length (wine's stops at its buffer's
// size and fails on a longer one of its own).
TEST_F(QtMainWindow, OverlongPathIsRefusedNotCut) {
  TempDir dir;
  // Each name is short: a dialog may refuse a name over the file system's limit.
  std::string path = dir.path();
  while (path.size() <= 300) path += "/folder";
  path += "/list.txt";
  const std::string before = Form1->OpenDialog1->FileName;
  ErrorBoxSeen seen;
  EXPECT_TRUE(WithModalAnswers(
      {window_driver::ChooseInDialog(path), window_driver::ReadAndCloseErrorBox(&seen)},
      [] { window_driver::ClickWithMouse(Form1->Button1); }));
  EXPECT_EQ(seen.text, u"The chosen path is longer than 259 characters.");
  EXPECT_EQ(Form1->OpenDialog1->FileName, before);
}

// Qt must not see an exception leave an event's delivery: one that no
// handler's dispatch caught is shown in the error box, and the program goes on.
class Thrower : public QObject {
 public:
  bool event(QEvent* event) override {
    if (event->type() == QEvent::User) throw std::runtime_error("Failed in an event");
    return QObject::event(event);
  }
};

TEST_F(QtMainWindow, FailureLeavingAnEventIsShownAndTheWindowGoesOn) {
  Thrower thrower;
  ErrorBoxSeen seen;
  EXPECT_TRUE(WithModalAnswers({window_driver::ReadAndCloseErrorBox(&seen)}, [&] {
    QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
    QCoreApplication::sendPostedEvents(&thrower, QEvent::User);
  }));
  EXPECT_EQ(seen.text, u"Failed in an event.");
  int clicks = 0;
  Form1->Button1->OnClick = [&](TObject*) { ++clicks; };
  window_driver::ClickWithMouse(Form1->Button1);
  EXPECT_EQ(clicks, 1);
}

}  // namespace
