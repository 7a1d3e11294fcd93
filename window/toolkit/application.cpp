#include "window/toolkit/application.h"

#include <QFont>
#include <QMessageBox>
#include <QSettings>
#include <new>

#include "filter/message_text.h"
#include "filter/system_file.h"
#include "window/toolkit/forms.h"

TApplication* Application = nullptr;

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

TApplication::TApplication(int& argc, char** argv) {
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
  qt_ = new GuardedQApplication(argc, argv);
  QApplication::setApplicationName("linesieve");
  QGuiApplication::setDesktopFileName("linesieve");
  // The layout's font is rarely installed outside Windows; a metric match that
  // has Cyrillic keeps the captions within their controls.
  QFont::insertSubstitutions("MS Sans Serif", {"Liberation Sans", "Arimo", "Arial"});
}

TApplication::~TApplication() {
  delete main_form_;
  delete qt_;
  Application = nullptr;
}

void TApplication::SetTitle(const QString& title) {
  title_ = title;
  if (main_form_ != nullptr) main_form_->setWindowIconText(title_);
}

void TApplication::Adopt(TForm* form) {
  if (main_form_ == nullptr) {
    main_form_ = form;
    form->setWindowIconText(title_);
  }
}

int TApplication::Run() {
  if (main_form_ == nullptr) return 0;
  main_form_->show();
  return QApplication::exec();
}

void TApplication::Dispatch(const std::function<void()>& handler) {
  try {
    handler();
  } catch (...) {
    HandleException();
  }
}

void TApplication::HandleException() {
  try {
    throw;
  } catch (const std::bad_alloc&) {
    ShowError("Out of memory");
  } catch (const std::exception& failure) {
    ShowException(failure);
  } catch (...) {
    ShowError("Unknown failure");
  }
}

void TApplication::ShowException(const std::exception& failure) {
  ShowError(QString::fromLocal8Bit(failure.what()));
}

void TApplication::ShowError(const QString& message) {
  const std::string text = linesieve::WithFullStop(message.toStdString());
  QMessageBox box(QMessageBox::Critical, title_, QString::fromStdString(text), QMessageBox::Ok);
  box.setWindowModality(Qt::ApplicationModal);
  box.exec();
}
