#include "window/toolkit/application.h"

#include <QFont>
#include <QGridLayout>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QSettings>
#include <QSpacerItem>

#include "filter/file/system_file.h"
#include "front_end/message_text.h"
#include "window/toolkit/qt/native.h"

namespace {

// Qt must not see an exception cross its event loop: the last place to stop
// one is the delivery of the event itself.
class GuardedQApplication : public QApplication {
 public:
  using QApplication::QApplication;

  bool notify(QObject* receiver, QEvent* event) override {
    try {
      return QApplication::notify(receiver, event);
    } catch (...) {
      Application->HandleException();
      return false;
    }
  }
};

}  // namespace

TApplication::TApplication(int& argc, char** argv) : native_(new NativeApplication) {
  Application = this;
  // Qt's file dialog keeps its history and last folder in the user's
  // settings, and this program stores nothing: the user's settings of every
  // format go to a path that is no folder and cannot be made one, so they
  // are neither read nor written.
  for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat}) {
    QSettings::setPath(format, QSettings::UserScope, QStringLiteral("/dev/null"));
  }
  // A write the system would answer with a signal shows its error box instead.
  linesieve::ReportWriteFailuresAsErrors();
  native_->qt = std::make_unique<GuardedQApplication>(argc, argv);
  // The toolkit's own texts (the file dialog, the edit box's menu) in the
  // user's language, as the system's dialogs speak it.
  if (native_->translations.load(QLocale::system(), QStringLiteral("qtbase"), QStringLiteral("_"),
                                 QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QCoreApplication::installTranslator(&native_->translations);
  }
  QApplication::setApplicationName("linesieve");
  QGuiApplication::setDesktopFileName("linesieve");
  // The layout's font is rarely installed outside Windows; a metric match that
  // has Cyrillic keeps the captions within their controls.
  QFont::insertSubstitutions("MS Sans Serif", {"Liberation Sans", "Arimo", "Arial"});
}

TApplication::~TApplication() {
  forms_.clear();
  Application = nullptr;
}

void TApplication::TitleChanged() {
  if (!forms_.empty()) forms_.front()->Native()->setWindowIconText(QString::fromUtf8(title_));
}

int TApplication::Run() {
  if (forms_.empty()) return 0;
  forms_.front()->Show();
  return QApplication::exec();
}

void TApplication::ShowError(const std::string& message) {
  const QString title = QString::fromUtf8(title_);
  QMessageBox box(QMessageBox::Critical, title,
                  QString::fromLocal8Bit(linesieve::WithFullStop(message)), QMessageBox::Ok);
  // Under a window manager: a frame with no minimize or maximize button, and
  // room for the whole caption, which the box's text alone would not make.
  box.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                     Qt::WindowCloseButtonHint);
  box.setWindowModality(Qt::ApplicationModal);
  if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
    const int caption =
        box.fontMetrics().horizontalAdvance(title) + NativeApplication::kCaptionFrameRoom;
    grid->addItem(new QSpacerItem(caption, 0, QSizePolicy::Minimum, QSizePolicy::Minimum),
                  grid->rowCount(), 0, 1, grid->columnCount());
  }
  box.exec();
}
