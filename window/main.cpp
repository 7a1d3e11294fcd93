// linesieve: splits a text file by a fragment, in one small window.
#include "window/Unit1.h"
#include "window/program.h"

int main() {
  const std::unique_ptr<TApplication> application = MakeApplication();
  Application->CreateForm(Form1);
  return Application->Run();
}
