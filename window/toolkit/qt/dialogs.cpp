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
  if (dialog.exec() != QDialog::Accepted) return false;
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
