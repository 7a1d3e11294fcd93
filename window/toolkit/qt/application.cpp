#include "window/toolkit/application.h"

#include <QFont>
#include <QGridLayout>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QSettings>
#include <QSpacerItem>

#include "window/toolkit/qt/accessibility.h"
#include "window/toolkit/qt/native.h"

namespace {

QString FromUtf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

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

TApplication::TApplication(ProgramIdentity identity)
    : failure_text_(std::move(identity.failure_text)), native_(new NativeApplication) {
  Application = this;
  // Qt's file dialog keeps its history and last folder in the user's
  // settings, and this program stores nothing: the user's settings of every
  // format go to a path that is no folder and cannot be made one, so they
  // are neither read nor written.
  for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat}) {
    QSettings::setPath(format, QSettings::UserScope, QStringLiteral("/dev/null"));
  }
  // Qt takes options from its arguments (-platform, -stylesheet, ...): it
  // gets the program's name alone, whatever the command line holds.
  native_->program_name.assign(identity.name);
  native_->arguments[0] = native_->program_name.data();
  native_->qt = std::make_unique<GuardedQApplication>(native_->argument_count, native_->arguments);
  InstallAccessibility();
  // The toolkit's own texts (the file dialog, the edit box's menu) in the
  // user's language, as the system's dialogs speak it.
  if (native_->translations.load(QLocale::system(), QStringLiteral("qtbase"), QStringLiteral("_"),
                                 QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QCoreApplication::installTranslator(&native_->translations);
  }
  QApplication::setApplicationName(FromUtf8(identity.name));
  QGuiApplication::setDesktopFileName(FromUtf8(identity.desktop_file));
  for (const FontSubstitution& substitution : identity.font_substitutions) {
    QStringList substitutes;
    for (const std::string_view family : substitution.substitutes) substitutes << FromUtf8(family);
    QFont::insertSubstitutions(FromUtf8(substitution.family), substitutes);
  }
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
  QMessageBox box(QMessageBox::Critical, title, QString::fromLocal8Bit(message), QMessageBox::Ok);
  // Under a window manager: a frame with no minimize or maximize button, and
  // room for the whole caption, which the box's text alone would not make.
  box.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                     Qt::WindowCloseButtonHint);
  box.setWindowModality(Qt::ApplicationModal);
  // The program's icon, not the window manager's stand-in.
  if (!forms_.empty()) box.setWindowIcon(forms_.front()->Native()->windowIcon());
  if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
    const int caption =
        box.fontMetrics().horizontalAdvance(title) + NativeApplication::kCaptionFrameRoom;
    grid->addItem(new QSpacerItem(caption, 0, QSizePolicy::Minimum, QSizePolicy::Minimum),
                  grid->rowCount(), 0, 1, grid->columnCount());
  }
  box.exec();
}
