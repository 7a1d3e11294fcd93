#pragma once

#include "window/toolkit/dialogs.h"
#include "window/toolkit/forms.h"
#include "window/toolkit/std_ctrls.h"

// The main window: a fragment, a start button and the open-file dialog.
class TForm1 : public TForm {
  Q_OBJECT

 public:
  explicit TForm1(QWidget* parent = nullptr);

  TEdit* Edit1;
  TButton* Button1;
  TOpenDialog* OpenDialog1;

  // Asks for a file and splits it by the fragment in Edit1.
  void Button1Click(TObject* Sender);

 protected:
  TNotifyEvent MethodAddress(const QString& name) override;
};

extern TForm1* Form1;
