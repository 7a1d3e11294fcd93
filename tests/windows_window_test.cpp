// The main window on Win32, read back from the real controls: its layout and
// texts as the stored layout holds them, the focus, the keys, and the click
// handler with the system's open-file dialog and error box, which a timer
// answers from inside their own message loops.
#include <gtest/gtest.h>
#include <windows.h>
// After windows.h:
#include <commdlg.h>
#include <dlgs.h>
#include <oleacc.h>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Unit1_layout.h"
#include "filter/file/in_out_error.h"
#include "test_files.h"
#include "window/Unit1.h"
#include "window/program.h"
#include "window/toolkit/application.h"
#include "window/toolkit/windows/native.h"
#include "window/toolkit/windows/text_encoding.h"

namespace {

using linesieve::test_support::FileExists;
using linesieve::test_support::ReadFile;
using linesieve::test_support::TempDir;
using linesieve::test_support::WriteFile;

// The error box's title. It differs from the main window's caption, and the modal steps tell the
// error box from the open-file dialog by it.
const std::wstring kTitle = L"Пропольщик :)";

// This and the two helpers below ask Form1 for the handle at each call, so they work only once
// main has created the form.
HWND Window() {
  return Form1->Native()->window;
}
HWND Edit() {
  return Form1->Edit1->Native()->window;
}
HWND Button() {
  return Form1->Button1->Native()->window;
}

// The reported length leaves out the closing null and may exceed the real one, so the buffer gets
// one place more and is then cut to the count really copied.
std::wstring TextOf(HWND window) {
  std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(
      ::GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

std::wstring ClassOf(HWND window) {
  wchar_t name[64] = {};
  ::GetClassNameW(window, name, 64);
  return name;
}

// Runs the messages that are waiting, as the application's loop would.
void PumpMessages() {
  MSG message;
  while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    // A message that PreTranslate takes is used up; dispatching it as well would handle the same
    // key twice.
    if (Application->Native()->PreTranslate(message)) continue;
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
}

// The key is posted, not sent, so that it passes through the queue and PreTranslate as a typed key
// does. On the release, bits 30 and 31 say that the key was down and is now going up.
void PressKey(HWND window, WPARAM key) {
  ::PostMessageW(window, WM_KEYDOWN, key, 1);
  ::PostMessageW(window, WM_KEYUP, key, 1 | (1u << 30) | (1u << 31));
  PumpMessages();
}

// One step for a modal window of this thread: `matches` picks the window and
// `act` answers it. The steps run in order, from a timer, which the modal
// loops of the system's dialogs dispatch too.
struct ModalStep {
  // `matches` may be asked on many timer ticks before its window appears, so it must change
  // nothing. `act` runs once, inside the dialog's own message loop, and should post its answer
  // rather than wait for the dialog to close.
  std::function<bool(HWND)> matches;
  std::function<void(HWND)> act;
};
// Global because a timer callback takes no pointer to data of ours. The front is the step that
// waits for its window; WithModalSteps fills the list and OnTimer takes from it.
std::vector<ModalStep> steps;

// Stores the first visible dialog that the front step accepts and stops the search by returning
// FALSE. #32770 is the window class of system dialogs, message boxes included. The list must not
// be empty here, which OnTimer checks.
BOOL CALLBACK OfferWindow(HWND window, LPARAM found) {
  if (::IsWindowVisible(window) && ClassOf(window) == L"#32770" && steps.front().matches(window)) {
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
  }
  return TRUE;
}

// A step that never finds its window fails the test instead of hanging it:
// after the deadline every dialog of this thread is cancelled.
constexpr ULONGLONG kModalDeadlineMs = 30'000;
// A GetTickCount64 time, set once for each WithModalSteps call, so its steps share the 30 seconds.
ULONGLONG steps_deadline = 0;

BOOL CALLBACK CancelEveryDialog(HWND window, LPARAM) {
  if (::IsWindowVisible(window) && ClassOf(window) == L"#32770") {
    ::PostMessageW(window, WM_COMMAND, IDCANCEL, 0);
  }
  return TRUE;
}

void CALLBACK OnTimer(HWND, UINT, UINT_PTR, DWORD) {
  // The timer can still tick between the last step and KillTimer.
  if (steps.empty()) return;
  // The steps stay in the list, so later ticks cancel any dialog that opens next, until the action
  // returns and WithModalSteps answers false.
  if (::GetTickCount64() > steps_deadline) {
    ::EnumThreadWindows(::GetCurrentThreadId(), CancelEveryDialog, 0);
    return;
  }
  HWND found = nullptr;
  ::EnumThreadWindows(::GetCurrentThreadId(), OfferWindow, reinterpret_cast<LPARAM>(&found));
  if (found == nullptr) return;
  // The step is copied and taken off the list before it acts: should `act` let another tick in,
  // that tick meets the next step and does not run this one twice.
  const ModalStep step = steps.front();
  steps.erase(steps.begin());
  step.act(found);
}

// Runs `action` (which opens modal windows) while the steps answer them;
// true when every step ran.
bool WithModalSteps(std::vector<ModalStep> answers, const std::function<void()>& action) {
  steps = std::move(answers);
  steps_deadline = ::GetTickCount64() + kModalDeadlineMs;
  // A timer without a window calls back through this thread's message queue, whichever loop is
  // reading it. The callbacks therefore run on the same thread as the action, and `steps` needs no
  // lock.
  const UINT_PTR timer = ::SetTimer(nullptr, 0, 50, OnTimer);
  action();
  ::KillTimer(nullptr, timer);
  // Read before the list is cleared. Steps left over must go, as they may point to locals of the
  // test that has ended.
  const bool all = steps.empty();
  steps.clear();
  return all;
}

bool IsErrorBox(HWND window) {
  return TextOf(window) == kTitle;
}
// OfferWindow passes on dialogs alone, so one with any other title is taken for the open-file
// dialog.
bool IsOpenDialog(HWND window) {
  return TextOf(window) != kTitle;
}

// What the error box showed, after closing it with OK.
struct ErrorBoxSeen {
  bool shown = false;
  std::wstring text;
  bool has_ok = false, has_cancel = false;
  // Starts as true so that a box that was never read fails the check that the main window was
  // disabled.
  bool main_window_enabled = true;
  HICON icon = nullptr;
};

// The icon's address arrives as the callback's number. The style's type bits are masked out before
// the comparison, as other style bits may be set beside SS_ICON.
BOOL CALLBACK FindIcon(HWND child, LPARAM icon) {
  if (ClassOf(child) == L"Static" &&
      (::GetWindowLongPtrW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
    *reinterpret_cast<HICON*>(icon) =
        reinterpret_cast<HICON>(::SendMessageW(child, STM_GETICON, 0, 0));
    return FALSE;
  }
  return TRUE;
}

// `seen` is written when the box appears, so it must outlive the WithModalSteps call. What the box
// shows is read first and OK is posted last, while the box is still open and the main window still
// disabled.
ModalStep ReadAndCloseErrorBox(ErrorBoxSeen* seen) {
  return {IsErrorBox, [seen](HWND box) {
            seen->shown = true;
            seen->text = TextOf(::GetDlgItem(box, 0xFFFF));  // the box's text control
            seen->has_ok = ::GetDlgItem(box, IDOK) != nullptr;
            seen->has_cancel = ::GetDlgItem(box, IDCANCEL) != nullptr;
            seen->main_window_enabled = ::IsWindowEnabled(Window()) != FALSE;
            ::EnumChildWindows(box, FindIcon, reinterpret_cast<LPARAM>(&seen->icon));
            ::PostMessageW(box, WM_COMMAND, IDOK, 0);
          }};
}

std::wstring WindowsPath(const std::string& path) {
  std::wstring wide = WideFromAnsi(path);
  std::replace(wide.begin(), wide.end(), L'/', L'\\');
  return wide;
}

// Types `path` as the file's name and confirms it.
ModalStep ChooseInDialog(const std::string& path) {
  // The path is captured by value because the step runs after this function has returned. cmb13 is
  // the dialog's file name box.
  return {IsOpenDialog, [path](HWND dialog) {
            ::SetDlgItemTextW(dialog, cmb13, WindowsPath(path).c_str());
            ::PostMessageW(dialog, WM_COMMAND, IDOK, 0);
          }};
}

// With `preselected`, stores the full path that the dialog offers before cancelling it; this must
// be asked while the dialog is open. Null skips the question.
ModalStep CancelDialog(std::wstring* preselected = nullptr) {
  return {IsOpenDialog, [preselected](HWND dialog) {
            if (preselected != nullptr) {
              wchar_t path[MAX_PATH] = {};
              ::SendMessageW(dialog, CDM_GETFILEPATH, MAX_PATH, reinterpret_cast<LPARAM>(path));
              *preselected = path;
            }
            ::PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
          }};
}

// Sent, not posted, so it returns only after the click handler has ended, with the dialogs it
// opened. WithModalSteps relies on this to know that its action is over.
void Click() {
  ::SendMessageW(Button(), BM_CLICK, 0, 0);
}

// Window rectangles come in screen coordinates. The RECT is converted as two points, its corners,
// to the main window's client coordinates, in which the layout is stored.
RECT ClientBoundsOf(HWND control) {
  RECT box;
  ::GetWindowRect(control, &box);
  ::MapWindowPoints(nullptr, Window(), reinterpret_cast<POINT*>(&box), 2);
  return box;
}

TEST(MainWindow, HasTheStoredLayout) {
  RECT frame, client;
  ::GetWindowRect(Window(), &frame);
  ::GetClientRect(Window(), &client);
  EXPECT_EQ(frame.left, 192);
  EXPECT_EQ(frame.top, 115);
  EXPECT_EQ(client.right, 218);
  EXPECT_EQ(client.bottom, 67);
  // The numbers are checked both as written above and against kForm1Layout, so a change to the
  // stored layout alone is noticed.
  EXPECT_EQ(frame.left, kForm1Layout.left);
  EXPECT_EQ(client.right, kForm1Layout.client_width);
  EXPECT_EQ(client.bottom, kForm1Layout.client_height);
  EXPECT_EQ(TextOf(Window()), L"Выполох ;)");
  EXPECT_EQ(TextOf(Window()), WideFromUtf8(kForm1Layout.caption));

  // A single fixed border with a system menu and minimize, no maximize.
  const LONG_PTR style = ::GetWindowLongPtrW(Window(), GWL_STYLE);
  EXPECT_TRUE(style & WS_SYSMENU);
  EXPECT_TRUE(style & WS_MINIMIZEBOX);
  EXPECT_FALSE(style & WS_MAXIMIZEBOX);
  EXPECT_FALSE(style & WS_THICKFRAME);
  // A window class names a system colour as its background by the colour's index plus one.
  EXPECT_EQ(::GetClassLongPtrW(Window(), GCLP_HBRBACKGROUND), COLOR_BTNFACE + 1);

  LOGFONTW font{};
  const auto handle = reinterpret_cast<HFONT>(::SendMessageW(Edit(), WM_GETFONT, 0, 0));
  ASSERT_NE(::GetObjectW(handle, sizeof font, &font), 0);
  EXPECT_STREQ(font.lfFaceName, L"MS Sans Serif");
  // 8 * 96 / 72 is 10.67, rounded to 11. The minus sign asks for the height of the characters
  // rather than of the whole cell.
  EXPECT_EQ(font.lfHeight, -11);  // 8 points at 96 dots per inch
  EXPECT_EQ(font.lfCharSet, DEFAULT_CHARSET);

  const auto icon = reinterpret_cast<HICON>(::SendMessageW(Window(), WM_GETICON, ICON_BIG, 0));
  // WM_GETICON answers null when the icon was set on the window class alone, so the class is asked
  // next.
  const HICON class_icon =
      icon != nullptr ? icon : reinterpret_cast<HICON>(::GetClassLongPtrW(Window(), GCLP_HICON));
  ICONINFO info{};
  ASSERT_TRUE(::GetIconInfo(class_icon, &info));
  BITMAP picture{};
  ::GetObjectW(info.hbmMask, sizeof picture, &picture);
  EXPECT_EQ(picture.bmWidth, 32);
  ::DeleteObject(info.hbmMask);
  if (info.hbmColor != nullptr) ::DeleteObject(info.hbmColor);
}

TEST(MainWindow, ControlsAreTheLayoutsControls) {
  // These bounds are left, top, right and bottom: the edit box is 209 - 8 = 201 wide and 29 - 8 =
  // 21 high. The stored layout compared further down holds widths and heights instead.
  const struct {
    HWND control;
    RECT bounds;
    const wchar_t* text;
    const wchar_t* kind;
  } table[] = {
      {Edit(), {8, 8, 209, 29}, L"Фрагмент, строки с которым удалять", L"Edit"},
      {Button(), {8, 32, 209, 57}, L"Старт (сразу после выбора файла!)", L"Button"},
  };
  for (const auto& row : table) {
    const RECT box = ClientBoundsOf(row.control);
    EXPECT_EQ(box.left, row.bounds.left);
    EXPECT_EQ(box.top, row.bounds.top);
    EXPECT_EQ(box.right, row.bounds.right);
    EXPECT_EQ(box.bottom, row.bounds.bottom);
    EXPECT_EQ(TextOf(row.control), row.text);
    EXPECT_EQ(_wcsicmp(ClassOf(row.control).c_str(), row.kind), 0) << ClassOf(row.control);
  }
  // And as the layout holds them, in its tab order.
  HWND control = ::GetNextDlgTabItem(Window(), nullptr, FALSE);
  // Starting from null gives the first tab stop, and each turn moves to the next. After the last
  // it wraps round, so ending on the edit box shows that there is no tab stop beyond those stored.
  for (const ControlLayout& stored : kForm1Layout.controls) {
    const RECT box = ClientBoundsOf(control);
    EXPECT_EQ(box.left, stored.bounds.left);
    EXPECT_EQ(box.top, stored.bounds.top);
    EXPECT_EQ(box.right - box.left, stored.bounds.width);
    EXPECT_EQ(box.bottom - box.top, stored.bounds.height);
    EXPECT_EQ(TextOf(control), WideFromUtf8(stored.text));
    control = ::GetNextDlgTabItem(Window(), control, FALSE);
  }
  EXPECT_EQ(control, Edit()) << "the tab order comes round to the edit box";
  EXPECT_TRUE(Form1->Button1->OnClick);
}

// What a screen reader reads of the edit box through MSAA: the system's
// proxy names it by the static text just before it, a hidden label that
// holds the prompt, and leaves the visible layout as it was.
TEST(MainWindow, EditBoxIsNamedByItsPrompt) {
  const HWND label = ::GetWindow(Edit(), GW_HWNDPREV);
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(_wcsicmp(ClassOf(label).c_str(), L"Static"), 0) << ClassOf(label);
  EXPECT_EQ(TextOf(label), L"Фрагмент, строки с которым удалять");
  EXPECT_FALSE(::IsWindowVisible(label));
  EXPECT_FALSE(::GetWindowLongW(label, GWL_STYLE) & WS_TABSTOP);

  // Also succeeds with S_FALSE when COM is already running on this thread; either way
  // CoUninitialize below balances it.
  ASSERT_TRUE(SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
  IAccessible* accessible = nullptr;
  ASSERT_EQ(
      ::AccessibleObjectFromWindow(Edit(), static_cast<DWORD>(OBJID_CLIENT), __uuidof(IAccessible),
                                   reinterpret_cast<void**>(&accessible)),
      S_OK);
  VARIANT self{};
  self.vt = VT_I4;
  self.lVal = CHILDID_SELF;
  BSTR name = nullptr;
  EXPECT_EQ(accessible->get_accName(self, &name), S_OK);
  // A null name becomes an empty string, which fails the comparison without being read through.
  EXPECT_EQ(std::wstring(name != nullptr ? name : L""), L"Фрагмент, строки с которым удалять");
  ::SysFreeString(name);
  VARIANT role{};
  EXPECT_EQ(accessible->get_accRole(self, &role), S_OK);
  EXPECT_EQ(role.vt, VT_I4);
  EXPECT_EQ(role.lVal, ROLE_SYSTEM_TEXT);
  // The object is released while COM is still running, hence before CoUninitialize.
  accessible->Release();
  ::CoUninitialize();
}

TEST(MainWindow, CaptionsFitTheirControls) {
  const HDC context = ::GetDC(Window());
  const auto font = reinterpret_cast<HFONT>(::SendMessageW(Button(), WM_GETFONT, 0, 0));
  // Without the control's font the text would be measured in the context's default one. The old
  // font is put back before the context is released.
  const HGDIOBJ before = ::SelectObject(context, font);
  for (const HWND control : {Edit(), Button()}) {
    const std::wstring text = TextOf(control);
    SIZE extent{};
    ::GetTextExtentPoint32W(context, text.c_str(), static_cast<int>(text.size()), &extent);
    RECT inside;
    ::GetClientRect(control, &inside);
    // Six pixels are kept free for the edges: a client width of 201 leaves 195 for the text.
    EXPECT_LE(extent.cx, inside.right - 6) << ClassOf(control);
  }
  ::SelectObject(context, before);
  ::ReleaseDC(Window(), context);
}

void ExpectEditTextAllSelected() {
  // The start begins at 1 so that a message that writes nothing fails. The positions come back
  // through pointers because the packed return value has just 16 bits for each.
  DWORD start = 1, end = 0;
  ::SendMessageW(Edit(), EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                 reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(start, 0u);
  EXPECT_EQ(end, TextOf(Edit()).size());
}

// Runs first among the focus tests: the window has just opened.
TEST(MainWindow, EditHoldsTheFocusWithItsTextSelected) {
  EXPECT_EQ(::GetFocus(), Edit());
  ExpectEditTextAllSelected();
}

TEST(MainWindow, EditSelectsAllWhenTabbedInto) {
  ::SendMessageW(Edit(), EM_SETSEL, 0, 0);
  ::SetFocus(Button());
  // The selection was emptied first, so a full one can only come from this Tab, which wraps from
  // the button, the last tab stop, to the edit box.
  PressKey(Button(), VK_TAB);
  EXPECT_EQ(::GetFocus(), Edit());
  ExpectEditTextAllSelected();
}

TEST(MainWindow, EditHasNoLengthLimitOfItsOwn) {
  // The tests share one window, so the text is put back at the end.
  const std::wstring before = TextOf(Edit());
  ::SetWindowTextW(Edit(), std::wstring(100'000, L'x').c_str());
  EXPECT_EQ(TextOf(Edit()).size(), 100'000u);
  ::SetWindowTextW(Edit(), before.c_str());
}

TEST(MainWindow, ButtonClicksOnSpaceEnterAndTheMouse) {
  // The real handler is put back before the checks: later tests click through it, and the one set
  // here refers to locals of this test.
  const TNotifyEvent bound = Form1->Button1->OnClick;
  int clicks = 0;
  TObject* seen_sender = nullptr;
  Form1->Button1->OnClick = [&](TObject* sender) {
    seen_sender = sender;
    ++clicks;
  };
  ::SetFocus(Button());
  PressKey(Button(), VK_SPACE);
  PressKey(Button(), VK_RETURN);
  Click();
  PumpMessages();
  Form1->Button1->OnClick = bound;
  EXPECT_EQ(clicks, 3);
  EXPECT_EQ(seen_sender, Form1->Button1);
}

TEST(MainWindow, ErrorBoxAddsTheFullStopAndCarriesOn) {
  // A full stop is added to "File not found" and "I/O error 32", while "Done." and "Wait!" already
  // end in a mark and stay as they are.
  const std::pair<std::function<void()>, std::wstring> table[] = {
      {[] { throw linesieve::EInOutError(linesieve::InOutErrorRow::kFileNotFound); },
       L"File not found."},
      {[] { throw linesieve::EInOutError(linesieve::kSharingViolation); }, L"I/O error 32."},
      {[] { throw std::runtime_error("Done."); }, L"Done."},
      {[] { throw std::runtime_error("Wait!"); }, L"Wait!"},
      {[] { throw std::runtime_error("\xCE\xF8\xE8\xE1\xEA\xE0"); }, L"Ошибка."},  // CP1251
      {[] { throw std::bad_alloc(); }, L"Out of memory."},
  };
  for (const auto& [failure, shown] : table) {
    ErrorBoxSeen seen;
    EXPECT_TRUE(
        WithModalSteps({ReadAndCloseErrorBox(&seen)}, [&] { Application->Dispatch(failure); }));
    EXPECT_EQ(seen.text, shown);
    EXPECT_TRUE(seen.has_ok);
    EXPECT_FALSE(seen.has_cancel);
    // Shared system icons have one handle, so comparing handles is enough, and the icon is not
    // destroyed.
    EXPECT_EQ(seen.icon, ::LoadIconW(nullptr, IDI_ERROR));
    EXPECT_FALSE(seen.main_window_enabled) << "the box is modal for the application";
  }
  EXPECT_TRUE(::IsWindowEnabled(Window()));
}

TEST(MainWindow, CancelTouchesNothing) {
  TempDir dir;
  WriteFile(dir / "in.txt", "a\r\n");
  // The name is set beforehand to show that cancelling neither runs the filter on it nor clears
  // it.
  Form1->OpenDialog1->FileName = dir / "in.txt";
  EXPECT_TRUE(WithModalSteps({CancelDialog()}, Click));
  EXPECT_FALSE(FileExists(dir / "in.txtedit.txt"));
  EXPECT_FALSE(FileExists(dir / "in.txt$del.txt"));
  EXPECT_EQ(Form1->OpenDialog1->FileName, dir / "in.txt");
}

TEST(MainWindow, ChosenFileIsSplitAndTheNextClickOpensAtIt) {
  TempDir dir;
  // The fragment is read in the system's code page, as the file's lines are written.
  const std::string line = AnsiFromWide(L"Фрагмент, строки с которым удалять!", "the line");
  WriteFile(dir / "list.txt", "  keep\n" + line + "\n");
  ::SetWindowTextW(Edit(), L"Фрагмент, строки с которым удалять");
  EXPECT_TRUE(WithModalSteps({ChooseInDialog(dir / "list.txt")}, Click));
  // "  keep" lacks the fragment, so it goes to the kept lines without its leading blanks. The
  // other line is the fragment plus "!" and goes to the removed ones. Both gain \r\n in place of
  // \n.
  EXPECT_EQ(ReadFile(dir / "list.txtedit.txt"), "keep\r\n");
  EXPECT_EQ(ReadFile(dir / "list.txt$del.txt"), line + "\r\n");

  std::wstring preselected;
  EXPECT_TRUE(WithModalSteps({CancelDialog(&preselected)}, Click));
  EXPECT_EQ(_wcsicmp(preselected.c_str(), WindowsPath(dir / "list.txt").c_str()), 0);
}

TEST(MainWindow, MissingFileShowsTheErrorBoxAndTheWindowWorksAgain) {
  TempDir dir;
  ErrorBoxSeen seen;
  // The steps follow the order in which the windows open: the dialog accepts the missing name, and
  // the failure then comes from the run as an error box.
  EXPECT_TRUE(
      WithModalSteps({ChooseInDialog(dir / "missing.txt"), ReadAndCloseErrorBox(&seen)}, Click));
  EXPECT_EQ(seen.text, L"File not found.");
  EXPECT_FALSE(FileExists(dir / "missing.txtedit.txt"));

  WriteFile(dir / "again.txt", "x\n");
  ::SetWindowTextW(Edit(), L"y");
  EXPECT_TRUE(WithModalSteps({ChooseInDialog(dir / "again.txt")}, Click));
  // A second full run shows that the handler still works after the error: "x" does not hold "y",
  // so it is kept.
  EXPECT_EQ(ReadFile(dir / "again.txtedit.txt"), "x\r\n");
}

TEST(MainWindow, FragmentOutsideTheCodePageRunsNothing) {
  TempDir dir;
  WriteFile(dir / "in.txt", "a\n");
  ::SetWindowTextW(Edit(), L"a中");
  ErrorBoxSeen seen;
  EXPECT_TRUE(WithModalSteps({ChooseInDialog(dir / "in.txt"), ReadAndCloseErrorBox(&seen)}, Click));
  // The message names the code page in force, so the number is asked from the system: CP1251 where
  // that is 1251.
  EXPECT_EQ(seen.text, L"The fragment holds a character that the character encoding CP" +
                           std::to_wstring(::GetACP()) + L" cannot represent.");
  EXPECT_FALSE(FileExists(dir / "in.txtedit.txt"));
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // The application is made before the form and, as a local of main, outlives the tests, which
  // share its one window.
  const std::unique_ptr<TApplication> application = MakeApplication();
  Application->CreateForm(Form1);
  Form1->Show();
  // Lets the messages of opening run, so that the focus and the selection have settled before the
  // first test reads them.
  PumpMessages();
  return RUN_ALL_TESTS();
}
