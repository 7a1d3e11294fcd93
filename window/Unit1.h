#pragma once

#include <string_view>

#include "window/toolkit/dialogs.h"
#include "window/toolkit/forms.h"
#include "window/toolkit/std_ctrls.h"

// The main window: a fragment, a start button and the open-file dialog.
class TForm1 : public TForm {
 public:
  TForm1();

  TEdit* Edit1;
  TButton* Button1;
  TOpenDialog* OpenDialog1;

  // Asks for a file and splits it by the fragment in Edit1.
  void Button1Click(TObject* Sender);

 protected:
  TNotifyEvent MethodAddress(std::string_view name) override;
};

extern TForm1* Form1;
