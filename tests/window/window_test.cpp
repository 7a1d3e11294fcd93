// The main window's behaviour, the same on every toolkit: its stored layout,
// the focus and the keys, the edit box, the error box, and the click handler
// with the open dialog. Each toolkit's driver plays the user.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Unit1_layout.h"
#include "filter/file/in_out_error.h"
#include "tests/test_files.h"
#include "tests/window/driver.h"
#include "tests/window/main_window_test.h"
#include "window/Unit1.h"
#include "window/toolkit/application.h"

namespace {

using linesieve::test_support::FileExists;
using linesieve::test_support::ReadFile;
using linesieve::test_support::TempDir;
using linesieve::test_support::WriteFile;
using window_driver::ChooseInDialog;
using window_driver::ErrorBoxSeen;
using window_driver::Key;
using window_driver::ModalAnswer;
using window_driver::ReadAndCloseErrorBox;
using window_driver::Selection;
using window_driver::SystemText;
using window_driver::TextOf;
using window_driver::WithModalAnswers;

// The error box's caption, which differs from the caption of the main window.
const std::u16string kTitle = u"Пропольщик :)";
// What a fresh edit box holds, and so the fragment a split uses when a test enters none.
const std::u16string kStartingText = u"Фрагмент, строки с которым удалять";

void PressStart() {
  window_driver::ClickWithMouse(Form1->Button1);
}

// The answers run while the click is still being handled. True means that every answer ran, not
// that the file was split.
bool ClickAndAnswer(std::vector<ModalAnswer> answers) {
  return WithModalAnswers(std::move(answers), PressStart);
}

// The length is in UTF-16 units, the same units EditSelection counts in.
Selection WholeEditText() {
  return {0, static_cast<int>(TextOf(Form1->Edit1).size())};
}

// Compares side by side, so that a failure shows which of the four numbers differs.
void ExpectLayout(const LayoutRect& seen, const LayoutRect& expected) {
  EXPECT_EQ(seen.left, expected.left);
  EXPECT_EQ(seen.top, expected.top);
  EXPECT_EQ(seen.width, expected.width);
  EXPECT_EQ(seen.height, expected.height);
}

using MainWindow = MainWindowTest;

// The numbers and texts are written out instead of read from kForm1Layout, so a change to the
// stored layout has to be made here too.
TEST_F(MainWindow, HasTheStoredLayout) {
  EXPECT_EQ(TextOf(Form1), u"Выполох ;)");
  ExpectLayout(window_driver::WindowPlace(), {192, 115, 218, 67});
  ExpectLayout(window_driver::BoundsOf(Form1->Edit1), {8, 8, 201, 21});
  ExpectLayout(window_driver::BoundsOf(Form1->Button1), {8, 32, 201, 25});
  EXPECT_EQ(TextOf(Form1->Edit1), kStartingText);
  EXPECT_EQ(TextOf(Form1->Button1), u"Старт (сразу после выбора файла!)");
  EXPECT_NE(Form1->OpenDialog1, nullptr);
  EXPECT_TRUE(Form1->Button1->OnClick);
}

// Tab visits the controls in the stored layout's order and comes round.
TEST_F(MainWindow, TabOrderIsTheLayouts) {
  // Ties the layout's names to the form's fields. A control added to the layout needs an entry
  // here, or the size check stops the test before at() can throw on the unknown name.
  const std::map<std::string_view, TObject*> controls = {{"Edit1", Form1->Edit1},
                                                         {"Button1", Form1->Button1}};
  ASSERT_EQ(controls.size(), kForm1Layout.controls.size());
  std::vector<TObject*> expected;
  for (const ControlLayout& control : kForm1Layout.controls) {
    expected.push_back(controls.at(control.name));
  }
  // The first control is expected again at the end: two controls make three entries, so Tab is
  // pressed twice and the second press has to come round.
  expected.push_back(expected.front());
  std::vector<TObject*> visited = {window_driver::FocusedControl()};
  for (std::size_t i = 1; i < expected.size(); ++i) {
    window_driver::PressKey(Key::kTab);
    visited.push_back(window_driver::FocusedControl());
  }
  EXPECT_EQ(visited, expected);
}

// Nothing is done after SetUp, so the focus and the selection are those the window gives itself
// when it is shown.
TEST_F(MainWindow, EditHoldsTheFocusWithItsTextSelected) {
  EXPECT_EQ(window_driver::FocusedControl(), Form1->Edit1);
  EXPECT_EQ(window_driver::EditSelection(), WholeEditText());
}

TEST_F(MainWindow, EditSelectsAllWhenTabbedInto) {
  // Clears the selection the window starts with; otherwise the last check could pass even if Tab
  // selected nothing.
  window_driver::SelectInEdit(0, 0);
  window_driver::Focus(Form1->Button1);
  // The button is the last control, so Tab goes round to the edit box.
  window_driver::PressKey(Key::kTab);
  EXPECT_EQ(window_driver::FocusedControl(), Form1->Edit1);
  EXPECT_EQ(window_driver::EditSelection(), WholeEditText());
}

// A paste is cut to a limit of the box's own, if it has one.
TEST_F(MainWindow, EditHasNoLengthLimitOfItsOwn) {
  // Far over the 32,767 characters a QLineEdit takes by default. The paste replaces the starting
  // text, which is selected in a fresh window, so the two sizes must match exactly.
  const std::u16string text(100'000, u'x');
  window_driver::PasteIntoEdit(text);
  EXPECT_EQ(TextOf(Form1->Edit1).size(), text.size());
}

// A copied line brings its line end along: the box keeps what comes before
// the first line break of a paste, where the selection was.
TEST_F(MainWindow, PasteKeepsTheTextBeforeItsFirstLineBreak) {
  // Each row pastes over a range of the text: {1, 3} replaces "bc" with "X" and gives "aXd", while
  // {2, 2} inserts at the cursor. A paste that begins with a line break inserts nothing but still
  // removes the selection, hence the empty result.
  const struct {
    Selection selection;  // in "abcd"
    std::u16string pasted, held;
  } table[] = {
      {{0, 4}, u"beta\n", u"beta"},      {{0, 4}, u"beta\r\n", u"beta"},
      {{0, 4}, u"beta\rgamma", u"beta"}, {{0, 4}, u"one\ntwo\nthree", u"one"},
      {{0, 4}, u"\r\nbeta", u""},        {{2, 2}, u"X\nY", u"abXcd"},
      {{1, 3}, u"X\r\nY", u"aXd"},       {{4, 4}, u"e\n", u"abcde"},
  };
  for (const auto& row : table) {
    // Every row starts from the same text, since the paste before it changed the box.
    window_driver::SetEditText(u"abcd");
    window_driver::SelectInEdit(row.selection.start, row.selection.end);
    window_driver::PasteIntoEdit(row.pasted);
    EXPECT_EQ(TextOf(Form1->Edit1), row.held)
        << "pasted over " << row.selection.start << ".." << row.selection.end;
  }
}

TEST_F(MainWindow, TextSetWithALineBreakKeepsWhatComesBeforeIt) {
  // Each of \n, \r\n and \r ends the text, also when nothing follows it.
  for (const std::u16string text : {u"one\ntwo", u"one\r\ntwo", u"one\rtwo", u"one\n"}) {
    window_driver::SetEditText(text);
    EXPECT_EQ(TextOf(Form1->Edit1), u"one");
  }
}

// Enter and Ctrl+J make a line break's characters, which a single-line box
// does not take.
TEST_F(MainWindow, TypedLineBreakAddsNothing) {
  // The first character replaces the selected starting text. Unlike a paste, typing goes on after
  // the break: \r and \n are dropped as single keys, and "b" still arrives.
  window_driver::TypeIntoEdit(u"a\r\nb");
  EXPECT_EQ(TextOf(Form1->Edit1), u"ab");
}

// The fragment of a copied line removes the lines that hold it, instead of
// matching none and keeping every line.
TEST_F(MainWindow, PastedLineSplitsByTheTextBeforeItsLineEnd) {
  TempDir dir;
  WriteFile(dir / "list.txt", "alpha\nbeta gone\ngamma\n");
  window_driver::PasteIntoEdit(u"beta\r\n");
  EXPECT_TRUE(ClickAndAnswer({ChooseInDialog(dir / "list.txt")}));
  // An output's name is the whole input name, extension included, with a suffix added. Lines are
  // written with \r\n although the input ends them with \n.
  EXPECT_EQ(ReadFile(dir / "list.txt$del.txt"), "beta gone\r\n");
  EXPECT_EQ(ReadFile(dir / "list.txtedit.txt"), "alpha\r\ngamma\r\n");
}

TEST_F(MainWindow, ButtonClicksOnSpaceEnterAndTheMouse) {
  // The handler set below refers to locals of this test, so the bound one is kept and put back
  // before they go.
  const TNotifyEvent bound = Form1->Button1->OnClick;
  int clicks = 0;
  TObject* sender = nullptr;
  Form1->Button1->OnClick = [&](TObject* from) {
    sender = from;
    ++clicks;
  };
  // The three keys act on the control that holds the focus; the mouse click names its target.
  window_driver::Focus(Form1->Button1);
  window_driver::PressKey(Key::kSpace);
  window_driver::PressKey(Key::kReturn);
  window_driver::PressKey(Key::kKeypadEnter);
  window_driver::ClickWithMouse(Form1->Button1);
  Form1->Button1->OnClick = bound;
  // One click each for Space, Return, the keypad's Enter and the mouse; a key that clicked twice
  // would show here as well.
  EXPECT_EQ(clicks, 4);
  EXPECT_EQ(sender, Form1->Button1);
}

TEST_F(MainWindow, ErrorBoxShowsTheFailureWithItsFullStop) {
  // An exception's text is in the system's 8-bit encoding while the box shows UTF-16, so this row
  // also checks the conversion.
  const std::string russian = SystemText(u"Ошибка");
  // A full stop is added to "File not found" but not after "Done." or "Wait!", which already end
  // in a mark. The sharing violation is shown by its number.
  const std::pair<std::function<void()>, std::u16string> table[] = {
      {[] { throw linesieve::EInOutError(linesieve::InOutErrorRow::kFileNotFound); },
       u"File not found."},
      {[] { throw linesieve::EInOutError(linesieve::kSharingViolation); }, u"I/O error 32."},
      {[] { throw std::runtime_error("Done."); }, u"Done."},
      {[] { throw std::runtime_error("Wait!"); }, u"Wait!"},
      {[&] { throw std::runtime_error(russian); }, u"Ошибка."},
      {[] { throw std::bad_alloc(); }, u"Out of memory."},
  };
  for (const auto& [failure, shown] : table) {
    // A fresh record for each row, so that a box that never came cannot pass on the values of the
    // one before.
    ErrorBoxSeen seen;
    const std::function<void()>& fail = failure;  // a binding no lambda may capture
    // Dispatch catches what the function throws and shows the box before it returns, so the answer
    // has to be waiting already.
    EXPECT_TRUE(
        WithModalAnswers({ReadAndCloseErrorBox(&seen)}, [&fail] { Application->Dispatch(fail); }));
    EXPECT_EQ(seen.text, shown);
    EXPECT_EQ(seen.caption, kTitle);
    EXPECT_TRUE(seen.error_icon);
    EXPECT_TRUE(seen.only_ok);
    EXPECT_TRUE(seen.blocks_the_window);
  }
  // And the window carries on.
  int clicks = 0;
  Form1->Button1->OnClick = [&](TObject*) { ++clicks; };
  window_driver::ClickWithMouse(Form1->Button1);
  EXPECT_EQ(clicks, 1);
}

TEST_F(MainWindow, CancelTouchesNothing) {
  TempDir dir;
  WriteFile(dir / "in.txt", "a\r\n");
  // Gives the handler a file name to start with, so one that ignored the cancel would have a file
  // to split and the checks below would notice.
  Form1->OpenDialog1->FileName = dir / "in.txt";
  EXPECT_TRUE(ClickAndAnswer({window_driver::CancelDialog()}));
  EXPECT_FALSE(FileExists(dir / "in.txtedit.txt"));
  EXPECT_FALSE(FileExists(dir / "in.txt$del.txt"));
  EXPECT_EQ(Form1->OpenDialog1->FileName, dir / "in.txt");
}

TEST_F(MainWindow, ChosenFileIsSplitAndTheNextClickOpensAtIt) {
  TempDir dir;
  // The line is the untouched starting text with "!" after it, so it matches by containing the
  // fragment, not by being equal to it.
  const std::string line = SystemText(kStartingText + u"!");
  WriteFile(dir / "list.txt", "  keep\n" + line + "\n");
  EXPECT_TRUE(ClickAndAnswer({ChooseInDialog(dir / "list.txt")}));
  // The kept line loses its leading blanks: "  keep" is written as "keep".
  EXPECT_EQ(ReadFile(dir / "list.txtedit.txt"), "keep\r\n");
  EXPECT_EQ(ReadFile(dir / "list.txt$del.txt"), line + "\r\n");

  std::string preselected;
  // The second click only reads the path the dialog offers and then cancels, so the file is not
  // split again.
  EXPECT_TRUE(ClickAndAnswer({window_driver::CancelDialog(&preselected)}));
  EXPECT_TRUE(window_driver::SamePath(preselected, dir / "list.txt")) << preselected;
}

TEST_F(MainWindow, MissingFileShowsTheErrorBoxAndTheWindowWorksAgain) {
  TempDir dir;
  ErrorBoxSeen seen;
  // The dialog lets the missing name through and the failure comes after it has closed, so two
  // windows open and need their answers in this order.
  EXPECT_TRUE(ClickAndAnswer({ChooseInDialog(dir / "missing.txt"), ReadAndCloseErrorBox(&seen)}));
  EXPECT_EQ(seen.caption, kTitle);
  EXPECT_EQ(seen.text, u"File not found.");
  // A file that cannot be opened leaves no output behind.
  EXPECT_FALSE(FileExists(dir / "missing.txtedit.txt"));

  WriteFile(dir / "again.txt", "x\n");
  // "y" does not occur in "x", so the line is kept, which shows that the same window still splits
  // after a failure.
  window_driver::SetEditText(u"y");
  EXPECT_TRUE(ClickAndAnswer({ChooseInDialog(dir / "again.txt")}));
  EXPECT_EQ(ReadFile(dir / "again.txtedit.txt"), "x\r\n");
}

TEST_F(MainWindow, CyrillicFragmentTypedIntoTheEditBox) {
  TempDir dir;
  // Only "ёлка" holds the fragment: "ель" lacks it, and "Ёлка" begins with a capital, which the
  // search tells apart. The file is written in the system's encoding to agree with the bytes of
  // the typed fragment.
  WriteFile(dir / "words.txt", SystemText(u"ёлка\nель\nЁлка\nсосна\n"));
  window_driver::TypeIntoEdit(u"ёл");  // replaces the selected starting text
  EXPECT_EQ(TextOf(Form1->Edit1), u"ёл");
  EXPECT_TRUE(ClickAndAnswer({ChooseInDialog(dir / "words.txt")}));
  EXPECT_EQ(ReadFile(dir / "words.txt$del.txt"), SystemText(u"ёлка\r\n"));
  EXPECT_EQ(ReadFile(dir / "words.txtedit.txt"), SystemText(u"ель\r\nЁлка\r\nсосна\r\n"));
}

TEST_F(MainWindow, UnencodableFragmentRunsNothing) {
  TempDir dir;
  WriteFile(dir / "in.txt", "a\n");
  // No encoding holds a lone surrogate.
  window_driver::SetEditText(std::u16string(1, char16_t{0xD800}) + u"a");
  ErrorBoxSeen seen;
  // The box accepts the surrogate, and the failure shows only after a file is chosen, so the
  // dialog is answered first.
  EXPECT_TRUE(ClickAndAnswer({ChooseInDialog(dir / "in.txt"), ReadAndCloseErrorBox(&seen)}));
  // The encoding's name stands between these two parts and depends on the system, so only the text
  // around it is compared.
  const std::u16string start = u"The fragment holds a character that the character encoding ";
  const std::u16string end = u" cannot represent.";
  EXPECT_EQ(seen.text.substr(0, start.size()), start);
  EXPECT_TRUE(seen.text.ends_with(end));
  // The fragment is refused before an output file is made.
  EXPECT_FALSE(FileExists(dir / "in.txtedit.txt"));
}

// A form whose layout names a handler it does not have.
constexpr ControlLayout kDeadButton[] = {{.kind = ControlKind::kButton,
                                          .name = "Button1",
                                          .bounds = {8, 8, 80, 25},
                                          .text = "Go",
                                          .on_click = "Button1Clack",
                                          .accessible_name = ""}};
// Complete in everything else, so that the handler's name alone can make the creation fail.
constexpr FormLayout kDeadFormLayout{.class_name = "TDeadForm",
                                     .name = "DeadForm",
                                     .left = 0,
                                     .top = 0,
                                     .client_width = 96,
                                     .client_height = 41,
                                     .caption = "Dead",
                                     .font_name = "MS Sans Serif",
                                     .font_points = 8,
                                     .border_style = TFormBorderStyle::bsSingle,
                                     .border_icons = biSystemMenu,
                                     .color = TColor::clBtnFace,
                                     .icon = "linesieve.ico",
                                     .icon_resource = "LINESIEVE",
                                     .controls = kDeadButton};

// Knows a handler called Button1Click, while its layout asks for Button1Clack.
class TDeadForm : public TForm {
 public:
  TDeadForm() : TForm(kDeadFormLayout) {}

 protected:
  TNotifyEvent MethodAddress(std::string_view name) override {
    if (name == "Button1Click") return [](TObject*) {};
    // An empty event says that the name is unknown; the form's creation turns it into the
    // logic_error the test expects.
    return {};
  }
};

// A button bound to nothing would be dead: making the form fails instead.
TEST(Form, HandlerTheFormLacksFailsItsCreation) {
  // Uses the Application that main made but needs no main window, hence TEST and not the fixture.
  TDeadForm* form = nullptr;
  try {
    Application->CreateForm(form);
    // ADD_FAILURE does not leave the test, so a form made after all is still destroyed on the next
    // line.
    ADD_FAILURE() << "the form was made";
    Application->DestroyForm(form);
  } catch (const std::logic_error& failure) {
    EXPECT_STREQ(failure.what(), "The form has no handler Button1Clack for Button1");
  }
  // A failed creation must not leave the caller a pointer to a half-made form.
  EXPECT_EQ(form, nullptr);
}

}  // namespace
