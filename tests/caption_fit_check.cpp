// Checks, with whatever fonts the machine has, that the captions of the main
// window fit their controls: run where only the package and what it depends
// on are installed, it shows whether the package brings the fonts it needs.
// Prints each caption's width, the room it has and the font; the exit status
// is 1 when a caption is clipped.
#include <QFontInfo>
#include <QFontMetrics>
#include <QStyle>
#include <QStyleOptionButton>
#include <cstdio>

#include "window/Unit1.h"
#include "window/program.h"
#include "window/toolkit/qt/native.h"

namespace {

bool Fits(const char* control, const QString& text, const QFont& font, int room) {
  const int width = QFontMetrics(font).horizontalAdvance(text);
  const bool fits = width <= room;
  std::printf("%s: %d of %d pixels in %s%s\n", control, width, room,
              qPrintable(QFontInfo(font).family()), fits ? "" : ": CLIPPED");
  return fits;
}

}  // namespace

int main() {
  const std::unique_ptr<TApplication> application = MakeApplication();
  Application->CreateForm(Form1);

  QPushButton* button = Form1->Button1->Native();
  QStyleOptionButton option;
  option.initFrom(button);
  const int button_room =
      button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button).width();

  QLineEdit* edit = Form1->Edit1->Native();
  // Inside the frame and the text margins, the line edit keeps 2 pixels of
  // its own on each side.
  const int edit_room =
      edit->contentsRect().width() - edit->textMargins().left() - edit->textMargins().right() - 4;

  const bool button_fits = Fits("button", button->text(), button->font(), button_room);
  const bool edit_fits = Fits("edit box", edit->text(), edit->font(), edit_room);
  return button_fits && edit_fits ? 0 : 1;
}
