/*
 * Connects the window's layout to the line filter: the button's handler is found by name, and a
 * click passes the chosen path and the edit's text on.
 */
#include "window/Unit1.h"

#include <memory>

#include "Unit1_layout.h"
#include "filter/line_filter.h"

TForm1* Form1 = nullptr;

TForm1::TForm1()
    : TForm(kForm1Layout),
      Edit1(FindEdit("Edit1")),
      Button1(FindButton("Button1")),
      OpenDialog1(Own(std::make_unique<TOpenDialog>(this))) {}

TNotifyEvent TForm1::MethodAddress(std::string_view name) {
  if (name == "Button1Click") return [this](TObject* sender) { Button1Click(sender); };
  return {};
}

void TForm1::Button1Click(TObject* /*Sender*/) {
  // A dismissed dialog ends the click with nothing filtered.
  if (!OpenDialog1->Execute()) return;
  linesieve::RunLineFilter(OpenDialog1->FileName, Edit1->Text());
}
