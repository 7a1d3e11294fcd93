#pragma once

#include <string>

#include "window/toolkit/object.h"

class TForm;

// The open-file dialog: the system's own. It lists all files, returns one,
// accepts a typed name of a missing file and opens with the last chosen path
// filled in.
class TOpenDialog : public TObject {
 public:
  static constexpr int kMaxPathLength = 259;

  explicit TOpenDialog(TForm* owner) : owner_(owner) {}

  // Shows the dialog modally; true when a file was chosen. A path longer than
  // kMaxPathLength characters, or one the system's 8-bit encoding cannot
  // hold, is refused with a failure, never cut short or altered.
  bool Execute();

  // The chosen file's full path, in the system's 8-bit encoding.
  std::string FileName;

 private:
  TForm* owner_;
};
