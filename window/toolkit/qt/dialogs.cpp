#include "window/toolkit/dialogs.h"

#include <QFile>
#include <QFileDialog>
#include <stdexcept>

#include "window/toolkit/forms.h"
#include "window/toolkit/qt/native.h"

bool TOpenDialog::Execute() {
  QFileDialog dialog(owner_ != nullptr ? owner_->Native() : nullptr);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::AnyFile);  // a missing file may be typed
  if (!FileName.empty()) dialog.selectFile(QFile::decodeName(QByteArray::fromStdString(FileName)));
  const int answer = dialog.exec();
  if (answer != QDialog::Accepted) return false;
  // The caller's run keeps the event loop waiting: the owner is painted
  // over what the closed dialog left on it now, from Qt's own copy of its
  // content, without taking any input.
  if (owner_ != nullptr) owner_->Native()->repaint();
  const QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty()) return false;
  const QString path = chosen.first();
  if (path.toUcs4().size() > kMaxPathLength) {
    throw std::runtime_error("The chosen path is longer than " + std::to_string(kMaxPathLength) +
                             " characters");
  }
  FileName = QFile::encodeName(path).toStdString();
  return true;
}
