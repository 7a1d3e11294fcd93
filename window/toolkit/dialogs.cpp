/*
 * Runs a modal Qt file dialog and keeps the accepted path in FileName, which is also what the next
 * run starts from.
 */
#include "window/toolkit/dialogs.h"

#include <QFileDialog>
#include <QWidget>
#include <stdexcept>

TOpenDialog::TOpenDialog(QObject* owner) : QObject(owner) {}

bool TOpenDialog::Execute() {
  QFileDialog dialog(qobject_cast<QWidget*>(parent()));
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::AnyFile);  // a missing file may be typed
  if (!FileName.isEmpty()) dialog.selectFile(FileName);
  if (dialog.exec() != QDialog::Accepted) return false;
  const QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty()) return false;
  const QString path = chosen.first();
  // Counts code points, not UTF-16 units; the throw comes before the assignment, so FileName keeps
  // its previous value.
  if (path.toUcs4().size() > kMaxPathLength) {
    throw std::runtime_error("The chosen path is longer than " + std::to_string(kMaxPathLength) +
                             " characters");
  }
  FileName = path;
  return true;
}
