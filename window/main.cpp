// linesieve: splits a text file by a fragment, in one small window.
#include "window/Unit1.h"
#include "window/toolkit/application.h"

int main(int argc, char** argv) {
  TApplication application(argc, argv);
  Application->SetTitle("Пропольщик :)");
  Application->CreateForm(Form1);
  return Application->Run();
}
