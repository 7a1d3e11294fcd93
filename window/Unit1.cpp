#include "window/Unit1.h"

#include <QFile>

#include "filter/line_filter.h"
#include "ui_Unit1.h"
#include "window/locale_text.h"

TForm1* Form1 = nullptr;

TForm1::TForm1(QWidget* parent) : TForm(parent) {
  Q_INIT_RESOURCE(linesieve);
  Ui::TForm1 layout;
  layout.setupUi(this);
  Edit1 = layout.Edit1;
  Button1 = layout.Button1;
  OpenDialog1 = new TOpenDialog(this);
  Loaded();
  Edit1->selectAll();  // the starting text is replaced by what the user types
}

TNotifyEvent TForm1::MethodAddress(const QString& name) {
  if (name == "Button1Click") return [this](TObject* sender) { Button1Click(sender); };
  return {};
}

void TForm1::Button1Click(TObject* /*Sender*/) {
  if (!OpenDialog1->Execute()) return;
  const std::string path = QFile::encodeName(OpenDialog1->FileName).toStdString();
  const std::string fragment = EncodeInLocale(Edit1->text());
  linesieve::RunLineFilter(path, fragment);
}
