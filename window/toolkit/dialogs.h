#pragma once

#include <QObject>
#include <QString>

// The open-file dialog: the desktop's own where it has one, Qt's otherwise.
// It lists all files, returns one, accepts a typed name of a missing file and
// opens with the last chosen path filled in.
class TOpenDialog : public QObject {
  Q_OBJECT

 public:
  static constexpr int kMaxPathLength = 259;

  explicit TOpenDialog(QObject* owner = nullptr);

  // Shows the dialog modally; true when a file was chosen. A path longer than
  // kMaxPathLength characters is refused with a failure, never cut short.
  bool Execute();

  // The chosen file's full path.
  QString FileName;
};
